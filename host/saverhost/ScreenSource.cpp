/*
 * Turns the names given on the command line into colour spaces and builds the bitmap that stands
 * as the main screen. One table serves the lookup in both directions. MakeScreen gets a picture
 * from the test card or a PNG file, then converts it into a new bitmap of the wanted space, so the
 * source's own format does not reach the caller.
 */
#include "ScreenSource.h"

#include "Failure.h"
#include "PngFile.h"
#include "TestCard.h"

#include <host/Pixels.h>

namespace saverhost {

namespace {

struct SpaceName {
	color_space space;
	const char* name;
};

const SpaceName kSpaces[] = {
	{B_RGB32, "rgb32"},
	{B_RGB16, "rgb16"},
	{B_RGB15, "rgb15"},
	{B_CMAP8, "cmap8"},
	{B_RGB24, "rgb24"},
	{B_GRAY8, "gray8"},
};

}  // namespace

color_space ParseColorSpace(const std::string& name)
{
	for (const SpaceName& known : kSpaces) {
		if (name == known.name)
			return known.space;
	}
	FailBadInput("--color-space " + name
		+ ": unknown colour space (rgb32, rgb16, rgb15, cmap8, rgb24 or gray8)");
}

// Falls back to a word instead of failing, since it is used to compose messages.
const char* ColorSpaceName(color_space space)
{
	for (const SpaceName& known : kSpaces) {
		if (space == known.space)
			return known.name;
	}
	return "unknown";
}

std::unique_ptr<BBitmap> MakeScreen(const std::string& source, Size testCardSize,
	color_space space)
{
	std::unique_ptr<BBitmap> picture;
	if (source == "testcard")
		picture = MakeTestCard(testCardSize.width, testCardSize.height);
	else if (source == "x11")
		// A name, not a file: say so rather than "no such file".
		FailBadInput("--screen x11: this saverhost cannot capture the real screen; use testcard "
			"or a PNG file");
	else {
		std::string error;
		picture = ReadPng(source, &error);
		if (!picture)
			FailBadInput(source + ": " + error);
	}
	if (!picture || picture->InitCheck() != B_OK || picture->Bits() == NULL)
		FailBadInput(source + ": cannot make a screen of that size");

	// Same size as the picture but with its corner at (0, 0). For a PNG the size is the file's own
	// and testCardSize is unused.
	auto screen = std::make_unique<BBitmap>(picture->Bounds().OffsetToCopy(0, 0), space);
	if (screen->InitCheck() != B_OK || screen->Bits() == NULL)
		FailBadInput(source + ": cannot make a screen of that size");
	kits::ConvertBitmap(*picture, *screen);
	return screen;
}

}  // namespace saverhost
