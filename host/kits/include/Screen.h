// SPDX-License-Identifier: MIT
#ifndef _SCREEN_H
#define _SCREEN_H

#include <GraphicsDefs.h>
#include <Rect.h>

class BBitmap;

struct screen_id {
	int32 id;
};

extern const screen_id B_MAIN_SCREEN_ID;

// The screen the host set up (see host/MainScreen.h).
class BScreen {
public:
	explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
	~BScreen();

	status_t InitCheck() const;
	bool IsValid() const;
	BRect Frame() const;
	color_space ColorSpace() const;

	// Copies the screen (or the part given by bounds) into the bitmap, in
	// the bitmap's colour space, and the cursor over it when asked.
	status_t ReadBitmap(BBitmap* bitmap, bool drawCursor = true, BRect* bounds = NULL);

private:
	bool fValid;
};

#endif
