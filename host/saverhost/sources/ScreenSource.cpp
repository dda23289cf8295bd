#include "sources/ScreenSource.h"

#include "core/Environment.h"
#include "core/Failure.h"
#include "core/OutOfMemory.h"
#include "core/StopSignals.h"
#include "x11/DisplayConnection.h"
#include "io/PngFile.h"
#include <shared/TestCard.h>

#include "x11/Monitors.h"
#include "x11/ScreenRead.h"
#include "x11/ServerPicture.h"
#include "x11/WindowBackdrop.h"

#include <host/BitmapMemory.h>
#include <host/Pixels.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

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
		picture = shared::MakeTestCard(testCardSize.width, testCardSize.height);
	else {
		std::string error;
		picture = ReadPng(source, &error);
		if (!picture)
			FailBadInput(source + ": " + error);
	}
	if (!picture || picture->InitCheck() != B_OK || picture->Bits() == NULL)
		FailBadInput(source + ": " + BitmapFailure("a screen of " + SizeText(testCardSize)));

	if (picture->ColorSpace() == space && picture->Bounds().LeftTop() == BPoint(0, 0))
		return picture;
	std::unique_ptr<BBitmap> screen;
	{
		// Written whole by the conversion.
		kits::BitmapMemoryScope unzeroed(kits::UnzeroedBitmapMemory());
		screen = std::make_unique<BBitmap>(picture->Bounds().OffsetToCopy(0, 0), space);
	}
	if (screen->InitCheck() != B_OK || screen->Bits() == NULL)
		FailBadInput(source + ": " + BitmapFailure("a screen of " + SizeText(SizeOf(*picture))
			+ " in " + ColorSpaceName(space)));
	kits::ConvertBitmap(*picture, *screen);
	return screen;
}

namespace {

void Warn(const std::string& message)
{
	std::fprintf(stderr, "saverhost: warning: %s\n", message.c_str());
}

// A picture read from the display, converted when a colour space was named.
RunScreen FromDisplay(X11Picture&& picture, const std::string& colorSpaceName)
{
	RunScreen screen;
	screen.cursor = std::move(picture.cursor);
	if (colorSpaceName.empty()) {
		screen.pixels = std::move(picture.pixels);
		screen.segment = std::move(picture.segment);
		screen.description = "the display's " + picture.visual + " screen";
		return screen;
	}
	const color_space space = ParseColorSpace(colorSpaceName);
	{
		// Written whole by the conversion.
		kits::BitmapMemoryScope unzeroed(kits::UnzeroedBitmapMemory());
		screen.pixels = std::make_unique<BBitmap>(picture.pixels->Bounds(), space);
	}
	if (screen.pixels->InitCheck() != B_OK || screen.pixels->Bits() == NULL)
		FailBadInput(BitmapFailure("the screen in " + colorSpaceName));
	kits::ConvertBitmap(*picture.pixels, *screen.pixels);
	screen.description = std::string("a screen in ") + ColorSpaceName(space);
	return screen;
}

}  // namespace

RunScreen MakeRunScreen(const std::string& source, Size testCardSize,
	const std::string& colorSpaceName)
{
	if (source == "x11") {
		std::string why;
		if (!EnvSet("DISPLAY"))
			why = EnvSet("WAYLAND_DISPLAY") ? "Wayland lets no program read the screen"
				: "there is no X display (DISPLAY is not set)";
		else {
			Display* display = RequireDisplay();
			std::optional<X11Picture> picture;
			try {
				picture = CaptureScreen(display);
			} catch (const Failure& failure) {
				why = failure.what();
			}
			XRectangle monitor = PrimaryMonitor(display);
			if (DisplayLost())
				FailDisplayLost();
			if (picture) {
				RunScreen screen = FromDisplay(std::move(*picture), colorSpaceName);
				screen.originX = monitor.x;
				screen.originY = monitor.y;
				return screen;
			}
		}
		Warn("cannot capture the screen: " + why + "; showing the test card instead");
		return MakeRunScreen("testcard", testCardSize, colorSpaceName);
	}
	const color_space space = ParseColorSpace(colorSpaceName.empty() ? "rgb32" : colorSpaceName);
	RunScreen screen;
	screen.pixels = MakeScreen(source, testCardSize, space);
	screen.description = std::string("a screen in ") + ColorSpaceName(space);
	return screen;
}

namespace {

class ServerWindowScreen : public KeptWindowScreen {
public:
	ServerWindowScreen(unsigned long window, std::string colorSpaceName)
		: fWindow(window), fColorSpaceName(std::move(colorSpaceName))
	{
	}

	RunScreen Read() const override
	{
		std::optional<X11Picture> picture;
		try {
			picture = fPicture.Read();
		} catch (const Failure& failure) {
			if (DisplayLost())
				FailDisplayLost();
			FailAddon("cannot read the screen under window " + std::to_string(fWindow) + " again: "
				+ failure.what());
		}
		return FromDisplay(std::move(*picture), fColorSpaceName);
	}

	ServerPicture fPicture;

private:
	unsigned long fWindow;
	std::string fColorSpaceName;
};

}  // namespace

RunScreen MakeWindowScreen(unsigned long windowId, const std::string& colorSpaceName, bool uncover,
	std::unique_ptr<KeptWindowScreen>* kept)
{
	Display* display = RequireDisplay();
	Window window = windowId != 0 ? windowId : DefaultRootWindow(display);
	auto server = kept != nullptr ? std::make_unique<ServerWindowScreen>(window, colorSpaceName) : nullptr;
	std::optional<X11Picture> picture;
	try {
		picture = ReadWindowBackdrop(display, window, uncover, server ? &server->fPicture : nullptr);
	} catch (const Failure& failure) {
		FailAddon("cannot read the screen under window " + std::to_string(window) + ": " + failure.what());
	}
	if (server && server->fPicture.Kept())
		*kept = std::move(server);
	return FromDisplay(std::move(*picture), colorSpaceName);
}

RunScreen MakeWindowScreen(unsigned long windowId, const std::string& colorSpaceName, bool uncover)
{
	return MakeWindowScreen(windowId, colorSpaceName, uncover, nullptr);
}

std::unique_ptr<BBitmap> FitScreen(const BBitmap& picture, Size size)
{
	auto screen = std::make_unique<BBitmap>(BRect(0, 0, size.width - 1, size.height - 1),
		picture.ColorSpace());
	if (screen->InitCheck() != B_OK || screen->Bits() == NULL)
		FailBadInput(BitmapFailure("a screen of " + SizeText(size)));
	if (picture.ColorSpace() == B_RGB32) {
		// Black where the picture does not reach is opaque, as the rest.
		uint8* bits = static_cast<uint8*>(screen->Bits());
		const int32 length = screen->BitsLength();
		for (int32 i = 3; i < length; i += 4)
			bits[i] = 255;
	}
	kits::ConvertBitmap(picture, *screen);
	return screen;
}

std::unique_ptr<BBitmap> FitScreen(std::unique_ptr<BBitmap> picture, Size size)
{
	const BRect bounds = picture->Bounds();
	if (bounds.left == 0 && bounds.top == 0 && bounds.IntegerWidth() + 1 == size.width
		&& bounds.IntegerHeight() + 1 == size.height)
		return picture;
	return FitScreen(*picture, size);
}

}  // namespace saverhost
