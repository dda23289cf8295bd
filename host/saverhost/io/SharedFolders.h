// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SHARED_FOLDERS_H
#define SAVERHOST_SHARED_FOLDERS_H

// Writes into folders every user may write to (sticky, as the system's
// temporary folder): another user may plant a link or a file there. The
// kernel's protected_symlinks and protected_regular rules guard an open; a
// staged write renames instead, and follows links itself, so it applies the
// same rules here: a link is followed only when this user or the folder's
// owner made it, and a file is replaced only when it is theirs.

#include <optional>
#include <string>

#include <sys/stat.h>

namespace saverhost {

// The path with every link on it followed, into *resolved (a last link that
// points nowhere yet gives where it points; from the first part that is not
// there the rest is kept as it is). Why not, when a link cannot or may not be
// followed ("a link of another user ...", or "LINK is a link ..." for one on
// the way).
std::optional<std::string> FollowLinksSafely(const std::string& path, std::string* resolved);

// Why the entry at path, whose lstat is existing, may not be replaced ("a
// file of another user ..."): it belongs to another user and lies in a
// sticky folder anyone may write to.
std::optional<std::string> ReplaceRefusal(const std::string& path, const struct stat& existing);

}  // namespace saverhost

#endif
