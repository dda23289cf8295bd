// SPDX-License-Identifier: MIT
#include "commands/SettingSwitches.h"

#include "commands/CommonOptions.h"
#include "addons/AddonLoader.h"
#include "addons/AddonCalls.h"
#include "core/Failure.h"
#include "core/Quoting.h"
#include "settings/SettingsStore.h"

#include <CLI/CLI.hpp>

#include <Message.h>
#include <TypeConstants.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace saverhost {

namespace {

// The keys that came from a switch, and how the switch was written.
std::map<std::string, std::string>& SwitchSpellings()
{
	// Lives as long as the process: ExpandSwitches fills it while rewriting the command line, and
	// NoteSwitchValue and SetSpelling look keys up in it later. Keys carry no dashes, the
	// spellings keep theirs.
	static std::map<std::string, std::string> spellings;
	return spellings;
}

// Switches whose value is no whole number, by key: whether that is a bad
// value or a word that is no option at all (--verbose ./ok.so) is told once
// the add-on's settings are known.
std::map<std::string, std::string>& BadSwitchValues()
{
	// Holds one text per key, so a later bad value for the same key replaces the earlier one.
	static std::map<std::string, std::string> values;
	return values;
}

// Words that are no option of the command, by what they became.
std::map<std::string, std::string>& UnknownSpellings()
{
	static std::map<std::string, std::string> spellings;
	return spellings;
}

// Needs a letter right after the dashes and at least one more character, so -root passes with one
// dash, while -h and -5 do not. That lets a negative number stand as a switch's value.
bool IsWordOption(const std::string& word, size_t dashes)
{
	return word.size() > dashes + 1 && word.compare(0, dashes, std::string(dashes, '-')) == 0
		&& std::isalpha(static_cast<unsigned char>(word[dashes]));
}

}  // namespace

std::vector<std::string> ExpandSwitches(const CLI::App& app, const std::vector<std::string>& args)
{
	if (args.size() < 2)
		return args;
	const CLI::App* command = CommandNamed(app, args[1]);
	if (command == nullptr)
		return args;

	// The program and command names go through untouched; rewriting starts at the third word.
	std::vector<std::string> out(args.begin(), args.begin() + 2);
	for (size_t i = 2; i < args.size(); i++) {
		const std::string written = args[i];
		std::string word = written;
		// From a bare -- on, everything is copied as written, the -- included, so later words are
		// never taken for switches.
		if (word == "--") {
			out.insert(out.end(), args.begin() + long(i), args.end());
			break;
		}
		// X-style: one dash before a whole word.
		if (IsWordOption(word, 1) && word[1] != '-')
			word = "-" + word;
		if (!IsWordOption(word, 2)) {
			out.push_back(word);
			continue;
		}
		const size_t equals = word.find('=');
		const std::string name = word.substr(0, equals);
		// The command's own options win over settings of the same name. Only an option that
		// requires a value takes the next word along; one whose value is optional leaves that word
		// to be examined by itself.
		if (const CLI::Option* option = command->get_option_no_throw(name)) {
			out.push_back(word);
			// Its value goes through as it is, dashes and all.
			if (equals == std::string::npos && option->get_expected_min() > 0 && i + 1 < args.size())
				out.push_back(args[++i]);
			continue;
		}
		// The value is the text after the equals sign, which may be empty, or else the next word
		// unless that looks like an option. So -amplitude -5 gives -5, but -amplitude -root leaves
		// -amplitude without a value.
		std::string value;
		if (equals != std::string::npos)
			value = word.substr(equals + 1);
		else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0
			&& !IsWordOption(args[i + 1], 1))
			value = args[++i];
		else {
			// No value: CLI11 reports it as the unknown option it is.
			UnknownSpellings()[word] = written;
			out.push_back(word);
			continue;
		}
		// For -amplitude=12 this records -amplitude under the key amplitude, and the parser then
		// gets two words, --set and amplitude=12. When a key is repeated, its last spelling is
		// kept.
		SwitchSpellings()[name.substr(2)] = written.substr(0, written.find('='));
		out.push_back("--set");
		out.push_back(name.substr(2) + "=" + value);
	}
	return out;
}

bool NoteSwitchValue(const std::string& key, const std::string& value)
{
	if (SwitchSpellings().count(key) == 0)
		return false;
	BadSwitchValues()[key] = value;
	return true;
}

std::string OptionSpelling(const std::string& word)
{
	auto found = UnknownSpellings().find(word);
	return found != UnknownSpellings().end() ? found->second : word;
}

std::string SetSpelling(const std::string& set)
{
	// Text without an equals sign has no value to split off, so it is reported in the --set form.
	const size_t equals = set.find('=');
	auto found = SwitchSpellings().find(set.substr(0, equals));
	if (found == SwitchSpellings().end() || equals == std::string::npos)
		return "--set " + QuotedText(set);
	return found->second + " " + QuotedText(set.substr(equals + 1));
}

