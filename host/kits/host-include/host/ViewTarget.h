#ifndef KITS_HOST_VIEW_TARGET_H
#define KITS_HOST_VIEW_TARGET_H

#include <Bitmap.h>
#include <View.h>

namespace kits {

// Makes a view without a window draw into an offscreen raster: the view's
// origin is the raster's top-left pixel, and drawing lands in the raster's
// colour space. The raster is not owned and must outlive the view's use of it.
void SetViewTarget(BView* view, BBitmap* raster);
BBitmap* ViewTarget(const BView* view);

}  // namespace kits

#endif
