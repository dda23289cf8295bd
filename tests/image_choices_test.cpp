// SPDX-License-Identifier: MIT
// xscreensaver's choices of what an image hack may show, read as
// xscreensaver reads them: ~/.xscreensaver, then the X resource database
// over the app-defaults file, then xscreensaver's own defaults.

#include "TestFiles.h"
#include "XvfbDisplay.h"

#include "xscreensaver/ImageChoices.h"
#include "x11/XScreenSaverResources.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <sys/stat.h>

namespace {

using namespace qktest;
using saverhost::ImageChoices;
using saverhost::ParsePreferences;
using saverhost::ResolveImageChoices;

// As xscreensaver-settings writes it, cut short.
const char* const kPreferences =
	"# XScreenSaver Preferences File\r\n"
	"# Written by xscreensaver-settings 6.06.\n"
	"\n"
	"timeout:\t0:10:00\n"
	"grabDesktopImages:\tFalse\n"
	"chooseRandomImages:\tTrue\n"
	"imageDirectory:\t~/Pictures/Holiday 2026\n"
	"programs:\t\t\t\t\t\t\t      \\\n"
	"\t\t\t\t  maze --root\t\t\t\t    \\n\\\n"
	"  \"QK Quaver\"  qk-quaver --root  \\n\\\n"
	"\t\t\t\t  distort --root\t\t\t    \\n\n"
	"! grabDesktopImages: True\n"
	"grabDesktopImages: True\n";

// Parses the sample text, then resolves the parsed map, so the one sample covers both the line
// syntax and the meaning of the values.
TEST(ImageChoices, ReadsPreferencesAsXScreenSaverWritesThem)
{
	const std::map<std::string, std::string> values = ParsePreferences(kPreferences);
	EXPECT_EQ(values.at("timeout"), "0:10:00");
	EXPECT_EQ(values.at("grabDesktopImages"), "False");  // the first line for a name counts
	EXPECT_EQ(values.at("chooseRandomImages"), "True");
	EXPECT_EQ(values.at("imageDirectory"), "~/Pictures/Holiday 2026");
	// A value carried over several lines is one value, and ends there.
	EXPECT_NE(values.at("programs").find("distort --root"), std::string::npos);
	// A continuation line must not be taken for a setting of its own. The last program line ends
	// in a backslash and an n rather than a bare backslash, so the value stops there.
	EXPECT_EQ(values.count("\"QK Quaver\"  qk-quaver --root  \\n"), 0u);
	// The five are timeout, grabDesktopImages, chooseRandomImages, imageDirectory and programs;
	// comment lines, the blank line and the repeated grabDesktopImages add no entry.
	EXPECT_EQ(values.size(), 5u);

	// The resource lookup may be null; here the preferences already answer all three choices.
	const ImageChoices choices = ResolveImageChoices(values, nullptr, "/home/someone");
	EXPECT_FALSE(choices.grabDesktop);
	EXPECT_TRUE(choices.randomImages);
	EXPECT_EQ(choices.imageDirectory, "/home/someone/Pictures/Holiday 2026");
}

// Each row feeds two maps through ResolveImageChoices and compares all three results, with /home/u
// as the home folder.
TEST(ImageChoices, TakesEachChoiceFromThePreferencesThenTheResourcesThenTheDefaults)
{
	using Values = std::map<std::string, std::string>;
	struct Case {
		const char* name;
		Values preferences, resources;
		bool grab, random;
		std::string folder;
	};
	// Each choice falls through on its own: in "preferences over resources" False beats True for
	// the desktop and yes beats False for the folder's pictures, while the directory, absent from
	// the preferences, comes from the resources as "~" and becomes /home/u. A value that is
	// present but not a yes, such as "maybe", still hides a True in the resources.
	const Case cases[] = {
		{"nothing says", {}, {}, false, false, ""},
		{"resources alone", {}, {{"grabDesktopImages", "True"}, {"imageDirectory", "/pics"}}, true, false, "/pics"},
		{"preferences over resources",
			{{"grabDesktopImages", "False"}, {"chooseRandomImages", "yes"}},
			{{"grabDesktopImages", "True"}, {"chooseRandomImages", "False"}, {"imageDirectory", "~"}}, false, true,
			"/home/u"},
		{"an empty folder in the preferences is none", {{"imageDirectory", ""}}, {{"imageDirectory", "/pics"}}, false,
			false, ""},
		{"yes in any case and spelling", {{"grabDesktopImages", " ON "}, {"chooseRandomImages", "1"}}, {}, true, true, ""},
		{"anything else is no", {{"grabDesktopImages", "maybe"}, {"chooseRandomImages", "Truely"}},
			{{"grabDesktopImages", "True"}}, false, false, ""},
		{"another's home is not expanded", {{"imageDirectory", "~other/pics"}}, {}, false, false, "~other/pics"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const ImageChoices choices = ResolveImageChoices(c.preferences,
			[&](const std::string& name) -> std::optional<std::string> {
				auto found = c.resources.find(name);
				// nullopt says the name is not set at all, which is what lets the default apply.
				return found != c.resources.end() ? std::optional<std::string>(found->second) : std::nullopt;
			},
			"/home/u");
		EXPECT_EQ(choices.grabDesktop, c.grab);
		EXPECT_EQ(choices.randomImages, c.random);
		EXPECT_EQ(choices.imageDirectory, c.folder);
	}
}

TEST(ImageChoices, ReadsTheUsersFileWithoutWaitingOnWhatIsNoRegularFile)
{
	// One home with a preferences file, one with a FIFO in its place, and one with neither.
	ScratchFolder home, fifoHome, none;
	home.Write(".xscreensaver", kPreferences);
	EXPECT_EQ(saverhost::ReadUserPreferences(home.Path()).at("chooseRandomImages"), "True");
	EXPECT_TRUE(saverhost::ReadUserPreferences(none.Path()).empty());

	// Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
	// plain open would hang the test.
	ASSERT_EQ(mkfifo((fifoHome / ".xscreensaver").c_str(), 0600), 0);
	testing::internal::CaptureStderr();
	EXPECT_TRUE(saverhost::ReadUserPreferences(fifoHome.Path()).empty());
	// The whole of stderr is compared, so a second message would fail too. The slash binds tighter
	// than the plus, so the path is joined before the text around it.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "saverhost: warning: " + fifoHome / ".xscreensaver"
		+ ": is a FIFO, not a regular file; xscreensaver's other settings are used\n");
}

// What a hack shows, as xscreensaver's own image loader chooses: with both
// the desktop and the folder allowed, a draw under ten of a hundred shows the
// desktop and any other a picture from the folder.
TEST(ImageChoices, AHackChoosesAsTheStockImageHacksDo)
{
	using saverhost::ScreenChoice;
	struct Case {
		const char* name;
		ImageChoices choices;
		unsigned draw;  // what the draw gives, when one is made
		std::optional<ScreenChoice::Kind> shows;  // none: the desktop
		// Whether the draw must be asked for; it is needed only when both sources are possible.
		bool drawn;
	};
	// Draws 9 and 10 pin the boundary. "The folder alone" gives 0, which would mean the desktop if
	// it were consulted, yet expects a picture.
	const Case cases[] = {
		{"the desktop alone", {true, false, "/pics"}, 50, std::nullopt, false},
		{"both, a low draw", {true, true, "/pics"}, 0, std::nullopt, true},
		{"both, the highest draw for the desktop", {true, true, "/pics"}, 9, std::nullopt, true},
		{"both, the lowest draw for a picture", {true, true, "/pics"}, 10, ScreenChoice::kFolder, true},
		{"both, a high draw", {true, true, "/pics"}, 99, ScreenChoice::kFolder, true},
		{"both but no folder", {true, true, ""}, 99, std::nullopt, false},
		{"the folder alone", {false, true, "/pics"}, 0, ScreenChoice::kFolder, false},
		{"neither", {false, false, "/pics"}, 0, ScreenChoice::kTestCard, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		bool drawn = false;
		const std::optional<ScreenChoice> shown = saverhost::HackScreen(c.choices, [&]() {
			drawn = true;
			return c.draw;
		});
		EXPECT_EQ(drawn, c.drawn);
		// Fatal on a mismatch, because *c.shows below is read whenever shown has a value.
		ASSERT_EQ(shown.has_value(), c.shows.has_value());
		if (shown) {
			EXPECT_EQ(shown->kind, *c.shows);
			EXPECT_EQ(shown->path, shown->kind == ScreenChoice::kFolder ? "/pics" : "");
		}
	}
	// The draw itself: every number under a hundred, about one in ten for the
	// desktop.
	int desktop = 0;
	for (int i = 0; i < 10000; i++) {
		const unsigned percent = saverhost::RandomPercent();
		ASSERT_LT(percent, 100u);
		// The comparison adds 1 or 0.
		desktop += percent < saverhost::kDesktopPercent;
	}
	// At one in ten, 10000 draws average 1000 with a standard deviation of 30, so these bounds lie
	// more than six deviations out and chance failures are negligible.
	EXPECT_GT(desktop, 800);
	EXPECT_LT(desktop, 1200);
}

TEST(DisplayImageChoices, TheServersResourcesWinOverTheAppDefaultsFile)
{
	QK_START_XVFB(server, 64, 64, 24);
	ScratchFolder folder;
	const std::string appDefaults = folder.Write("XScreenSaver",
		"*grabDesktopImages:\tFalse\n*chooseRandomImages:\tTrue\n*imageDirectory:\t/usr/share/backgrounds\n");
	// One line uses the lower-case name and the other the capitalised one; both must match the
	// lookup.
	const std::string database = "xscreensaver.grabDesktopImages: True\nXScreenSaver.imageDirectory: /srv/pics\n";
	XChangeProperty(server.X(), server.Root(), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
		reinterpret_cast<const unsigned char*>(database.data()), int(database.size()));
	// Waits until the server has handled the property change; requests on separate connections
	// have no order between them otherwise.
	XSync(server.X(), False);

	// What the server holds is read when a connection opens.
	Display* display = XOpenDisplay(server.Name().c_str());
	ASSERT_NE(display, nullptr);
	{
		// The inner scope ends this object before the display it was given is closed.
		saverhost::XScreenSaverResources resources(display, appDefaults);
		EXPECT_EQ(resources.Get("grabDesktopImages"), "True");
		// The server says nothing of this name, so the file's value shows through.
		EXPECT_EQ(resources.Get("chooseRandomImages"), "True");
		EXPECT_EQ(resources.Get("imageDirectory"), "/srv/pics");
		EXPECT_EQ(resources.Get("grabVideoFrames"), std::nullopt);
	}
	{
		// A missing app-defaults file only removes its own values; those held by the server are
		// still found.
		saverhost::XScreenSaverResources resources(display, folder / "missing");
		EXPECT_EQ(resources.Get("chooseRandomImages"), std::nullopt);
		EXPECT_EQ(resources.Get("grabDesktopImages"), "True");
	}
	XCloseDisplay(display);
}

}  // namespace