std::vector<AddonSetting> AddonSettings(const std::string& addonPath)
{
	LoadedAddon addon;
	BMessage empty;
	BScreenSaver& saver = LoadSaver(addon, addonPath, &empty);
	BMessage saved;
	if (CallAddon("SaveState", [&] { return saver.SaveState(&saved); }) != B_OK)
		FailAddon(QuotedName(AddonName(addonPath)) + " could not tell its settings (SaveState returned an error)");
	std::vector<AddonSetting> settings;
	char* name = nullptr;
	type_code type;
	int32 count;
	// The index counts int32 fields only, so settings of other types are left out, and GetInfo's
	// error past the last one ends the loop. The name points into the message's own data; the
	// string in AddonSetting copies it, so it outlives the message.
	for (int32 i = 0; saved.GetInfo(B_INT32_TYPE, i, &name, &type, &count) == B_OK; i++) {
		int32 value = 0;
		saved.FindInt32(name, &value);
		settings.push_back({name, value});
	}
	return settings;
}

void CheckSetKeys(const std::vector<std::pair<std::string, int32>>& sets, const std::string& addonPath,
	const std::string& command)
{
	if (sets.empty())
		return;
	const std::vector<AddonSetting> settings = AddonSettings(addonPath);
	std::string known;
	for (const AddonSetting& setting : settings)
		known += (known.empty() ? "" : ", ") + QuotedText(setting.key);
	// Unknown keys are looked for first, in the order given, and the first one ends the command.
	// Bad values are reported only once every key is known to be a setting.
	for (const auto& [key, value] : sets) {
		bool found = false;
		for (const AddonSetting& setting : settings)
			found = found || setting.key == key;
		if (found)
			continue;
		// The int32 cannot hold what the user typed for a bad value, so the noted text takes its
		// place in the message.
		auto bad = BadSwitchValues().find(key);
		const std::string spelling
			= SetSpelling(key + "=" + (bad != BadSwitchValues().end() ? bad->second : std::to_string(value)));
		// SetSpelling's prefix tells the two cases apart: a key written with --set gets the list
		// of known settings, a switch is reported as an unknown option.
		if (spelling.rfind("--set ", 0) == 0)
			FailBadInput(spelling + ": " + QuotedName(AddonName(addonPath)) + " has no setting " + DoubleQuoted(key) + " ("
				+ (known.empty() ? "it has none" : known) + ")");
		// Cut at the first space, because the word after an unknown switch may not belong to it:
		// --verbose ./ok.so is reported as --verbose alone.
		FailBadInput(spelling.substr(0, spelling.find(' ')) + ": no such option or setting (see saverhost "
			+ command + " --help)");
	}
	// Each is one of the add-on's settings: the value is what is wrong.
	for (const auto& [key, value] : BadSwitchValues())
		FailBadInput(SetSpelling(key + "=" + value) + ": the value must be a whole number that fits an int32");
}

void DescribeSwitchesInHelp(CLI::App& app, const std::vector<std::string>& args)
{
	// Help can only be asked for after the program and command names, so fewer than three words
	// need no add-on loaded.
	if (args.size() < 3)
		return;
	CLI::App* command = CommandNamed(app, args[1]);
	bool help = false;
	for (size_t i = 2; i < args.size(); i++)
		help = help || args[i] == "--help" || args[i] == "-h";
	const std::string path = DefaultAddonPath();
	if (command == nullptr || !help || path.empty())
		return;

	// The defaults as they are on this machine, not as patterns.
	if (CLI::Option* addon = command->get_option_no_throw("ADDON"))
		addon->description("the add-on file (default: " + path + ")");
	if (CLI::Option* settingsOption = command->get_option_no_throw("--settings")) {
		try {
			settingsOption->description("the settings file (default: " + DefaultSettingsPath(AddonName(path)) + ")");
		} catch (const Failure&) {
			// No home folder: the pattern stays.
		}
	}

	std::vector<AddonSetting> settings;
	try {
		settings = AddonSettings(path);
	} catch (const Failure&) {
		// Help still has to print when the add-on fails to load, so the failure is dropped and
		// only the footer is missing.
		return;
	}
	// The longest key sets the column: with amplitude (9 letters) and speed (5), the padding is 4
	// and 8 spaces, so the defaults line up.
	size_t widest = 0;
	for (const AddonSetting& setting : settings)
		widest = std::max(widest, setting.key.size());
	std::string text = "Settings of " + AddonName(path) + ", each also a switch of its own (--NAME N or "
		"-NAME N for --set NAME=N):\n";
	for (const AddonSetting& setting : settings)
		text += "  --" + setting.key + " N" + std::string(widest - setting.key.size() + 4, ' ') + "default "
			+ std::to_string(setting.fallback) + "\n";
	if (!settings.empty())
		command->footer(text);
}

}  // namespace saverhost
