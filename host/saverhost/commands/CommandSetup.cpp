// SPDX-License-Identifier: MIT
#include "commands/CommandSetup.h"

#include "commands/SettingSwitches.h"
#include "core/Failure.h"
#include "core/Quoting.h"
#include "io/FileNames.h"
#include "io/PngFile.h"
#include "settings/SettingsStore.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace saverhost {

// Carries a command from its parsed options to a loaded saver and, for a picture, to the PNG. The
// constructor settles add-on, display plan and view size; then ReadSettings or
// TakeCommandLineSettings fills fArchive, from which LoadSaver makes the saver, so one of them
// comes first. The options are kept by reference and must outlive the setup.
CommandSetup::CommandSetup(const CommonOptions& common, const DisplayOptions& display,
	const std::string& command, const std::string& titleSuffix, DisplayTarget::Kind defaultKind,
	Size defaultSize)
	:
	fCommon(common),
	fAddonPath(saverhost::AddonPath(common)),
	fAddonName(saverhost::AddonName(fAddonPath))
{
	CheckSetKeys(common.sets, fAddonPath, command);
	fPlan = PlanDisplay(display, common.out.has_value(), fAddonName + titleSuffix, defaultKind);
	fViewSize = fPlan.windowSize.width > 0 ? fPlan.windowSize : common.size.value_or(defaultSize);
}

void CommandSetup::ReadSettings(bool applySets, bool folderMustExist)
{
	fSettingsPath = saverhost::SettingsPath(fCommon, fAddonName);
	if (folderMustExist && fCommon.settings) {
		// A bare file name such as "my.settings" has an empty parent path and means the current
		// folder, so it needs no check. With ec, a folder that cannot be examined counts as
		// missing instead of throwing.
		const std::filesystem::path folder = std::filesystem::path(fSettingsPath).parent_path();
		std::error_code ec;
		if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
			FailBadInput("--settings " + QuotedName(fSettingsPath) + ": there is no folder " + QuotedName(folder.string()));
	}
	ReadSettingsFile(fSettingsPath, &fArchive);
	// Applied after the file is read, so a --set value replaces the file's value for the same key.
	if (applySets)
		ApplySets(fCommon.sets, &fArchive);
}

void CommandSetup::TakeCommandLineSettings()
{
	// No file stands behind these settings, so SettingsPath() is empty afterwards.
	fSettingsPath.clear();
	fArchive.MakeEmpty();
	ApplySets(fCommon.sets, &fArchive);
}

BScreenSaver& CommandSetup::LoadSaver()
{
	return saverhost::LoadSaver(fAddon, fAddonPath, &fArchive);
}

PictureFile PlanPictureFile(const CommandSetup& setup, const std::string& defaultTail,
	const std::string& refusal)
{
	const std::optional<std::string>& out = setup.Common().out;
	PictureFile file;
	// True only when the command shows nothing and got no --out, the one case in which
	// NoteDefaultFile speaks.
	file.byDefault = !out && !setup.Plan().show;
	file.path = out ? *out : setup.AddonName() + defaultTail;
	// When the command shows its picture, --out need not name a PNG, so the suffix is left
	// unchecked.
	if (!setup.Plan().show && !HasSuffix(file.path, ".png"))
		FailBadInput("--out " + QuotedName(file.path) + ": " + refusal);
	return file;
}

void WritePictureFile(const BBitmap& picture, const PictureFile& file)
{
	WritePng(picture, file.path);
}

std::string FullPath(const std::string& path)
{
	std::error_code failed;
	const std::filesystem::path full = std::filesystem::absolute(path, failed);
	// If the current folder cannot be found, the path is given as the user wrote it.
	return failed ? path : full.string();
}

void NoteDefaultFile(const PictureFile& file, const std::string& what)
{
	if (file.byDefault)
		SayLine("wrote " + what + " to " + QuotedName(FullPath(file.path)));
}

}  // namespace saverhost
