// SPDX-License-Identifier: MIT
// The description xscreensaver's settings dialog reads. The dialog itself
// cannot be driven here, so what it relies on is checked instead: every
// setting has a slider with the add-on's own range and default, each
// control's first word is its own (the dialog maps a command line back to
// its controls by that word), and every command line the dialog can write
// is one the hack accepts.

#include "SaverhostProcess.h"
#include "Settings.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qktest;
using Words = std::vector<std::string>;

struct Control {
	std::string tag;
	std::map<std::string, std::string> attributes;

	std::string Get(const std::string& name) const
	{
		auto found = attributes.find(name);
		return found != attributes.end() ? found->second : std::string();
	}
};

std::string Description()
{
	return qktest::ReadAll(QK_SOURCE_DIR "/host/saverhost/xscreensaver/qk-quaver.xml");
}

std::vector<Control> Controls(const std::string& xml)
{
	std::vector<Control> controls;
	const std::regex element("<(command|number|boolean|select|option|string|file)\\s([^>]*?)/?>");
	const std::regex attribute("([-\\w]+)=\"([^\"]*)\"");
	for (std::sregex_iterator e(xml.begin(), xml.end(), element), end; e != end; ++e) {
		Control control{(*e).str(1), {}};
		const std::string attributes = (*e).str(2);
		for (std::sregex_iterator a(attributes.begin(), attributes.end(), attribute); a != end; ++a)
			control.attributes[(*a).str(1)] = (*a).str(2);
		controls.push_back(control);
	}
	return controls;
}

Words Split(const std::string& text)
{
	Words words;
	std::string word;
	for (char c : text + " ") {
		if (c != ' ') {
			word += c;
		} else if (!word.empty()) {
			words.push_back(word);
			word.clear();
		}
	}
	return words;
}

// Every argument a control can put on the command line: a slider's at its
// ends and its default, a box's when set and when not.
std::vector<Words> ArgumentsOf(const Control& control)
{
	std::vector<Words> all;
	if (control.tag == "number") {
		for (const char* which : {"low", "high", "default"}) {
			std::string arg = control.Get("arg");
			arg.replace(arg.find('%'), 1, control.Get(which));
			all.push_back(Split(arg));
		}
	}
	for (const char* which : {"arg", "arg-set", "arg-unset"}) {
		if (control.tag != "number" && !control.Get(which).empty())
			all.push_back(Split(control.Get(which)));
	}
	return all;
}

const Control* Find(const std::vector<Control>& controls, const std::string& id)
{
	for (const Control& control : controls) {
		if (control.Get("id") == id)
			return &control;
	}
	return NULL;
}

TEST(XScreenSaverDescription, HasASliderPerSettingWithTheAddOnsRangeAndDefault)
{
	const std::vector<Control> controls = Controls(Description());
	for (const QK_Setting& setting : kQKSettings) {
		SCOPED_TRACE(setting.key);
		const Control* slider = Find(controls, setting.key);
		ASSERT_NE(slider, nullptr);
		EXPECT_EQ(slider->Get("type"), "slider");
		EXPECT_EQ(slider->Get("arg"), std::string("--") + setting.key + " %");
		EXPECT_EQ(slider->Get("low"), std::to_string(setting.minimum));
		EXPECT_EQ(slider->Get("high"), std::to_string(setting.maximum));
		EXPECT_EQ(slider->Get("default"), std::to_string(setting.fallback));
	}
}

