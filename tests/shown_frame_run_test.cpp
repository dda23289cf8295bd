// SPDX-License-Identifier: MIT
// The add-on's frames drawn straight into what a display reads: a stand-in
// display reads each frame band by band, slowly, while the next is made, and
// every frame it reads must be whole and the one a plain view gets.

#include "QK_Quaver.h"
#include "SaverFixture.h"
#include "SettingsArchive.h"

#include "frames/FrameLoop.h"
#include "frames/FrameSink.h"

#include <host/ShownFrame.h>
#include <shared/ShareableRaster.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const int32 kWidth = 256, kHeight = 160;
const int32 kFrames = 12;
const int kBands = 4;

// A display that reads each frame put into it from the top, a band at a
// time, on a thread of its own, taking its time over each band; the next
// frame's writes wait for the bands they need (BeforeDraw), as the X
// presenter's do.
class SlowDisplay : public saverhost::FrameSink {
public:
	~SlowDisplay() override { Join(); }

	void Begin(const BBitmap&, bigtime_t) override {}
	void Finish() override { Join(); }

	void BeforeDraw(int32 endRow) override
	{
		int needed = 0;
		while (needed < kBands && BandTop(needed) < endRow)
			needed++;
		std::unique_lock<std::mutex> hold(fLock);
		fRead.wait(hold, [&] { return fBandsRead >= needed; });
	}

	void Put(const BBitmap& raster, int32) override
	{
		Join();
		frames.emplace_back(qktest::CopyOf(raster));
		std::memset(frames.back()->Bits(), 0, frames.back()->BitsLength());
		{
			std::lock_guard<std::mutex> hold(fLock);
			fBandsRead = 0;
		}
		fReader = std::thread([this, &raster, copy = frames.back().get()] {
			const size_t stride = raster.BytesPerRow();
			for (int band = 0; band < kBands; band++) {
				std::this_thread::sleep_for(std::chrono::milliseconds(3));
				const size_t top = BandTop(band), end = BandTop(band + 1);
				std::memcpy(static_cast<uint8*>(copy->Bits()) + top * stride,
					static_cast<const uint8*>(raster.Bits()) + top * stride, (end - top) * stride);
				std::lock_guard<std::mutex> hold(fLock);
				fBandsRead = band + 1;
				fRead.notify_all();
			}
		});
	}

	std::vector<std::unique_ptr<BBitmap>> frames;

private:
	static int32 BandTop(int band) { return kHeight * band / kBands; }
	void Join()
	{
		if (fReader.joinable())
			fReader.join();
	}

	std::mutex fLock;
	std::condition_variable fRead;
	int fBandsRead = kBands;
	std::thread fReader;
};

class FilmSink : public saverhost::FrameSink {
public:
	void Begin(const BBitmap&, bigtime_t) override {}
	void Finish() override {}
	void Put(const BBitmap& raster, int32) override { frames.emplace_back(qktest::CopyOf(raster)); }
	std::vector<std::unique_ptr<BBitmap>> frames;
};

std::unique_ptr<QK_SS> MakeSaver()
{
	BMessage archive = qktest::Archive(20, 9, 2);
	return std::make_unique<QK_SS>(&archive, 1);
}

TEST(ShownFrameRun, EveryFrameTheDisplayReadsIsWholeAndTheOneAPlainViewGets)
{
	for (const color_space space : {B_RGB32, B_RGB16}) {
		SCOPED_TRACE(space == B_RGB32 ? "rgb32" : "rgb16");
		qktest::MainScreenScope screen(qktest::PatternBitmap(kWidth, kHeight, space));

		FilmSink film;
		{
			qktest::OffscreenView plain(kWidth, kHeight, space);
			auto saver = MakeSaver();
			ASSERT_EQ(saver->StartSaver(&plain.view, false), B_OK);
			saverhost::RunFrames({.saver = *saver, .view = plain.view, .raster = plain.raster, .sink = film,
				.frames = kFrames, .progressLabel = "test"});
			saver->StopSaver();
		}

		const BRect bounds(0, 0, kWidth - 1, kHeight - 1);
		std::unique_ptr<BBitmap> raster = shared::MakeShareableRaster(bounds, space);
		ASSERT_NE(raster, nullptr);
		BView view(bounds, "shown", 0, B_WILL_DRAW);
		kits::SetViewTarget(&view, raster.get());
		auto saver = MakeSaver();
		{
			kits::ShownFrameOffer offer(raster.get());
			ASSERT_EQ(saver->StartSaver(&view, false), B_OK);
		}
		ASSERT_EQ(kits::ShownFrameOf(raster.get()), saver->workBitmap);
		SlowDisplay display;
		saverhost::RunFrames({.saver = *saver, .view = view, .raster = *raster, .sink = display,
			.frames = kFrames, .progressLabel = "test"});
		display.Finish();
		saver->StopSaver();

		ASSERT_EQ(display.frames.size(), film.frames.size());
		for (size_t f = 0; f < film.frames.size(); f++) {
			EXPECT_EQ(std::memcmp(display.frames[f]->Bits(), film.frames[f]->Bits(), film.frames[f]->BitsLength()), 0)
				<< "frame " << f;
		}
	}
}

}  // namespace
