// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_MAIN_SCREEN_SCOPE_H
#define SAVERHOST_MAIN_SCREEN_SCOPE_H

#include <Bitmap.h>
#include <host/MainScreen.h>
#include <host/ViewTarget.h>

#include <functional>
#include <memory>

namespace saverhost {

// The main screen belongs to one run; it goes when the run ends, however it
// ends.
class MainScreenScope {
public:
	MainScreenScope() = default;
	~MainScreenScope() { kits::ClearMainScreen(); }
	MainScreenScope(const MainScreenScope&) = delete;
	MainScreenScope& operator=(const MainScreenScope&) = delete;

	void Set(std::unique_ptr<BBitmap> pixels) { kits::SetMainScreen(std::move(pixels)); }
};

// Runs a call once, should anything draw into a raster (none: nothing to
// watch) before End or the end of the scope.
class DrawGuard {
public:
	DrawGuard(const BBitmap* raster, std::function<void()> call) : fRaster(raster)
	{
		if (fRaster != nullptr)
			kits::BeforeNextDrawInto(fRaster, std::move(call));
	}
	~DrawGuard() { End(); }
	void End()
	{
		if (fRaster != nullptr)
			kits::BeforeNextDrawInto(fRaster, {});
		fRaster = nullptr;
	}
	DrawGuard(const DrawGuard&) = delete;
	DrawGuard& operator=(const DrawGuard&) = delete;

private:
	const BBitmap* fRaster;
};

}  // namespace saverhost

#endif
