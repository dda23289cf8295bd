// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_PICTURE_FOLDER_H
#define SAVERHOST_PICTURE_FOLDER_H

#include "core/Size.h"

#include <Bitmap.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace saverhost {

// How far a folder of pictures is searched: a folder the user names may
// hold a whole disk, or links that lead round in circles.
const int kMaxFolderDepth = 16;
const size_t kMaxFolderEntries = 200000;
const size_t kMaxFolderPictures = 50000;
// Damaged files tried before a folder is given up on.
const size_t kMaxPictureTries = 20;

// The picture files under a folder: regular files whose names end as a
// picture's (HasPictureSuffix), in it and its subfolders down to
// kMaxFolderDepth, hidden names left out, each folder searched once however
// many links lead to it, and at most kMaxFolderEntries names looked at and
// kMaxFolderPictures kept. Nothing is opened but folders, so a FIFO or a
// device among the files is never waited on; a subfolder that cannot be
// read is passed over. Ends the command when the folder itself cannot be
// read.
std::vector<std::string> ListPictures(const std::string& folder);

struct FolderPicture {
	std::unique_ptr<BBitmap> pixels;
	std::string path;
};

// One picture of ListPictures, chosen at random and read (fitInto as for
// ReadPicture). A file that cannot be read gets a warning line on standard
// error and another is chosen, up to kMaxPictureTries. Ends the command
// when the folder holds no picture that can be read.
FolderPicture PickPicture(const std::string& folder, std::optional<Size> fitInto = std::nullopt);

}  // namespace saverhost

#endif
