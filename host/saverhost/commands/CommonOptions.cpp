// SPDX-License-Identifier: MIT
#include "commands/CommonOptions.h"

#include "commands/OptionValues.h"
#include "addons/AddonLoader.h"
#include "core/Failure.h"
#include "core/Quoting.h"
#include "settings/SettingsStore.h"

#include <CLI/CLI.hpp>

namespace saverhost {

// Defines the options that commands share and works out the values that follow from them. The
// parser's callbacks write straight into the CommonOptions they were given, by reference, so that
// object must live until parsing is done. Text options pass through RefuseEmptyValue first, which
// lets an empty field later mean "not given". AddonPath, SettingsPath and ApplySets then read the
// filled options.
void RefuseEmptyValue(const std::string& name, const std::string& text)
{
	if (text.empty())
		FailBadInput(name + ": the value is empty");
}

CLI::Option* AddTextOption(CLI::App& command, const std::string& name,
	std::function<void(const std::string& text)> take, const std::string& help)
{
	// CLI11 keeps the callback until it parses, so name and take are held by value inside it.
	return command.add_option_function<std::string>(
		name,
		[take = std::move(take), name](const std::string& text) {
			RefuseEmptyValue(name, text);
			take(text);
		},
		help);
}

void AddAddonArgument(CLI::App& command, CommonOptions& options)
{
	command.add_option_function<std::string>(
		"ADDON",
		[&options](const std::string& text) {
			RefuseEmptyValue("ADDON", text);
			options.addon = text;
		},
		"the add-on file (default: the QK_Quaver installed with saverhost)");
}

void AddSettingsOptions(CLI::App& command, CommonOptions& options, const std::string& setHelp)
{
	AddParsedOption(command, "--settings", options.settings,
		[](const std::string& text) {
			// Runs during parsing, so a path that does not fit ends the command before any add-on
			// is loaded.
			CheckPathFits("--settings", text);
			return text;
		},
		"the settings file (default: $XDG_CONFIG_HOME/saverhost/NAME.settings)")
		->type_name("FILE");
	// Each --set takes exactly one value, so in "--set speed=3 FILE" the FILE is left for ADDON.
	// TakeAll hands over the values of repeated switches together, in order, instead of refusing
	// the repeats.
	command
		.add_option_function<std::vector<std::string>>(
			"--set",
			[&options](const std::vector<std::string>& sets) {
				for (const std::string& set : sets) {
					RefuseEmptyValue("--set", set);
					options.sets.push_back(ParseSet(set));
				}
			},
			setHelp)
		->type_name("KEY=VALUE")
		->expected(1)
		->allow_extra_args(false)
		->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

CLI::App* CommandNamed(const CLI::App& app, const std::string& name)
{
	// CLI11 reports an unknown name by throwing; callers get a null pointer instead.
	try {
		return app.get_subcommand(name);
	} catch (const CLI::OptionNotFound&) {
		return nullptr;
	}
}

void AddSizeOption(CLI::App& command, CommonOptions& options, const std::string& what, Size fallback)
{
	AddParsedOption(command, "--size", options.size,
		[](const std::string& text) { return ParseSize("--size", text); }, what + " (default " + SizeText(fallback) + ")")
		->type_name("WxH");
}

void AddOutOption(CLI::App& command, CommonOptions& options, const std::string& help)
{
	AddParsedOption(command, "--out", options.out,
		[](const std::string& text) {
			CheckPathFits("--out", text);
			return text;
		},
		help)
		->type_name("TARGET");
}

std::string AddonPath(const CommonOptions& options)
{
	// Empty can only mean that no ADDON was given, as the parser refuses an empty one.
	if (!options.addon.empty())
		return options.addon;
	std::string path = DefaultAddonPath();
	if (path.empty())
		FailAddon("QK_Quaver: cannot find the default add-on (name an ADDON file)");
	return path;
}

std::string SettingsPath(const CommonOptions& options, const std::string& addonName)
{
	return options.settings ? *options.settings : DefaultSettingsPath(addonName);
}

void ApplySets(const std::vector<std::pair<std::string, int32>>& sets, BMessage* archive)
{
	for (const auto& [key, value] : sets) {
		// AddInt32 appends to a name that already exists, so the old values go first. With speed=1
		// and then speed=2, the archive ends up holding only 2. Removing the name also clears a
		// value of another type, which would make the add fail; a key not there yet is no error,
		// as the result is ignored.
		archive->RemoveName(key.c_str());
		if (archive->AddInt32(key.c_str(), value) != B_OK)
			FailBadInput("--set " + QuotedText(key) + ": cannot put it into the settings");
	}
}

}  // namespace saverhost
