// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_PICTURE_FILE_H
#define SAVERHOST_PICTURE_FILE_H

#include "core/Size.h"

#include <Bitmap.h>
#include <SupportDefs.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace saverhost {

// Reads a picture file into an upright B_RGB32 bitmap, transparency
// composited on black: PNG, JPEG (its EXIF orientation applied), WebP and
// GIF (the first frame of an animation), HEIF and AVIF. The kind comes from
// the file's first bytes, not its name. A file that is not a regular one, is
// larger than kMaxPictureFileBytes, or holds a picture over the size limits
// is refused unread. Ends the command with a Failure (status 2) whose
// message starts with the path.
//
// fitInto, when given, is the size the picture will be scaled to fit: a
// decoder that can shrink as it decodes may then hand back a smaller picture,
// never smaller than the picture scaled to fit.
std::unique_ptr<BBitmap> ReadPicture(const std::string& path, std::optional<Size> fitInto = std::nullopt);

// The same for a picture held in memory, of any kind but PNG; the message
// is the reason alone.
std::unique_ptr<BBitmap> DecodePicture(const std::vector<uint8>& bytes, std::optional<Size> fitInto);

// The largest picture file read: far above any photo (a 8192x8192 JPEG at
// the best quality is under 100 MB), and little enough to read in a moment.
const size_t kMaxPictureFileBytes = size_t(256) << 20;

// The kinds of files ReadPicture takes, for messages: "PNG, JPEG, ...".
const char* PictureKinds();

// Whether a file name ends as a picture of a kind ReadPicture takes
// (".png", ".JPG", ...): what a folder of pictures is searched for.
bool HasPictureSuffix(const std::string& name);

}  // namespace saverhost

#endif
