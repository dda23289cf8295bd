// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SCREEN_FIT_H
#define SAVERHOST_SCREEN_FIT_H

#include "core/Size.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>

#include <memory>
#include <string>

namespace saverhost {

// The picture in another colour space (or at the origin), for a screen. When
// memory runs out the Failure says "SOURCE: out of memory for WHAT: ..." (no
// "SOURCE: " when source is empty), what being "a screen of WxH in rgb16".
std::unique_ptr<BBitmap> ConvertScreen(const BBitmap& picture, color_space space, const std::string& what,
	const std::string& source = "");

// The screen for a view of another size: cropped, or padded with black.
std::unique_ptr<BBitmap> FitScreen(const BBitmap& picture, Size size);
// The same for a picture that is not needed afterwards: one of the right
// size is handed back as it is, any other is let go once fitted.
std::unique_ptr<BBitmap> FitScreen(std::unique_ptr<BBitmap> picture, Size size);

}  // namespace saverhost

#endif
