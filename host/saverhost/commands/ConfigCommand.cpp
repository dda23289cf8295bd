#include "commands/ConfigCommand.h"

#include "commands/CommandSetup.h"
#include "core/ConfigPanel.h"
#include "core/Failure.h"
#include "commands/DisplayBackends.h"
#include "core/StopSignals.h"
#include "outputs/display/PanelWindow.h"
#include "x11/DisplayConnection.h"
#include "settings/SettingsStore.h"

#include <host/Fonts.h>
#include <host/PanelLook.h>

#include <cstdio>
#include <memory>

namespace saverhost {

namespace {

const Size kDefaultPanelSize = {kits::kConfigPanelWidth, kits::kConfigPanelHeight};

}  // namespace

void AddConfigCommand(CLI::App& app)
{
	auto options = std::make_shared<ConfigOptions>();
	CLI::App* config = app.add_subcommand("config", "the configuration panel");
	AddAddonArgument(*config, options->common);
	AddSettingsOptions(*config, options->common,
		"move the panel's control named KEY to VALUE as a user would, then store the settings "
		"(repeatable)");
	AddSizeOption(*config, options->common, "size of the panel", kDefaultPanelSize);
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
	// Everything the user gave is checked before the add-on is loaded. A
	// negative page is out of range like any other; the panel says which
	// pages it has.
	int32 tab = -1;
	const bool tabGiven = !options.tab.empty();
	if (tabGiven && !ParseInt32(options.tab, &tab))
		FailBadInput("--tab " + options.tab + ": expected a page number such as 0 or 1");
	CommandSetup setup(options.common, options.display, "config", " settings", DisplayTarget::kWindow,
		kDefaultPanelSize);
	const DisplayPlan& plan = setup.Plan();
	if (plan.show && plan.target.kind == DisplayTarget::kExistingWindow)
		FailBadInput("config shows its panel in a window of its own (no --window-id or --root)");
	const PictureFile out = PlanPictureFile(setup, "-config.png", "config writes a PNG file (FILE.png)");
	// The --set values move the panel's controls instead; the file is
	// written, so a folder named for it must be there.
	setup.ReadSettings(false, true);
	std::string error;
	if (!kits::CheckSystemFonts(&error))
		FailAddon("cannot draw the panel's text: " + error);

	BScreenSaver& saver = setup.LoadSaver();
	{
		// The panel's views run the add-on's code: they go before the saver
		// and its image, however this ends.
		ConfigPanel panel(&saver, setup.ViewSize().width, setup.ViewSize().height);
		for (const auto& [name, value] : setup.Sets()) {
			if (!panel.MoveControl(name, value, &error))
				FailBadInput("--set " + name + ": " + error);
		}
		if (tabGiven && !panel.ShowPage(tab, &error))
			FailBadInput("--tab " + options.tab + ": " + error);
		if (plan.show) {
			WindowPlacement placement;
			placement.title = plan.target.title;
			placement.size = setup.ViewSize();
			placement.fullScreen = plan.target.kind == DisplayTarget::kFullScreen;
			std::unique_ptr<OwnWindow> window = OpenOwnWindow(placement);
			const bool closed = ShowPanel(panel, *window);
			if (DisplayLost())
				FailDisplayLost();
			// A signal ends the panel without storing what was moved.
			if (!closed) {
				panel.Close();
				return;
			}
		} else {
			WritePictureFile(*panel.Render(), out);
		}
		panel.Close();
	}

	BMessage saved;
	if (saver.SaveState(&saved) != B_OK)
		FailAddon(setup.AddonName() + " could not save its settings (SaveState returned an error)");
	if (!WriteSettingsFile(saved, setup.SettingsPath(), "saverhost settings for " + setup.AddonName(),
			&error))
		FailBadInput(error);
	setup.Release();

	NoteDefaultFile(out, "the panel");
}

}  // namespace saverhost
