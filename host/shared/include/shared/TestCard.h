// SPDX-License-Identifier: MIT
#ifndef SHARED_TEST_CARD_H
#define SHARED_TEST_CARD_H

#include <Bitmap.h>

#include <memory>

namespace shared {

// The built-in screen picture: colour bars, ramps, a fine burst pattern, a
// grid, a ring with a centre cross, four discs and a frame border, all
// computed from the size alone (no fonts), so the same size always gives the
// same pixels. Vertical edges everywhere make a sideways wave easy to see.
// B_RGB32; null when the size is not positive or too large to allocate.
std::unique_ptr<BBitmap> MakeTestCard(int32 width, int32 height);

}  // namespace shared

#endif
