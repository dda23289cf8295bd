// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SETTINGS_STORE_H
#define SAVERHOST_SETTINGS_STORE_H

#include <Message.h>

#include <string>

namespace saverhost {

// An add-on's settings archive on disk: text, one field per line as
// "NAME TYPE VALUE", TYPE one of int32, int64, float, double, bool, string;
// "#" starts a comment line, blank lines are ignored, and several lines with
// one NAME are several values under it, in file order.

// Every failure below ends the command with a Failure (bad input) that names
// the file.

// The default file for an add-on named addonName:
// $XDG_CONFIG_HOME/saverhost/NAME.settings, ~/.config when that is unset,
// empty or not an absolute path. A Failure when there is no home folder to
// use.
std::string DefaultSettingsPath(const std::string& addonName);

// Parses settings text into archive (which is emptied first). A malformed
// line is a Failure "FILE:LINE: reason" with fileName as FILE, and leaves the
// archive empty.
void ParseSettings(const std::string& text, const std::string& fileName, BMessage* archive);

// Reads a settings file; a missing file is an empty archive, and anything
// but a regular file (or a link to one) is refused without waiting on it.
// A leading UTF-8 byte-order mark is skipped.
void ReadSettingsFile(const std::string& path, BMessage* archive);

// The text form of an archive; a Failure "FILE: reason" when a field cannot
// be written (a type the file has no word for, or a name that would not read
// back).
std::string FormatSettings(const BMessage& archive, const std::string& heading, const std::string& fileName);

// Writes the archive atomically through a StagedFile: path holds either the
// old file or the whole new one; a link at path is kept and the file it
// names replaced. Creates missing parent folders.
void WriteSettingsFile(const BMessage& archive, const std::string& path, const std::string& heading);

}  // namespace saverhost

#endif
