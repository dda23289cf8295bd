// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_GIF_DECODE_H
#define QK_TESTS_GIF_DECODE_H

// Reading back a written GIF with giflib, as a viewer shows it.

#include <GraphicsDefs.h>

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qktest {

// A written GIF decoded with giflib: every frame composed onto the canvas
// the way a viewer shows it.
struct Decoded {
	int width = 0, height = 0;
	std::vector<rgb_color> palette;
	std::vector<std::vector<uint8>> frames;  // canvas indices after each image
	std::vector<int> delays;
	std::vector<GifImageDesc> rects;
	bool loops = false;

	// Looks up the colour index on that frame's canvas in the global palette. With width 10, (3,
	// 2) is index 23. Nothing is range-checked.
	rgb_color At(size_t frame, int x, int y) const { return palette[frames[frame][size_t(y) * width + x]]; }
	int TotalDelay() const
	{
		int total = 0;
		for (int d : delays)
			total += d;
		return total;
	}
};

// When the file can't be opened or decoded, this records a test failure and returns an empty
// Decoded, so look at frames before calling At.
inline Decoded Decode(const std::string& path)
{
	Decoded d;
	int error = 0;
	GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
	if (gif == NULL) {
		ADD_FAILURE() << "cannot open " << path << ": " << GifErrorString(error);
		return d;
	}
	if (DGifSlurp(gif) != GIF_OK || gif->SColorMap == NULL) {
		ADD_FAILURE() << "cannot decode " << path << ": " << GifErrorString(gif->Error);
		DGifCloseFile(gif, &error);
		return d;
	}
	d.width = gif->SWidth;
	d.height = gif->SHeight;
	for (int i = 0; i < gif->SColorMap->ColorCount; i++) {
		const GifColorType& c = gif->SColorMap->Colors[i];
		d.palette.push_back({c.Red, c.Green, c.Blue, 255});
	}
	// One canvas serves the whole file: an image overwrites only its own rectangle, and the rest
	// keeps what earlier images left. That matches a viewer only for images that are not disposed
	// of, which is checked below.
	std::vector<uint8> canvas(size_t(d.width) * d.height, 0);
	for (int i = 0; i < gif->ImageCount; i++) {
		const SavedImage& image = gif->SavedImages[i];
		const GifImageDesc& rect = image.ImageDesc;
		EXPECT_EQ(rect.ColorMap, nullptr) << "frame " << i << " has a colour table of its own";
		for (int y = 0; y < rect.Height; y++) {
			for (int x = 0; x < rect.Width; x++)
				canvas[size_t(rect.Top + y) * d.width + rect.Left + x] = image.RasterBits[y * rect.Width + x];
		}
		d.frames.push_back(canvas);
		d.rects.push_back(rect);
		GraphicsControlBlock control;
		EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
		EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
		// In hundredths of a second, GIF's own unit.
		d.delays.push_back(control.DelayTime);
		// The loop extension spans two neighbouring blocks, the application name and then its
		// data, hence the stop one short of the end. Data of 1, 0, 0 holds a repeat count of 0,
		// which means forever.
		for (int e = 0; e + 1 < image.ExtensionBlockCount; e++) {
			const ExtensionBlock& block = image.ExtensionBlocks[e];
			const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
			if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11
				&& std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3
				&& next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0)
				d.loops = true;
		}
	}
	DGifCloseFile(gif, &error);
	return d;
}

}  // namespace qktest

#endif
