// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_SAVERHOST_FRAMES_H
#define QK_TESTS_SAVERHOST_FRAMES_H

// What a full run's frames must show, worked out from the test card and the
// wave's model, without the add-on's code: the picture the host hands over,
// then each row of it rotated by its offset for the frame.

#include "io/PngFile.h"
#include "SaverhostProcess.h"
#include <shared/TestCard.h>
#include "WaveModel.h"

#include <Bitmap.h>
#include <host/Pixels.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qktest {

// The main screen as saverhost makes it: a picture converted into the
// colour space.
inline std::unique_ptr<BBitmap> HostScreen(const BBitmap& picture, color_space space)
{
	auto screen = std::make_unique<BBitmap>(picture.Bounds().OffsetToCopy(0, 0), space);
	kits::ConvertBitmap(picture, *screen);
	return screen;
}

inline std::unique_ptr<BBitmap> HostScreen(int32 width, int32 height, color_space space)
{
	return HostScreen(*shared::MakeTestCard(width, height), space);
}

// How far row y moves after Draw(view, frame) of a fresh saver, whose
// counter is then frame + 1.
inline int32 ExpectedOffset(const WaveSettings& wave, int32 frame, int32 y)
{
	return ModelOffset(wave, frame + 1, y);
}

// The colour that pixel (x, y) must have after Draw(view, frame): row y of
// the screen rotated left by its offset over the whole padded row.
inline rgb_color ExpectedPixel(const BBitmap& screen, const WaveSettings& wave, int32 frame,
	int32 x, int32 y)
{
	const int32 offset = ExpectedOffset(wave, frame, y);
	const size_t pixelSize = bytes_per_pixel_of(screen.ColorSpace());
	const int32 n = static_cast<int32>(screen.BytesPerRow() / pixelSize);
	const int32 element = ModelSourceElement(x, offset, n);
	return kits::UnpackPixel(kits::RowOf(screen, y) + element * pixelSize, screen.ColorSpace());
}

// Checks one written frame against the expected pixels, colour channels
// only (the file holds no alpha of the screen).
inline ::testing::AssertionResult FrameMatches(const std::string& path, const BBitmap& screen,
	const WaveSettings& wave, int32 frame)
{
	std::unique_ptr<BBitmap> image = saverhost::ReadPng(path);
	const int32 width = screen.Bounds().IntegerWidth() + 1;
	const int32 height = screen.Bounds().IntegerHeight() + 1;
	if (image->Bounds().IntegerWidth() + 1 != width || image->Bounds().IntegerHeight() + 1 != height)
		return ::testing::AssertionFailure() << path << ": wrong size";
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			rgb_color want = ExpectedPixel(screen, wave, frame, x, y);
			rgb_color got = kits::PixelAt(*image, x, y);
			if (got.red != want.red || got.green != want.green || got.blue != want.blue)
				return ::testing::AssertionFailure()
					<< path << ": pixel (" << x << ", " << y << ") is " << int(got.red) << ","
					<< int(got.green) << "," << int(got.blue) << ", expected " << int(want.red)
					<< "," << int(want.green) << "," << int(want.blue);
		}
	}
	return ::testing::AssertionSuccess();
}

// Whether a frame moves any row at all (so a test is not passed by a still picture).
inline bool FrameMoves(const BBitmap& screen, const WaveSettings& wave, int32 frame)
{
	for (int32 y = 0; y <= screen.Bounds().IntegerHeight(); y++) {
		if (ExpectedOffset(wave, frame, y) != 0)
			return true;
	}
	return false;
}

}  // namespace qktest

#endif
