#include "commands/ConfigCommand.h"

#include "commands/SettingSwitches.h"
#include "core/AddonLoader.h"
#include "core/ConfigPanel.h"
#include "core/Failure.h"
#include "outputs/display/OnDisplay.h"
#include "outputs/files/PngFile.h"
#include "settings/SettingsStore.h"

#include <host/Fonts.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace saverhost {

namespace {

const Size kDefaultPanelSize = {400, 220};

}  // namespace

void AddConfigCommand(CLI::App& app)
{
	auto options = std::make_shared<ConfigOptions>();
	CLI::App* config = app.add_subcommand("config", "the configuration panel");
	AddAddonArgument(*config, options->common);
	AddSettingsOptions(*config, options->common,
		"move the panel's control named KEY to VALUE as a user would, then store the settings "
		"(repeatable)");
	AddSizeOption(*config, options->common, "size of the panel (default 400x220)");
	config->add_option("--tab", options->tab, "which page shows: 0 credits (the default), 1 config")
		->type_name("N");
	AddOutOption(*config, options->common,
		"FILE.png, the panel after drawing (default: on a display, a window until it is closed; "
		"else NAME-config.png in the current folder)");
	AddDisplayOptions(*config, options->display);
	config->callback([options]() { Config(*options); });
}

void Config(const ConfigOptions& options)
{
	// Everything the user gave is checked before the add-on is loaded.
	const auto sets = ParseSets(options.common.sets);
	// A negative page is out of range like any other; the panel says which
	// pages it has.
	int32 tab = -1;
	if (!options.tab.empty() && !ParseInt32(options.tab, &tab))
		FailBadInput("--tab " + options.tab + ": expected a page number such as 0 or 1");
	const bool tabGiven = !options.tab.empty();
	const std::string addonPath = AddonPath(options.common);
	const std::string addonName = AddonName(addonPath);
	CheckSetKeys(sets, addonPath, "config");
	const DisplayPlan plan = PlanDisplay(options.display, !options.common.out.empty(),
		addonName + " settings", DisplayTarget::kWindow);
	if (plan.show && plan.target.kind == DisplayTarget::kExistingWindow)
		FailBadInput("config shows its panel in a window of its own (no --window-id or --root)");
	const Size size = plan.windowSize.width > 0 ? plan.windowSize
		: ParseSize(options.common.size, kDefaultPanelSize);
	const bool defaultOutput = options.common.out.empty() && !plan.show;
	const std::string out = options.common.out.empty() ? addonName + "-config.png" : options.common.out;
	if (!plan.show && !HasPngSuffix(out))
		FailBadInput("--out " + out + ": config writes a PNG file (FILE.png)");

	BMessage archive;
	std::string error;
	const std::string settingsPath = SettingsPath(options.common, addonName);
	// Only the default file's folder is made: a named one that is not there
	// is more likely a typing error than a wish.
	if (!options.common.settings.empty()) {
		std::filesystem::path folder = std::filesystem::path(settingsPath).parent_path();
		std::error_code ec;
		if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
			FailBadInput("--settings " + settingsPath + ": there is no folder " + folder.string());
	}
	if (!ReadSettingsFile(settingsPath, &archive, &error))
		FailBadInput(error);
	if (!kits::CheckSystemFonts(&error))
		FailAddon("cannot draw the panel's text: " + error);

	LoadedAddon addon;
	BScreenSaver* saver = &LoadSaver(addon, addonPath, &archive);

	{
		// The panel's views run the add-on's code: they go before the saver
		// and its image, however this ends.
		ConfigPanel panel(saver, size.width, size.height);
		for (const auto& [name, value] : sets) {
			if (!panel.MoveControl(name, value, &error))
				FailBadInput("--set " + name + ": " + error);
		}
		if (tabGiven && !panel.ShowPage(tab, &error))
			FailBadInput("--tab " + options.tab + ": " + error);
		if (plan.show) {
			// A signal ends the panel without storing what was moved.
			if (!ShowPanel(panel, plan)) {
				panel.Close();
				return;
			}
		} else {
			std::unique_ptr<BBitmap> picture = panel.Render();
			if (!WritePng(*picture, out, &error))
				FailBadInput(out + ": " + error);
		}
		panel.Close();
	}

	BMessage saved;
	if (saver->SaveState(&saved) != B_OK)
		FailAddon(addonName + " could not save its settings (SaveState returned an error)");
	if (!WriteSettingsFile(saved, settingsPath, "saverhost settings for " + addonName, &error))
		FailBadInput(error);
	addon.Release();

	if (defaultOutput)
		std::fprintf(stderr, "saverhost: wrote the panel to %s\n", out.c_str());
}

}  // namespace saverhost
