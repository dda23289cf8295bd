#include "commands/CommonOptions.h"

#include "commands/SettingSwitches.h"
#include "core/AddonLoader.h"
#include "core/Failure.h"
#include "settings/SettingsStore.h"

#include <charconv>

namespace saverhost {

bool ParseInt32(const std::string& text, int32* value)
{
	const char* first = text.data();
	const char* last = first + text.size();
	std::from_chars_result result = std::from_chars(first, last, *value);
	return !text.empty() && result.ec == std::errc() && result.ptr == last;
}

void AddAddonArgument(CLI::App& command, CommonOptions& options)
{
	command.add_option("ADDON", options.addon,
		"the add-on file (default: the QK_Quaver installed with saverhost)");
}

void AddSettingsOptions(CLI::App& command, CommonOptions& options, const std::string& setHelp)
{
	command.add_option("--settings", options.settings,
		"the settings file (default: $XDG_CONFIG_HOME/saverhost/NAME.settings)")
		->type_name("FILE");
	command.add_option("--set", options.sets, setHelp)
		->type_name("KEY=VALUE")
		->expected(1)
		->allow_extra_args(false)
		->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

CLI::App* CommandNamed(const CLI::App& app, const std::string& name)
{
	try {
		return app.get_subcommand(name);
	} catch (const CLI::OptionNotFound&) {
		return NULL;
	}
}

void AddSizeOption(CLI::App& command, CommonOptions& options, const std::string& what,
	Size fallback)
{
	const std::string help = what + " (default " + std::to_string(fallback.width) + "x"
		+ std::to_string(fallback.height) + ")";
	command.add_option("--size", options.size, help)->type_name("WxH");
}

void AddOutOption(CLI::App& command, CommonOptions& options, const std::string& help)
{
	command.add_option("--out", options.out, help)->type_name("TARGET");
}

Size ParseSize(const std::string& text, Size fallback, const std::string& option)
{
	if (text.empty())
		return fallback;
	size_t x = text.find_first_of("xX");
	Size size;
	if (x == std::string::npos || !ParseInt32(text.substr(0, x), &size.width)
		|| !ParseInt32(text.substr(x + 1), &size.height))
		FailBadInput(option + " " + text + ": expected WIDTHxHEIGHT, such as 1280x720");
	if (size.width < 1 || size.height < 1 || size.width > kMaxSide || size.height > kMaxSide)
		FailBadInput(option + " " + text + ": width and height must be 1 to "
			+ std::to_string(kMaxSide));
	return size;
}

std::string AddonPath(const CommonOptions& options)
{
	if (!options.addon.empty())
		return options.addon;
	std::string path = DefaultAddonPath();
	if (path.empty())
		FailAddon("QK_Quaver: cannot find the default add-on (name an ADDON file)");
	return path;
}

std::string SettingsPath(const CommonOptions& options, const std::string& addonName)
{
	if (!options.settings.empty())
		return options.settings;
	std::string path, error;
	if (!DefaultSettingsPath(addonName, &path, &error))
		FailBadInput(error);
	return path;
}

std::vector<std::pair<std::string, int32>> ParseSets(const std::vector<std::string>& sets)
{
	std::vector<std::pair<std::string, int32>> pairs;
	for (const std::string& set : sets) {
		size_t equals = set.find('=');
		if (equals == std::string::npos || equals == 0)
			FailBadInput("--set " + set + ": expected KEY=VALUE");
		int32 value;
		if (!ParseInt32(set.substr(equals + 1), &value))
			FailBadInput(SetSpelling(set) + ": the value must be a whole number that fits an int32");
		pairs.emplace_back(set.substr(0, equals), value);
	}
	return pairs;
}

void ApplySets(const std::vector<std::pair<std::string, int32>>& sets, BMessage* archive)
{
	for (const auto& [key, value] : sets) {
		archive->RemoveName(key.c_str());
		if (archive->AddInt32(key.c_str(), value) != B_OK)
			FailBadInput("--set " + key + ": cannot put it into the settings");
	}
}

int32 ParsePositiveCount(const std::string& option, const std::string& text)
{
	int32 value;
	if (!ParseInt32(text, &value) || value < 1)
		FailBadInput(option + " " + text + ": expected a positive whole number");
	return value;
}

}  // namespace saverhost
