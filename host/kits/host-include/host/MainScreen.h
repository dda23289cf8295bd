// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_MAIN_SCREEN_H
#define KITS_HOST_MAIN_SCREEN_H

#include <Bitmap.h>
#include <Point.h>

#include <memory>

namespace kits {

// What BScreen(B_MAIN_SCREEN_ID) shows: the host hands over the pixels (in
// the screen's colour space) before a run. Without a main screen, BScreen is
// invalid.
void SetMainScreen(std::unique_ptr<BBitmap> pixels);
void ClearMainScreen();
const BBitmap* MainScreenPixels();

// From now on the main screen shows pixels the host keeps (not owned), such
// as the view of a saver that covers the whole screen: what it showed before
// is let go. They must outlive their use here; ClearMainScreen or
// SetMainScreen ends it.
void ShowOnMainScreen(const BBitmap* pixels);

// A cursor drawn into ReadBitmap's copy when asked: an image in B_RGBA32
// (alpha 0 is see-through), placed with its hot spot at position.
struct Cursor {
	std::unique_ptr<BBitmap> image;
	BPoint hotSpot;
	BPoint position;
};
void SetMainScreenCursor(std::unique_ptr<Cursor> cursor);

}  // namespace kits

#endif
