// SPDX-License-Identifier: MIT
#ifndef KITS_RASTER_WAITS_H
#define KITS_RASTER_WAITS_H

#include <Bitmap.h>
#include <host/ViewTarget.h>

namespace kits {

// The wait set for raster (BeforeNextDrawIntoRows), if any, taken out so that
// it runs once.
RowsWait TakeWait(const BBitmap* raster);

// The same, only when it was set on the calling thread: the one that draws
// the frames, and may wait for whoever reads them.
RowsWait TakeWaitSetHere(const BBitmap* raster);

}  // namespace kits

#endif
