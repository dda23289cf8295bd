// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SETTING_SWITCHES_H
#define SAVERHOST_SETTING_SWITCHES_H

#include <SupportDefs.h>

#include <CLI/CLI.hpp>

#include <string>
#include <utility>
#include <vector>

namespace saverhost {

// The command line as xscreensaver and its settings dialog write it, made
// into saverhost's own: single-dash words (-root, -amplitude) become
// double-dash ones, and a word that is no option of the command, given with
// a value (--amplitude 12, --amplitude=12), stands for --set amplitude=12.
// Whether NAME is one of the add-on's settings is checked once the add-on
// is known (CheckSetKeys). args holds the whole command line, program first.
std::vector<std::string> ExpandSwitches(const CLI::App& app, const std::vector<std::string>& args);

// How the user wrote a --set value: "--amplitude 12" for a switch that
// ExpandSwitches turned into it, else "--set KEY=VALUE".
std::string SetSpelling(const std::string& set);

// One setting as the add-on saves it from an empty archive: its key and its
// default.
struct AddonSetting {
	std::string key;
	int32 fallback;
};

// The add-on's settings, read from what its SaveState writes for a saver
// made from an empty archive; ends with a Failure when it cannot be loaded.
std::vector<AddonSetting> AddonSettings(const std::string& addonPath);

// Ends with a Failure (bad input) when a --set key (or switch) names none of
// the add-on's settings. Loads the add-on only when there are any.
void CheckSetKeys(const std::vector<std::pair<std::string, int32>>& sets, const std::string& addonPath,
	const std::string& command);

// For a command's --help: the settings of the default add-on, each a
// switch, with its default, as the command's footer. Nothing when no
// default add-on can be loaded.
void DescribeSwitchesInHelp(CLI::App& app, const std::vector<std::string>& args);

}  // namespace saverhost

#endif
