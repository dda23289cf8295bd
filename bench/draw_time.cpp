// SPDX-License-Identifier: MIT
// The wave's Draw alone at a size on the test card, drawn and timed as the
// page draws and times it (bench/web-draw sets the two side by side): the
// saver's work bitmap over the view's raster, blocks of frames, the median
// block's milliseconds per Draw, after one block not counted.
//
//   draw_time WxH BLOCKS FRAMES   prints {"msPerDraw": ...}

#include <shared/ShareableRaster.h>
#include <shared/TestCard.h>

#include <ScreenSaver.h>
#include <host/MainScreen.h>
#include <host/ShownFrame.h>
#include <host/ViewTarget.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
	int width = 0, height = 0, blocks = 0, perBlock = 0;
	if (argc != 4 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2
		|| std::sscanf(argv[2], "%d", &blocks) != 1 || std::sscanf(argv[3], "%d", &perBlock) != 1
		|| width < 1 || height < 1 || blocks < 1 || perBlock < 1) {
		std::fprintf(stderr, "usage: draw_time WxH BLOCKS FRAMES\n");
		return 2;
	}
	kits::SetMainScreen(shared::MakeTestCard(width, height));
	std::unique_ptr<BBitmap> raster = shared::MakeShareableRaster(BRect(0, 0, width - 1, height - 1), B_RGB32);
	if (raster == nullptr) {
		std::fprintf(stderr, "draw_time: no memory for the view\n");
		return 1;
	}
	BView view(raster->Bounds(), "bench", B_FOLLOW_ALL, B_WILL_DRAW);
	kits::SetViewTarget(&view, raster.get());
	BMessage settings;
	BScreenSaver* saver = instantiate_screen_saver(&settings, 0);
	bool started;
	{
		kits::ShownFrameOffer offer(raster.get());
		started = saver->StartSaver(&view, false) == B_OK;
	}
	if (!started || kits::ShownFrameOf(raster.get()) == nullptr) {
		std::fprintf(stderr, "draw_time: the saver did not start drawing into the view\n");
		return 1;
	}
	int32 frame = 0;
	std::vector<double> perDraw;
	for (int block = 0; block <= blocks; block++) {
		const auto start = std::chrono::steady_clock::now();
		for (int i = 0; i < perBlock; i++)
			saver->Draw(&view, frame++);
		const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
		if (block > 0)
			perDraw.push_back(spent.count() / perBlock);
	}
	saver->StopSaver();
	delete saver;
	kits::ClearMainScreen();
	std::sort(perDraw.begin(), perDraw.end());
	std::printf("{\"msPerDraw\": %.4f}\n", perDraw[perDraw.size() / 2]);
	return 0;
}
