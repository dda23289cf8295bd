// SPDX-License-Identifier: MIT
#ifndef QK_QUAVER_H
#define QK_QUAVER_H

#include <Bitmap.h>
#include <Locker.h>
#include <Message.h>
#include <ScreenSaver.h>
#include <View.h>

#include "WaveEffect.h"

// The saver: its settings, what a run holds, and the host's hooks.
class QK_SS : public BScreenSaver, public BLocker {
public:
	QK_SS(BMessage* settings, image_id image);
	virtual ~QK_SS();

	virtual status_t StartSaver(BView* view, bool preview);
	virtual void StopSaver();
	virtual void Draw(BView* view, int32 frame);
	virtual void StartConfig(BView* view);
	virtual status_t SaveState(BMessage* into) const;

	void RestoreState(BMessage* settings);
	void makeAll();
	void quaver(BView* view);

	BBitmap* icon;
	bool preview;
	image_id imageId;
	int32 tickSize;
	int32 width;
	int32 height;
	color_space colorSpace;
	BBitmap* screenBitmap;
	BBitmap* workBitmap;
	uint8* screenBits8;
	uint8* workBits8;
	uint16* screenBits16;
	uint16* workBits16;
	uint32* screenBits32;
	uint32* workBits32;
	int32* rowOffsets;
	QK_SineSlot* rowSines;  // the row table's sines, kept across frames
	int32 amplitude;
	int32 frequency;
	int32 counter;
	int32* envelope;
	int32 envelopeLength;
	int32 pause;

	// What a full-run start decides once for its frames.
	bool running;      // the last start went all the way and no stop followed
	int32 pixelSize;   // bytes of a pixel of colorSpace, 0 when it is not drawn
	QK_RowShape rowShape;

private:
	status_t startPreview();
	void drawPreview(BView* view, int32 frame);
	status_t startFullRun(BView* view);
	void drawFullRun(BView* view, int32 frame);
	void releaseTables();
	void releaseBitmaps();
	void releaseAll();
};

#endif
