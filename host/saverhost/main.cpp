// SPDX-License-Identifier: MIT
// saverhost: loads a screen-saver add-on and drives it through its hooks.

#include "commands/CommonOptions.h"
#include "commands/ConfigCommand.h"
#include "commands/PreviewCommand.h"
#include "commands/RunCommand.h"
#include "commands/SettingSwitches.h"
#include "core/Failure.h"
#include "core/Quoting.h"
#include "signals/StopSignals.h"
#include "backends/BackendRegistry.h"

#include "Version.h"

#include <CLI/CLI.hpp>
#include <host/DesktopFonts.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <sys/prctl.h>

namespace {

// Errors are one line each, whatever the text held.
int Report(int status, const std::string& message)
{
	saverhost::SayLine(message);
	return status;
}

// CLI11's "The following argument was not expected: --verbose", for an
// option, as the user wrote it: "-verbose: no such option".
std::string ParseFailure(const CLI::ParseError& error, const std::string& command)
{
	const std::string what = error.what();
	const size_t colon = what.find(": ");
	if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && colon != std::string::npos
		&& what.compare(colon + 2, 1, "-") == 0) {
		const std::string word = what.substr(colon + 2, what.find(' ', colon + 2) - colon - 2);
		return saverhost::QuotedText(saverhost::OptionSpelling(word)) + ": no such option (see saverhost " + command + " --help)";
	}
	return what + " (see saverhost --help)";
}

}  // namespace

// The command's own status; a stop signal noted on the way is dealt with by
// main.
static int RunCommandLine(int argc, char** argv)
{
	kits::UseDesktopFonts();

	CLI::App app("Loads a screen-saver add-on and runs it: a full run, a preview or its panel.",
		"saverhost");
	app.require_subcommand(1);
	app.set_version_flag("--version", SAVERHOST_VERSION_TEXT, "Print the version and the licence, and exit");
	app.footer("QK Quaver " SAVERHOST_VERSION ", free software under the MIT licence.");
	saverhost::AddRunCommand(app);
	saverhost::AddPreviewCommand(app);
	saverhost::AddConfigCommand(app);

	// xscreensaver starts its hacks with X-style options and a switch per
	// setting.
	std::vector<std::string> words = saverhost::ExpandSwitches(app, std::vector<std::string>(argv, argv + argc));
	std::vector<char*> arguments;
	for (std::string& word : words)
		arguments.push_back(word.data());
	arguments.push_back(nullptr);
	argc = static_cast<int>(words.size());
	argv = arguments.data();
	saverhost::DescribeSwitchesInHelp(app, words);

	// A mistyped command would otherwise read as "no command given".
	if (argc > 1 && argv[1][0] != '-' && saverhost::CommandNamed(app, argv[1]) == nullptr) {
		std::string known;
		for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
			known += (known.empty() ? "" : ", ") + command->get_name();
		return Report(saverhost::StatusOf(saverhost::FailureKind::kBadInput),
			"unknown command " + saverhost::DoubleQuoted(argv[1]) + " (" + known + ")");
	}

	try {
		app.parse(argc, argv);
	} catch (const CLI::ParseError& e) {
		// --help is a "parse error" that prints the help and succeeds.
		if (e.get_exit_code() == 0)
			return app.exit(e);
		return Report(saverhost::StatusOf(saverhost::FailureKind::kBadInput), ParseFailure(e, argc > 1 ? argv[1] : ""));
	} catch (const saverhost::Failure& failure) {
		// A run a signal ended says nothing more: its end is the signal.
		if (saverhost::StopSignal() != 0)
			return failure.Status();
		// A failure said already is not said again.
		if (failure.what()[0] == '\0')
			return failure.Status();
		// A display that went away explains whatever failed after it.
		if (saverhost::DisplayLost())
			return Report(saverhost::StatusOf(saverhost::FailureKind::kDisplay), saverhost::DisplayLossLine());
		return Report(failure.Status(), failure.what());
	} catch (const std::bad_alloc&) {
		return Report(saverhost::StatusOf(saverhost::FailureKind::kSystem), "out of memory");
	} catch (const std::exception& e) {
		return Report(saverhost::StatusOf(saverhost::FailureKind::kSystem), e.what());
	}
	return saverhost::kExitSuccess;
}

int main(int argc, char** argv)
{
	// Named so in ps and top however it was started (a run per monitor is
	// this program started again), before any thread takes the name.
	prctl(PR_SET_NAME, "saverhost");
	// Before anything exists that a signal would leave behind.
	saverhost::InstallStopSignals();
	const int status = RunCommandLine(argc, argv);
	saverhost::DieByNotedSignal();
	return status;
}
