// SPDX-License-Identifier: MIT
#include "ConfigView.h"

#include "QK_Quaver.h"
#include "Settings.h"

#include <Font.h>
#include <TabView.h>
#include <TextView.h>

#include <cstring>

const char QK_TITLE[] = "\nQK Quaver v1.0\n";
const char QK_CREDITS[] = "by the QK Quaver developers\n"
						  "\n"
						  "quaver@example.org\n"
						  "https://example.org/quaver";

namespace {

const rgb_color kPanelGrey = {216, 216, 216, 0};
const rgb_color kFillBlue = {0, 0, 255, 255};

// One slider of the settings page, named by the setting it edits. Its name,
// range and starting value come from that setting's row of kQKSettings, so
// that the sliders cover exactly the range the restore clamps to.
struct SliderRow {
	int32 QK_SS::*setting;
	BSlider* QK_SSConfigView::*slider;
	const char* label;
	uint32 code;
	float top;
	float bottom;
};

const SliderRow kSliderRows[] = {
	{&QK_SS::amplitude, &QK_SSConfigView::amplitudeSlider, "Amplitude:", QK_MSG_AMPLITUDE, 10, 50},
	{&QK_SS::frequency, &QK_SSConfigView::frequencySlider, "Frequency:", QK_MSG_FREQUENCY, 60, 100},
	{&QK_SS::pause, &QK_SSConfigView::pauseSlider, "Pause:", QK_MSG_PAUSE, 110, 140},
};

}  // namespace

void QK_SS::StartConfig(BView* view)
{
	view->AddChild(new QK_SSConfigView(view->Bounds(), this));
}

QK_SSConfigView::QK_SSConfigView(BRect frame, QK_SS* owner)
	: BView(frame, "", B_FOLLOW_NONE, B_WILL_DRAW),
	  saver(owner),
	  amplitudeSlider(NULL),
	  frequencySlider(NULL),
	  pauseSlider(NULL)
{
	BTabView* tabView = new BTabView(frame, "tab_view", B_WIDTH_AS_USUAL, B_FOLLOW_ALL,
		B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS | B_NAVIGABLE);
	tabView->SetViewColor(kPanelGrey);

	BRect inner = frame;
	inner.InsetBy(5, 5);
	inner.bottom -= tabView->TabHeight();

	// The text rectangle is the page's frame itself, in the text view's own
	// coordinates, so the text sits 5 units right of and below the page's
	// corner.
	BTextView* credits = new BTextView(inner, "credits", inner, B_FOLLOW_NONE, B_WILL_DRAW);
	credits->MakeEditable(false);
	credits->SetStylable(true);
	credits->MakeSelectable(false);
	credits->SetAlignment(B_ALIGN_CENTER);
	credits->SetViewColor(kPanelGrey);
	BFont font(be_bold_font);
	font.SetSize(20);
	credits->SetFontAndColor(&font, B_FONT_ALL, NULL);
	credits->Insert(QK_TITLE, static_cast<int32>(std::strlen(QK_TITLE)), NULL);
	font = BFont(be_plain_font);
	font.SetSize(14);
	credits->SetFontAndColor(&font, B_FONT_ALL, NULL);
	credits->Insert(QK_CREDITS, static_cast<int32>(std::strlen(QK_CREDITS)), NULL);
	BTab* tab = new BTab(NULL);
	tabView->AddTab(credits, tab);
	tab->SetLabel("Credits");

	BView* page = new BView(inner, "", B_FOLLOW_NONE, B_WILL_DRAW);
	page->SetViewColor(kPanelGrey);
	tab = new BTab(NULL);
	tabView->AddTab(page, tab);
	tab->SetLabel("Config");

	BRect rect = page->Bounds();
	rect.InsetBySelf(5, 0);
	for (const SliderRow& row : kSliderRows) {
		const QK_Setting* setting = qk_setting_of(row.setting);
		rect.top = row.top;
		rect.bottom = row.bottom;
		BSlider* slider = new BSlider(rect, setting->key, row.label, new BMessage(row.code),
			setting->minimum, setting->maximum, B_TRIANGLE_THUMB, B_FOLLOW_LEFT_RIGHT,
			B_WILL_DRAW | B_NAVIGABLE);
		this->*row.slider = slider;
		slider->UseFillColor(true, &kFillBlue);
		slider->SetValue(saver->*row.setting);
		page->AddChild(slider);
	}

	AddChild(tabView);
}

QK_SSConfigView::~QK_SSConfigView() {}

void QK_SSConfigView::AttachedToWindow()
{
	SetViewColor(Parent()->ViewColor());
	for (const SliderRow& row : kSliderRows)
		(this->*row.slider)->SetTarget(this, NULL);
}

void QK_SSConfigView::MessageReceived(BMessage* message)
{
	for (const SliderRow& row : kSliderRows) {
		if (message->what == row.code) {
			// The slider's own value, which its limits keep in the setting's
			// range.
			saver->Lock();
			saver->*row.setting = (this->*row.slider)->Value();
			saver->Unlock();
			return;
		}
	}
	BView::MessageReceived(message);
}
