#ifndef SAVERHOST_COMMON_OPTIONS_H
#define SAVERHOST_COMMON_OPTIONS_H

#include "core/Size.h"

#include <Message.h>
#include <SupportDefs.h>

#include <CLI/CLI.hpp>

#include <string>
#include <utility>
#include <vector>

namespace saverhost {

// The options that several commands share, as given on the command line;
// each command turns them into values with the helpers below, which end the
// command with a Failure on bad input.
struct CommonOptions {
	std::string addon;              // ADDON, empty for the default add-on
	std::string settings;           // --settings FILE, empty for the default file
	std::vector<std::string> sets;  // --set KEY=VALUE, in command-line order
	std::string size;               // --size WxH, empty for the command's default
	std::string out;                // --out TARGET, empty when not given
};

// The command of app that the parser takes name for; NULL when there is none.
CLI::App* CommandNamed(const CLI::App& app, const std::string& name);

void AddAddonArgument(CLI::App& command, CommonOptions& options);
void AddSettingsOptions(CLI::App& command, CommonOptions& options, const std::string& setHelp);
// --size; the help ends with the default, "(default WxH)".
void AddSizeOption(CLI::App& command, CommonOptions& options, const std::string& what,
	Size fallback);
void AddOutOption(CLI::App& command, CommonOptions& options, const std::string& help);

// "WxH", each a whole number from 1 to kMaxSide; fallback when text is empty.
Size ParseSize(const std::string& text, Size fallback, const std::string& option = "--size");

// The add-on file to load: ADDON, or the default one.
std::string AddonPath(const CommonOptions& options);

// The settings file: --settings, or the add-on's default file.
std::string SettingsPath(const CommonOptions& options, const std::string& addonName);

// The --set values as (KEY, int32 VALUE) pairs, in order.
std::vector<std::pair<std::string, int32>> ParseSets(const std::vector<std::string>& sets);

// Puts each pair into archive as an int32, in place of whatever the archive
// held under its key; a later pair for a key wins over an earlier one.
void ApplySets(const std::vector<std::pair<std::string, int32>>& sets, BMessage* archive);

// A whole number that fits an int32, nothing before or after it.
bool ParseInt32(const std::string& text, int32* value);

// A whole positive int32, for counts such as --frames.
int32 ParsePositiveCount(const std::string& option, const std::string& text);

}  // namespace saverhost

#endif
