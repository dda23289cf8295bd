// SPDX-License-Identifier: MIT
#ifndef KITS_CONTROL_COLORS_H
#define KITS_CONTROL_COLORS_H

#include <GraphicsDefs.h>

// The colours the kits draw their controls in, in one table: what every
// control shares, then each one's own shading.
namespace kits::colors {

const rgb_color kText = {0, 0, 0, 255};
const rgb_color kDisabledText = {140, 140, 140, 255};
const rgb_color kLitEdge = {255, 255, 255, 255};       // an edge that faces the light
const rgb_color kKeyboardFocus = {0, 0, 229, 255};

// A slider's groove and thumb.
const rgb_color kSliderShadow = {128, 128, 128, 255};
const rgb_color kSliderDark = {72, 72, 72, 255};
const rgb_color kSliderThumb = {236, 236, 236, 255};
const rgb_color kSliderBar = {184, 184, 184, 255};     // the bar's default colour and fill

// A tab's edges, and a tab not selected.
const rgb_color kTabShadow = {152, 152, 152, 255};
const rgb_color kTabDark = {96, 96, 96, 255};
const rgb_color kTabUnselected = {200, 200, 200, 255};

}  // namespace kits::colors

#endif
