// SPDX-License-Identifier: MIT
#include <host/ShownFrame.h>

#include "ShownFrame.h"

#include "RasterWaits.h"

#include <host/BitmapMemory.h>
#include <host/MainScreen.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace kits {

namespace {

// Lets a new bitmap lie directly over the pixels of a raster instead of having its own. A
// ShownFrameOffer puts a raster up on its thread, a read of the main screen marks the offer, and
// the BBitmap constructor then calls TakeShownPixels, which hands over the raster's block if
// everything matches. The pair is recorded until either bitmap is destroyed, so that others can
// find the frame, test an address or take the raster's wait. Offers belong to a thread; the pairs
// are shared under gFramesLock.
struct Offer {
	const BBitmap* raster = nullptr;
	bool screenRead = false;
	bool taken = false;
};

thread_local Offer tOffer;

// Rasters and the frames that lie over them.
std::mutex gFramesLock;
std::vector<std::pair<const BBitmap*, const BBitmap*>> gFrames;
// The size of gFrames, so that lookups and bitmap destructors need no lock while there are no
// frames.
std::atomic<size_t> gFrameCount{0};

}  // namespace

ShownFrameOffer::ShownFrameOffer(const BBitmap* raster)
{
	tOffer = Offer{raster, false, false};
}

ShownFrameOffer::~ShownFrameOffer()
{
	tOffer = Offer{};
}

const BBitmap* ShownFrameOf(const BBitmap* raster)
{
	if (gFrameCount.load(std::memory_order_acquire) == 0)
		return nullptr;
	std::lock_guard<std::mutex> hold(gFramesLock);
	for (const auto& [over, frame] : gFrames) {
		if (over == raster)
			return frame;
	}
	return nullptr;
}

bool TakeShownPixels(const BBitmap* bitmap, BRect bounds, color_space space, size_t rowBytes,
	size_t length, BitmapMemory** memory, void** block)
{
	Offer& offer = tOffer;
	// An offer yields one frame at most, and none before the screen has been read on this thread.
	if (offer.raster == nullptr || offer.taken || !offer.screenRead)
		return false;
	const BBitmap& raster = *offer.raster;
	if (raster.Bits() == nullptr || bounds != raster.Bounds() || space != raster.ColorSpace()
		|| rowBytes != static_cast<size_t>(raster.BytesPerRow()))
		return false;
	// The frame the saver makes from the screen it read, at the screen's
	// size: anything else is drawn into the view in a way of its own.
	const BBitmap* screen = MainScreenPixels();
	if (screen == nullptr || screen->Bounds() != bounds || screen->ColorSpace() != space)
		return false;
	BitmapMemory* source = BitmapAccess::Memory(raster);
	BitmapMemory* shared = source != nullptr ? source->Share() : nullptr;
	if (shared == nullptr)
		return false;
	void* pixels = shared->Allocate(length);
	// Sharing counts only if the memory returns the raster's own address; any other block goes
	// straight back and the bitmap allocates as usual.
	if (pixels != raster.Bits()) {
		shared->Release(pixels);
		return false;
	}
	offer.taken = true;
	{
		// MainScreenPixels has released the screen's lock by now. SetMainScreen may destroy a
		// bitmap, and so take this lock, while holding that one, so the two must not nest the
		// other way round.
		std::lock_guard<std::mutex> hold(gFramesLock);
		gFrames.emplace_back(&raster, bitmap);
		gFrameCount.store(gFrames.size(), std::memory_order_release);
	}
	*memory = shared;
	*block = pixels;
	return true;
}

void ForgetShownFrame(const BBitmap* bitmap)
{
	if (gFrameCount.load(std::memory_order_acquire) == 0)
		return;
	std::lock_guard<std::mutex> hold(gFramesLock);
	// Either side may go first, so a bitmap is looked for both as raster and as frame.
	gFrames.erase(std::remove_if(gFrames.begin(), gFrames.end(),
					  [bitmap](const auto& pair) { return pair.first == bitmap || pair.second == bitmap; }),
		gFrames.end());
	gFrameCount.store(gFrames.size(), std::memory_order_release);
}

bool InShownFrame(const void* address)
{
	if (gFrameCount.load(std::memory_order_acquire) == 0)
		return false;
	const uintptr_t at = reinterpret_cast<uintptr_t>(address);
	std::lock_guard<std::mutex> hold(gFramesLock);
	for (const auto& pair : gFrames) {
		const uintptr_t first = reinterpret_cast<uintptr_t>(pair.second->Bits());
		if (at >= first && at < first + static_cast<size_t>(pair.second->BitsLength()))
			return true;
	}
	return false;
}

RowsWait TakeShownFrameWait(int32* rows)
{
	if (gFrameCount.load(std::memory_order_acquire) == 0)
		return {};
	std::vector<std::pair<const BBitmap*, const BBitmap*>> frames;
	{
		std::lock_guard<std::mutex> hold(gFramesLock);
		// Works on a copy, so the lock on the waits is not taken inside this one.
		frames = gFrames;
	}
	for (const auto& [raster, frame] : frames) {
		if (RowsWait wait = TakeWaitSetHere(raster)) {
			*rows = frame->Bounds().IntegerHeight() + 1;
			return wait;
		}
	}
	return {};
}

void NoteMainScreenRead()
{
	if (tOffer.raster != nullptr)
		tOffer.screenRead = true;
}

}  // namespace kits