TEST(XScreenSaverDescription, HasTheControlsEveryHackHas)
{
	const std::string xml = Description();
	const std::vector<Control> controls = Controls(xml);
	EXPECT_NE(xml.find("<screensaver name=\"qk-quaver\" _label=\"QK Quaver\">"), std::string::npos);

	const Control* delay = Find(controls, "delay");
	ASSERT_NE(delay, nullptr);
	EXPECT_EQ(delay->Get("arg"), "--delay %");
	EXPECT_EQ(delay->Get("_label"), "Frame rate");
	EXPECT_EQ(delay->Get("convert"), "invert");
	// As the stock image hacks have it, and saverhost's default.
	const Control* duration = Find(controls, "duration");
	ASSERT_NE(duration, nullptr);
	EXPECT_EQ(duration->Get("arg"), "--duration %");
	EXPECT_EQ(duration->Get("default"), "120");
	const Control* fps = Find(controls, "showfps");
	ASSERT_NE(fps, nullptr);
	EXPECT_EQ(fps->Get("arg-set"), "--fps");
	EXPECT_NE(xml.find("<xscreensaver-image />"), std::string::npos);

	// A description worth reading. The dialog shows its last line as the
	// author line and takes the title's year from it, as from every stock
	// hack's "Written by ...; YEAR."; nothing in it is markup, which the
	// dialog would show as text.
	std::smatch description;
	ASSERT_TRUE(std::regex_search(xml, description, std::regex("<_description>([^<]*)</_description>")));
	const std::string text = description.str(1);
	EXPECT_GT(text.size(), 200u);
	EXPECT_EQ(text.find_first_of("<>&"), std::string::npos) << text;
	std::smatch author;
	ASSERT_TRUE(std::regex_search(text, author, std::regex("\\n([^\\n]*)\\s*$"))) << text;
	EXPECT_TRUE(std::regex_match(author.str(1), std::regex("Written by the QK Quaver developers; 20[0-9][0-9]\\.")))
		<< author.str(1);
	// The dialog grows as wide as the first paragraph is long: no longer than
	// the stock hacks' longest (xanalogtv's, 240 characters on one line), and
	// no address that leads nowhere.
	std::string first = text.substr(0, text.find("\n\n", text.find_first_not_of("\n")));
	first = std::regex_replace(first, std::regex("\\s+"), " ");
	first = std::regex_replace(first, std::regex("^ | $"), "");
	EXPECT_LE(first.size(), 240u) << first;
	EXPECT_EQ(text.find("example."), std::string::npos) << text;
}

TEST(XScreenSaverDescription, EachControlsFirstWordIsItsOwn)
{
	std::map<std::string, std::string> owner;
	for (const Control& control : Controls(Description())) {
		const std::string id = control.tag == "command" ? "command" : control.Get("id");
		for (const Words& words : ArgumentsOf(control)) {
			ASSERT_FALSE(words.empty()) << id;
			auto [at, added] = owner.emplace(words[0], id);
			EXPECT_TRUE(added || at->second == id) << words[0] << " belongs to " << at->second << " and " << id;
		}
	}
}

TEST(XScreenSaverDescription, EveryArgumentIsAcceptedByTheHack)
{
	qktest::ScratchFolder scratch;
	for (const Control& control : Controls(Description())) {
		if (control.tag == "command")
			continue;  // --root needs a display (below)
		for (const Words& words : ArgumentsOf(control)) {
			Words args = {"--size", "32x24", "--frames", "2", "--out", "none", "--settings", "none"};
			args.insert(args.end(), words.begin(), words.end());
			qktest::ProcessResult run = qktest::RunProgram(QK_HACK_PATH, args, scratch.Path());
			EXPECT_EQ(run.status, 0) << ::testing::PrintToString(words) << "\n" << run.err;
		}
	}
}

// The whole command line as the dialog writes it, every control away from
// its default, drawn by the hack into the root window of a display.
TEST(DisplayXScreenSaverDescription, TheDialogsCommandLineRunsOnTheRootWindow)
{
	QK_START_XVFB(server, 160, 120, 24);
	qktest::ScratchFolder scratch;
	Words args;
	for (const Control& control : Controls(Description())) {
		std::vector<Words> all = ArgumentsOf(control);
		if (!all.empty()) {
			// A slider at its high end, a box set, the command as it is.
			const Words& words = control.tag == "number" ? all[1] : all[0];
			args.insert(args.end(), words.begin(), words.end());
		}
	}
	args.insert(args.end(), {"--frames", "5", "--settings", "none"});
	qktest::ProcessResult run = qktest::RunProgram(QK_HACK_PATH, args, scratch.Path(), server.Env());
	EXPECT_EQ(run.status, 0) << ::testing::PrintToString(args) << "\n" << run.err;
	EXPECT_NE(run.out.find("frames per second (5 frames)"), std::string::npos) << run.out;
}

}  // namespace
