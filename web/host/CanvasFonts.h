// SPDX-License-Identifier: MIT
#ifndef QK_WEB_CANVAS_FONTS_H
#define QK_WEB_CANVAS_FONTS_H

namespace web {

// Makes the kits measure and draw text through the browser's canvas: the
// family asked for when the browser has it, else its sans-serif or
// monospace font. Text then looks like the desktop's but not pixel for pixel.
void UseCanvasFonts();

}  // namespace web

#endif
