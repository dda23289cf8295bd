// SPDX-License-Identifier: MIT
#include "commands/ConfigCommand.h"

#include "commands/CommandSetup.h"
#include "commands/OptionValues.h"
#include "panel/ConfigPanel.h"
#include "addons/AddonCalls.h"
#include "core/Failure.h"
#include "core/Quoting.h"
#include "backends/BackendRegistry.h"
#include "signals/StopSignals.h"
#include "display/PanelWindow.h"
#include "settings/SettingsLock.h"
#include "settings/SettingsStore.h"

#include <CLI/CLI.hpp>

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
	// A negative page is out of range like any other; the panel says which
	// pages it has.
	AddParsedOption(*config, "--tab", options->tab,
		[](const std::string& text) {
			int32 tab = -1;
			if (!ParseInt32(text, &tab))
				FailBadInput("--tab " + QuotedText(text) + ": expected a page number such as 0 or 1");
			return tab;
		},
		"which page shows: 0 credits (the default), 1 config")
		->type_name("N");
	AddOutOption(*config, options->common,
		"FILE.png, the panel after drawing (default: on a display, a window until it is closed; "
		"else NAME-config.png in the current folder)");
	AddDisplayOptions(*config, options->display);
	config->callback([options]() { Config(*options); });
}

namespace {

// The panel in a window until it is closed; false when a stop signal ended
// it instead.
bool ShowOnDisplay(ConfigPanel& panel, const CommandSetup& setup)
{
	const DisplayPlan& plan = setup.Plan();
	WindowPlacement placement;
	placement.title = plan.target.title;
	placement.size = setup.ViewSize();
	placement.fullScreen = plan.target.kind == DisplayTarget::kFullScreen;
	std::unique_ptr<OwnWindow> window = ChosenBackend()->OpenWindow(placement);
	const bool closed = ShowPanel(panel, *window);
	if (DisplayLost())
		FailDisplay(DisplayLossLine());
	return closed;
}

// Moves the --set controls, shows the page, then shows the panel or writes
// its picture, and closes it; false when a stop signal ended it (then
// nothing is to be stored).
bool UsePanel(BScreenSaver& saver, const CommandSetup& setup, std::optional<int32> tab, const PictureFile& out)
{
	// The panel's views run the add-on's code: they go before the saver and
	// its image, however this ends.
	ConfigPanel panel(&saver, setup.ViewSize().width, setup.ViewSize().height);
	for (const auto& [name, value] : setup.Sets())
		panel.MoveControl(name, value, "--set " + name);
	if (tab)
		panel.ShowPage(*tab, "--tab " + std::to_string(*tab));
	bool closed = true;
	if (setup.Plan().show)
		closed = ShowOnDisplay(panel, setup);
	else
		WritePictureFile(*panel.Render(), out);
	panel.Close();
	return closed;
}

}  // namespace

void Config(const ConfigOptions& options)
{
	// Everything the user gave is checked before the add-on is loaded.
	CommandSetup setup(options.common, options.display, "config", " settings", DisplayTarget::kWindow,
		kDefaultPanelSize);
	const DisplayPlan& plan = setup.Plan();
	if (plan.show && plan.target.kind == DisplayTarget::kExistingWindow)
		FailBadInput("config shows its panel in a window of its own (no --window-id or --root)");
	const PictureFile out = PlanPictureFile(setup, "-config.png", "config writes a PNG file (FILE.png)");
	// Held from the read to the commit, so that another panel's change
	// made meanwhile is not lost.
	const SettingsLock lock(SettingsPath(options.common, setup.AddonName()), !options.common.settings);
	// The --set values move the panel's controls instead; the file is
	// written, so a folder named for it must be there.
	setup.ReadSettings(false, true);
	std::string error;
	if (!kits::CheckSystemFonts(&error))
		FailSystem("cannot draw the panel's text: " + QuotedText(error));

	BScreenSaver& saver = setup.LoadSaver();
	// A signal ends the panel without storing what was moved.
	if (!UsePanel(saver, setup, options.tab, out))
		return;
	BMessage saved;
	if (CallAddon("SaveState", [&] { return saver.SaveState(&saved); }) != B_OK)
		FailAddon(QuotedName(setup.AddonName()) + " could not save its settings (SaveState returned an error)");
	WriteSettingsFile(saved, setup.SettingsPath(), "saverhost settings for " + setup.AddonName());
	setup.Release();

	NoteDefaultFile(out, "the panel");
}

}  // namespace saverhost
