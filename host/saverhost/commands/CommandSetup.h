// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_COMMAND_SETUP_H
#define SAVERHOST_COMMAND_SETUP_H

#include "commands/CommonOptions.h"
#include "commands/DisplayOptions.h"
#include "addons/AddonLoader.h"

#include <Bitmap.h>
#include <Message.h>
#include <ScreenSaver.h>

#include <string>
#include <utility>
#include <vector>

namespace saverhost {

// What run, preview and config do alike before they drive the saver: check
// what the user gave, find the add-on, plan where it shows, read its
// settings and load it. Each command completes it with its own screen and
// output. Every step ends the command with a Failure on bad input.
class CommandSetup {
public:
	// Finds the add-on, checks that the --set keys are its settings and
	// plans the display: a window of our own is titled with the add-on's name
	// and titleSuffix, and without a placement option the command shows as
	// defaultKind. The view takes a --window=WxH size, else --size, else
	// defaultSize. command names the command in messages.
	CommandSetup(const CommonOptions& common, const DisplayOptions& display, const std::string& command,
		const std::string& titleSuffix, DisplayTarget::Kind defaultKind, Size defaultSize);

	const CommonOptions& Common() const { return fCommon; }
	const std::vector<std::pair<std::string, int32>>& Sets() const { return fCommon.sets; }
	const std::string& AddonPath() const { return fAddonPath; }
	const std::string& AddonName() const { return fAddonName; }
	const DisplayPlan& Plan() const { return fPlan; }
	Size ViewSize() const { return fViewSize; }

	// Reads the settings file (a missing one is an empty archive); with
	// applySets the --set values go into the archive for this command only.
	// A command that writes the file asks for the folder of a --settings
	// file to be there: only the default file's folder is made, since a
	// named one that is missing is more likely a typing error than a wish.
	void ReadSettings(bool applySets, bool folderMustExist = false);
	const std::string& SettingsPath() const { return fSettingsPath; }

	// The settings of the command line alone, the add-on's defaults for the
	// rest: a hack's, whose settings xscreensaver's dialog writes on its
	// command line and leaves out where they are the defaults.
	void TakeCommandLineSettings();

	// Loads the add-on and makes its saver from the settings read.
	BScreenSaver& LoadSaver();

	// Deletes the saver, then unloads the add-on.
	void Release() { fAddon.Release(); }

private:
	const CommonOptions& fCommon;
	std::string fAddonPath;
	std::string fAddonName;
	DisplayPlan fPlan;
	Size fViewSize = {0, 0};
	std::string fSettingsPath;
	BMessage fArchive;
	LoadedAddon fAddon;
};

// The PNG that preview and config write when they show nothing: --out, or
// the add-on's name and defaultTail in the current folder. A name that is
// not FILE.png ends the command with a Failure: "--out NAME: " and refusal.
struct PictureFile {
	std::string path;
	bool byDefault = false;  // no --out: say where it went in the end
};
PictureFile PlanPictureFile(const CommandSetup& setup, const std::string& defaultTail,
	const std::string& refusal);

// Writes the picture; a failure ends the command naming the file.
void WritePictureFile(const BBitmap& picture, const PictureFile& file);

// A file's path from the root, however it was named: a file written where
// the user did not say is said in full, wherever the command was started.
std::string FullPath(const std::string& path);

// Says where a file written by default went ("the preview", "the panel"), in
// full.
void NoteDefaultFile(const PictureFile& file, const std::string& what);

}  // namespace saverhost

#endif
