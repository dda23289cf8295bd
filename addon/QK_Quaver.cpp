// SPDX-License-Identifier: MIT
#include "QK_Quaver.h"

#include "Settings.h"
#include "WaveEffect.h"

#include <File.h>
#include <NodeInfo.h>
#include <image.h>

extern "C" {
_EXPORT int32 saverVersionID = 0;

_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image)
{
	return new QK_SS(settings, image);
}
}

QK_SS::QK_SS(BMessage* settings, image_id image)
	: BScreenSaver(settings, image),
	  BLocker(),
	  icon(NULL),
	  preview(false),
	  imageId(image),
	  tickSize(10000),
	  screenBitmap(NULL),
	  workBitmap(NULL),
	  rowOffsets(NULL),
	  rowSines(NULL),
	  counter(0),
	  envelope(NULL),
	  running(false),
	  pixelSize(0),
	  rowShape()
{
	RestoreState(settings);
}

QK_SS::~QK_SS()
{
	// A host may delete the saver after a failed start without a stop.
	releaseAll();
}

void QK_SS::RestoreState(BMessage* settings)
{
	for (const QK_Setting& setting : kQKSettings) {
		int32 value;
		if (settings != NULL && settings->FindInt32(setting.key, &value) == B_OK) {
			if (value < setting.minimum)
				value = setting.minimum;
			else if (value > setting.maximum)
				value = setting.maximum;
			this->*setting.field = value;
		} else
			this->*setting.field = setting.fallback;
	}
}

status_t QK_SS::SaveState(BMessage* into) const
{
	QK_SS* self = const_cast<QK_SS*>(this);
	self->Lock();
	status_t status = B_OK;
	for (const QK_Setting& setting : kQKSettings) {
		if (into->AddInt32(setting.key, this->*setting.field) != B_OK)
			status = B_ERROR;
	}
	self->Unlock();
	return status;
}

status_t QK_SS::StartSaver(BView* view, bool previewMode)
{
	// Whatever ran before, nothing draws a full run until this start succeeds.
	running = false;
	if (previewMode)
		return startPreview();
	// A saver that once previewed animates in a later full run.
	preview = false;
	return startFullRun(view);
}

void QK_SS::Draw(BView* view, int32 frame)
{
	if (preview)
		drawPreview(view, frame);
	else
		drawFullRun(view, frame);
}

// The preview shows the icon the file manager shows for the add-on's own
// file; the view is left alone until the first frame.
status_t QK_SS::startPreview()
{
	// A start without a stop in between replaces the icon it held.
	delete icon;
	icon = NULL;
	image_info info;
	BFile file;
	if (get_image_info(imageId, &info) != B_OK || file.SetTo(info.name, B_READ_ONLY) != B_OK)
		return B_ERROR;
	BNodeInfo nodeInfo(&file);
	icon = new BBitmap(BRect(0, 0, 31, 31), B_CMAP8);
	if (nodeInfo.GetTrackerIcon(icon, B_LARGE_ICON) != B_OK) {
		delete icon;
		icon = NULL;
		return B_ERROR;
	}
	SetTickSize(1000000);
	preview = true;
	return B_OK;
}

void QK_SS::drawPreview(BView* view, int32 frame)
{
	// Later ticks keep the first picture. Without an icon (a stop or a
	// failed start came in between) there is no preview to draw.
	if (frame != 0 || icon == NULL)
		return;
	view->SetHighColor(102, 203, 255, 0);
	BRect bounds = view->Bounds();
	view->FillRect(bounds, B_SOLID_HIGH);
	view->SetDrawingMode(B_OP_OVER);
	view->DrawBitmap(icon, BPoint((bounds.right - bounds.left) * 0.5f - 16,
		(bounds.bottom - bounds.top) * 0.5f - 16));
}

void QK_SS::StopSaver()
{
	releaseAll();
}

void QK_SS::releaseAll()
{
	running = false;
	delete icon;
	icon = NULL;
	releaseTables();
	releaseBitmaps();
}
