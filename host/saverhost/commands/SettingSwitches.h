// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SETTING_SWITCHES_H
#define SAVERHOST_SETTING_SWITCHES_H

#include "commands/CliForward.h"
#include <SupportDefs.h>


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

// A switch's value that is no whole number: noted for CheckSetKeys, which
// tells a bad value of a setting from a word that is no option at all (the
// next word then was never its value). False when key came from no switch.
bool NoteSwitchValue(const std::string& key, const std::string& value);

// How the user wrote an option that ExpandSwitches passed on and the parser
// did not know ("-verbose" for "--verbose").
std::string OptionSpelling(const std::string& word);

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
// the add-on's settings, or a switch of one has a value that is no whole
// number. Loads the add-on only when there are any.
void CheckSetKeys(const std::vector<std::pair<std::string, int32>>& sets, const std::string& addonPath,
	const std::string& command);

// For a command's --help: the settings of the default add-on, each a
// switch, with its default, as the command's footer. Nothing when no
// default add-on can be loaded.
void DescribeSwitchesInHelp(CLI::App& app, const std::vector<std::string>& args);

}  // namespace saverhost

#endif
