// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_PNG_FILE_H
#define SAVERHOST_PNG_FILE_H

#include <Bitmap.h>

#include <memory>
#include <string>

namespace saverhost {

// Reads a PNG file of any colour type and bit depth into a B_RGB32 bitmap;
// transparency is composited on black. Pictures over 16384 pixels either way
// or 8192x8192 pixels in all are refused unread. A file that cannot be read
// ends the command with a Failure (bad input): "PATH: reason", such as
// "photo.png: not a PNG file".
std::unique_ptr<BBitmap> ReadPng(const std::string& path);

// Writes a bitmap of any colour space the kits know as an 8-bit RGB PNG, its
// width only (not the row padding). The file is replaced atomically: on
// failure (a Failure, "PATH: reason") an existing file at path is left as it
// was.
void WritePng(const BBitmap& bitmap, const std::string& path);

}  // namespace saverhost

#endif
