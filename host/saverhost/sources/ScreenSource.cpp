// SPDX-License-Identifier: MIT
#include "sources/ScreenSource.h"

#include "core/ColorSpaceNames.h"
#include "core/Environment.h"
#include "core/Failure.h"
#include "core/Quoting.h"
#include "core/OutOfMemory.h"
#include "core/ScreenFit.h"
#include "signals/StopSignals.h"
#include "sources/PictureFile.h"
#include "sources/PictureFit.h"
#include "sources/PictureFolder.h"

#include <shared/TestCard.h>

#include <cstdio>

namespace saverhost {

namespace {

// A picture made by the host, in the colour space.
std::unique_ptr<BBitmap> InSpace(std::unique_ptr<BBitmap> picture, color_space space, const std::string& name)
{
	if (picture->ColorSpace() == space && picture->Bounds().LeftTop() == BPoint(0, 0))
		return picture;
	return ConvertScreen(*picture, space, "a screen of " + SizeText(SizeOf(*picture)) + " in "
		+ ColorSpaceName(space), name);
}

std::unique_ptr<BBitmap> TestCard(Size size, color_space space)
{
	std::unique_ptr<BBitmap> card = shared::MakeTestCard(size.width, size.height);
	if (!card || card->InitCheck() != B_OK || card->Bits() == nullptr)
		FailBitmap("testcard", "a screen of " + SizeText(size));
	return InSpace(std::move(card), space, "testcard");
}

// The size a picture of this size is shown at: its own, the frame's
// (scaled to fit on black), or with boundOnly at most the frame's.
std::optional<Size> ShownSize(Size picture, std::optional<Size> fitInto, bool boundOnly)
{
	if (!fitInto || (boundOnly && picture.width <= fitInto->width && picture.height <= fitInto->height))
		return std::nullopt;
	return boundOnly ? FittedSize(picture, *fitInto) : *fitInto;
}

std::unique_ptr<BBitmap> Shown(std::unique_ptr<BBitmap> picture, std::optional<Size> fitInto, bool boundOnly)
{
	const std::optional<Size> shown = ShownSize(SizeOf(*picture), fitInto, boundOnly);
	return shown ? FitPicture(*picture, *shown) : std::move(picture);
}

// A picture file as a run shows it: at its own size, or scaled to fit.
std::unique_ptr<BBitmap> Picture(const std::string& path, std::optional<Size> fitInto, bool boundOnly,
	color_space space)
{
	return InSpace(Shown(ReadPicture(path, fitInto), fitInto, boundOnly), space, path);
}

RunScreen TestCardScreen(Size size, color_space space)
{
	RunScreen screen;
	screen.pixels = TestCard(size, space);
	screen.remake = [space](Size other) { return TestCard(other, space); };
	return screen;
}

// A picture file, or one of a folder's, that can be made again at another
// size from its file.
RunScreen PictureScreen(const ScreenChoice& choice, const ScreenShape& shape, color_space space)
{
	std::string path = choice.path;
	RunScreen screen;
	if (choice.kind == ScreenChoice::kFolder) {
		FolderPicture picked = PickPicture(choice.path, shape.fitInto);
		path = picked.path;
		screen.pixels = InSpace(Shown(std::move(picked.pixels), shape.fitInto, shape.boundOnly), space, path);
	} else {
		screen.pixels = Picture(path, shape.fitInto, shape.boundOnly, space);
	}
	screen.remake = [path, space](Size other) { return Picture(path, other, false, space); };
	return screen;
}

// The screen as a picture fitted into a window: it no longer lies in the
// display's memory, nor does the cursor stand where it was.
RunScreen FittedScreen(RunScreen screen, std::optional<Size> fitInto)
{
	if (!fitInto)
		return screen;
	screen.pixels = Shown(std::move(screen.pixels), fitInto, false);
	screen.memory.reset();
	screen.cursor.reset();
	screen.origin = BPoint(0, 0);
	return screen;
}

// The display's screen, or the test card when the display will not hand
// out its pixels (said on standard error); a display that cannot be opened
// ends the command.
RunScreen DisplayScreen(const ScreenShape& shape, std::optional<color_space> space)
{
	std::string why = "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
	const std::optional<std::string> unreadable = shape.display ? shape.display->ScreenUnreadable() : std::nullopt;
	if (unreadable)
		why = *unreadable;
	if (shape.display != nullptr && !unreadable) {
		shape.display->Open();
		try {
			RunScreen screen = shape.display->ReadScreen(space, shape.monitor);
			return shape.fitScreen ? FittedScreen(std::move(screen), shape.fitInto) : std::move(screen);
		} catch (const Failure& failure) {
			if (DisplayLost())
				FailDisplay(shape.display->LossLine());
			why = failure.what();
		}
	}
	Warn("cannot capture the screen: " + why + "; showing the test card instead");
	return MakeRunScreen({ScreenChoice::kTestCard, "", false}, shape, space);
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
		case ScreenChoice::kFolder:
			break;
	}
	return choice.path;
}

RunScreen MakeRunScreen(const ScreenChoice& choice, const ScreenShape& shape, std::optional<color_space> space)
{
	if (choice.kind == ScreenChoice::kX11)
		return DisplayScreen(shape, space);
	const color_space in = space ? *space
		: shape.shownIn && shape.display ? shape.display->ShownColorSpace(*shape.shownIn).value_or(B_RGB32) : B_RGB32;
	RunScreen screen;
	if (choice.kind == ScreenChoice::kTestCard) {
		screen = TestCardScreen(shape.testCardSize, in);
	} else {
		try {
			screen = PictureScreen(choice, shape, in);
		} catch (const Failure& failure) {
			if (!choice.orTestCard || StopRequested())
				throw;
			Warn(std::string(failure.what()) + "; showing the test card instead");
			screen = TestCardScreen(shape.fitInto.value_or(shape.testCardSize), in);
		}
	}
	if (shape.monitor)
		screen.origin = BPoint(shape.monitor->x, shape.monitor->y);
	screen.description = std::string("a screen in ") + ColorSpaceName(in);
	return screen;
}

RunScreen MakeWindowScreen(DisplayBackend& display, unsigned long windowId, std::optional<color_space> space,
	bool uncover, std::unique_ptr<KeptScreen>* kept)
{
	return display.ReadWindowScreen(windowId, space, uncover, kept);
}

}  // namespace saverhost
