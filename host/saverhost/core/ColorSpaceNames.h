// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_COLOR_SPACE_NAMES_H
#define SAVERHOST_COLOR_SPACE_NAMES_H

#include <GraphicsDefs.h>

#include <optional>
#include <string>

namespace saverhost {

// The colour spaces a screen can be asked in, by the names the command line
// and messages use: rgb32, rgb16, rgb15, cmap8, rgb24, gray8.
const char* ColorSpaceName(color_space space);
std::optional<color_space> ColorSpaceNamed(const std::string& name);

}  // namespace saverhost

#endif
