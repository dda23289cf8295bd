// SPDX-License-Identifier: MIT
#ifndef QK_CONFIG_VIEW_H
#define QK_CONFIG_VIEW_H

#include <Message.h>
#include <Rect.h>
#include <Slider.h>
#include <View.h>

class QK_SS;

// The configuration panel: a credits page and a page of three sliders whose
// changes go straight into the saver's settings, under its lock.
class QK_SSConfigView : public BView {
public:
	QK_SSConfigView(BRect frame, QK_SS* saver);
	virtual ~QK_SSConfigView();

	virtual void MessageReceived(BMessage* message);
	virtual void AttachedToWindow();

	QK_SS* saver;
	BSlider* amplitudeSlider;
	BSlider* frequencySlider;
	BSlider* pauseSlider;
};

// The slider messages.
enum {
	QK_MSG_AMPLITUDE = 'mAmp',
	QK_MSG_FREQUENCY = 'mFeq',
	QK_MSG_PAUSE = 'mPau',
};

// The credits page's two texts.
extern const char QK_TITLE[];
extern const char QK_CREDITS[];

#endif
