#ifndef SAVERHOST_SETTINGS_STORE_H
#define SAVERHOST_SETTINGS_STORE_H

#include <Message.h>

#include <string>

namespace saverhost {

// An add-on's settings archive on disk: text, one field per line as
// "NAME TYPE VALUE", TYPE one of int32, int64, float, double, bool, string;
// "#" starts a comment line, blank lines are ignored, and several lines with
// one NAME are several values under it, in file order.

// The default file for an add-on named addonName:
// $XDG_CONFIG_HOME/saverhost/NAME.settings, ~/.config when that is unset or
// empty. False with a reason when there is no home folder to use.
bool DefaultSettingsPath(const std::string& addonName, std::string* path, std::string* error);

// Parses settings text into archive (which is emptied first). On a malformed
// line: false, and error is "FILE:LINE: reason" with fileName as FILE.
bool ParseSettings(const std::string& text, const std::string& fileName, BMessage* archive,
	std::string* error);

// Reads a settings file; a missing file is an empty archive, and anything
// but a regular file (or a link to one) is refused without waiting on it.
// A leading UTF-8 byte-order mark is skipped. On failure error names the
// file (and the line when one is malformed).
bool ReadSettingsFile(const std::string& path, BMessage* archive, std::string* error);

// The text form of an archive; false when a field cannot be written (a type
// the file has no word for, or a name that would not read back).
bool FormatSettings(const BMessage& archive, const std::string& heading, std::string* text,
	std::string* error);

// Writes the archive atomically through a StagedFile: path holds either the
// old file or the whole new one; a link at path is kept and the file it
// names replaced. Creates missing parent folders.
bool WriteSettingsFile(const BMessage& archive, const std::string& path,
	const std::string& heading, std::string* error);

}  // namespace saverhost

#endif
