// SPDX-License-Identifier: MIT
#include "RasterWaits.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kits {

namespace {

// Keeps the waits set for rasters in one locked list, each with the thread that set it; setting
// one drops the raster's earlier wait, and taking one removes it for the caller to run outside the
// lock.
struct SetWait {
	const BBitmap* raster;
	RowsWait wait;
	std::thread::id setBy;
};

std::mutex gWaitsLock;
std::vector<SetWait> gWaits;

RowsWait Take(const BBitmap* raster, bool hereOnly)
{
	std::lock_guard<std::mutex> hold(gWaitsLock);
	for (auto it = gWaits.begin(); it != gWaits.end(); ++it) {
		if (it->raster != raster)
			continue;
		// The wait stays in the list for a later TakeWait or for its own thread.
		if (hereOnly && it->setBy != std::this_thread::get_id())
			return {};
		RowsWait wait = std::move(it->wait);
		gWaits.erase(it);
		return wait;
	}
	return {};
}

}  // namespace

RowsWait TakeWait(const BBitmap* raster)
{
	return Take(raster, false);
}

RowsWait TakeWaitSetHere(const BBitmap* raster)
{
	return Take(raster, true);
}

void BeforeNextDrawIntoRows(const BBitmap* raster, RowsWait waitRows)
{
	// Done before the lock below, which TakeWait takes itself and which is not recursive. An empty
	// waitRows therefore just clears.
	TakeWait(raster);
	if (!waitRows)
		return;
	std::lock_guard<std::mutex> hold(gWaitsLock);
	gWaits.push_back({raster, std::move(waitRows), std::this_thread::get_id()});
}

void BeforeNextDrawInto(const BBitmap* raster, std::function<void()> wait)
{
	if (!wait) {
		BeforeNextDrawIntoRows(raster, {});
		return;
	}
	BeforeNextDrawIntoRows(raster, [wait = std::move(wait)](int32) { wait(); });
}

}  // namespace kits
