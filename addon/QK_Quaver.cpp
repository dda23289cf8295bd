#include "QK_Quaver.h"

#include "Settings.h"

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
	  counter(0),
	  envelope(NULL)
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
	if (previewMode)
		return B_ERROR;
	// A saver that once previewed animates in a later full run.
	preview = false;
	return startFullRun(view);
}

void QK_SS::Draw(BView* view, int32 frame)
{
	drawFullRun(view, frame);
}

void QK_SS::StopSaver()
{
	releaseAll();
}

void QK_SS::releaseAll()
{
	delete icon;
	icon = NULL;
	delete[] rowOffsets;
	rowOffsets = NULL;
	delete[] envelope;
	envelope = NULL;
	delete workBitmap;
	workBitmap = NULL;
	delete screenBitmap;
	screenBitmap = NULL;
}
