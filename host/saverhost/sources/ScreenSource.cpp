// SPDX-License-Identifier: MIT
#include "sources/ScreenSource.h"

#include "core/ColorSpaceNames.h"
#include "core/Environment.h"
#include "core/Failure.h"
#include "core/OutOfMemory.h"
#include "core/ScreenFit.h"
#include "core/StopSignals.h"
#include "io/PngFile.h"
#include "x11/DisplayState.h"
#include "x11/X11Screens.h"

#include <shared/TestCard.h>

#include <cstdio>

namespace saverhost {

namespace {

// The test card or a picture file, in the colour space.
std::unique_ptr<BBitmap> ReadScreen(const ScreenChoice& choice, Size testCardSize, color_space space)
{
	const std::string name = ScreenChoiceText(choice);
	std::unique_ptr<BBitmap> picture;
	if (choice.kind == ScreenChoice::kFile) {
		picture = ReadPng(choice.path);
	} else {
		picture = shared::MakeTestCard(testCardSize.width, testCardSize.height);
	}
	if (!picture || picture->InitCheck() != B_OK || picture->Bits() == nullptr)
		FailBitmap(name, "a screen of " + SizeText(testCardSize));
	if (picture->ColorSpace() == space && picture->Bounds().LeftTop() == BPoint(0, 0))
		return picture;
	return ConvertScreen(*picture, space, "a screen of " + SizeText(SizeOf(*picture)) + " in "
		+ ColorSpaceName(space), name);
}

// The X display's screen, or the test card when the display will not hand
// out its pixels (said on standard error); a display that cannot be opened
// ends the command.
RunScreen DisplayScreen(Size testCardSize, std::optional<color_space> space)
{
	std::string why = EnvSet("WAYLAND_DISPLAY") ? "Wayland lets no program read the screen"
		: "there is no X display (DISPLAY is not set)";
	if (EnvSet("DISPLAY")) {
		OpenDisplay();
		try {
			return CaptureMainScreen(space);
		} catch (const Failure& failure) {
			if (DisplayLost())
				FailDisplayLost();
			why = failure.what();
		}
	}
	std::fprintf(stderr, "saverhost: warning: cannot capture the screen: %s; showing the test card instead\n",
		why.c_str());
	return MakeRunScreen({ScreenChoice::kTestCard, ""}, testCardSize, space);
}

}  // namespace

std::string ScreenChoiceText(const ScreenChoice& choice)
{
	switch (choice.kind) {
		case ScreenChoice::kX11:
			return "x11";
		case ScreenChoice::kTestCard:
			return "testcard";
		case ScreenChoice::kFile:
			break;
	}
	return choice.path;
}

RunScreen MakeRunScreen(const ScreenChoice& choice, Size testCardSize, std::optional<color_space> space)
{
	if (choice.kind == ScreenChoice::kX11)
		return DisplayScreen(testCardSize, space);
	RunScreen screen;
	screen.pixels = ReadScreen(choice, testCardSize, space.value_or(B_RGB32));
	screen.description = std::string("a screen in ") + ColorSpaceName(space.value_or(B_RGB32));
	return screen;
}

RunScreen MakeWindowScreen(unsigned long windowId, std::optional<color_space> space, bool uncover,
	std::unique_ptr<KeptScreen>* kept)
{
	return ReadWindowScreen(windowId, space, uncover, kept);
}

}  // namespace saverhost
