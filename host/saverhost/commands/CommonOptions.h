// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_COMMON_OPTIONS_H
#define SAVERHOST_COMMON_OPTIONS_H

#include "commands/CliForward.h"
#include "core/Size.h"

#include <Message.h>
#include <SupportDefs.h>


#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace saverhost {

// The options that several commands share, as typed values: each is parsed
// as the command line is read (a bad value ends the command there), and is
// empty when not given.
struct CommonOptions {
	std::string addon;                                 // ADDON; empty for the default add-on
	std::optional<std::string> settings;               // --settings FILE
	std::vector<std::pair<std::string, int32>> sets;   // --set KEY=VALUE, in command-line order
	std::optional<Size> size;                          // --size WxH
	std::optional<std::string> out;                    // --out TARGET, as each command reads it
};

// The command of app that the parser takes name for; null when there is none.
CLI::App* CommandNamed(const CLI::App& app, const std::string& name);

void AddAddonArgument(CLI::App& command, CommonOptions& options);
void AddSettingsOptions(CLI::App& command, CommonOptions& options, const std::string& setHelp);
// --size; the help ends with the default, "(default WxH)".
void AddSizeOption(CLI::App& command, CommonOptions& options, const std::string& what, Size fallback);
void AddOutOption(CLI::App& command, CommonOptions& options, const std::string& help);

// An empty value (an unset shell variable, `--settings "$FILE"`) ends the
// command: it is never taken as the option not given.
void RefuseEmptyValue(const std::string& name, const std::string& text);

// An option whose value goes through parse into target as the command line
// is read.
// An option whose value, refused when empty, goes to take as it is read.
CLI::Option* AddTextOption(CLI::App& command, const std::string& name,
	std::function<void(const std::string& text)> take, const std::string& help);

template <typename Target, typename Parse>
CLI::Option* AddParsedOption(CLI::App& command, const std::string& name, Target& target, Parse parse,
	const std::string& help)
{
	return AddTextOption(command, name, [&target, parse](const std::string& text) { target = parse(text); }, help);
}

// The add-on file to load: ADDON, or the default one.
std::string AddonPath(const CommonOptions& options);

// The settings file: --settings, or the add-on's default file.
std::string SettingsPath(const CommonOptions& options, const std::string& addonName);

// Puts each pair into archive as an int32, in place of whatever the archive
// held under its key; a later pair for a key wins over an earlier one.
void ApplySets(const std::vector<std::pair<std::string, int32>>& sets, BMessage* archive);

}  // namespace saverhost

#endif
