#ifndef SAVERHOST_SCREEN_SOURCE_H
#define SAVERHOST_SCREEN_SOURCE_H

#include "CommonOptions.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>

#include <memory>
#include <string>

namespace saverhost {

// --color-space NAME: rgb32, rgb16, rgb15, cmap8, rgb24 or gray8.
color_space ParseColorSpace(const std::string& name);
const char* ColorSpaceName(color_space space);

// The main screen for a run, in the given colour space: the built-in test
// card of testCardSize ("testcard") or a PNG file. Ends the command with a
// Failure when the source cannot be read.
std::unique_ptr<BBitmap> MakeScreen(const std::string& source, Size testCardSize,
	color_space space);

}  // namespace saverhost

#endif
