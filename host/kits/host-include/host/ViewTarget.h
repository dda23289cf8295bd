// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_VIEW_TARGET_H
#define KITS_HOST_VIEW_TARGET_H

#include <Bitmap.h>
#include <View.h>

#include <functional>

namespace kits {

// Makes a view without a window draw into an offscreen raster: the view's
// origin is the raster's top-left pixel, and drawing lands in the raster's
// colour space. The raster is not owned and must outlive the view's use of it.
void SetViewTarget(BView* view, BBitmap* raster);
BBitmap* ViewTarget(const BView* view);

// Calls wait once, right before any view next draws into raster, on the
// drawing thread: a host whose display server may still be reading the
// raster waits there, and not through drawing that does not touch it. An
// empty wait takes back one that has not run yet.
void BeforeNextDrawInto(const BBitmap* raster, std::function<void()> wait);

}  // namespace kits

#endif
