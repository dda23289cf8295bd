// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_PREVIEW_WINDOW_H
#define SAVERHOST_PREVIEW_WINDOW_H

#include "display/DisplaySink.h"

#include <ScreenSaver.h>

#include <string>

namespace saverhost {

// The preview on a display: started on a view of the sink's size (an
// existing window's own size), drawn at its tick until the run ends as the
// sink says (the window closed, a key) or a stop signal arrives; then
// stopped. A refused start ends with a Failure naming addonName.
void ShowPreview(BScreenSaver& saver, DisplaySink& sink, const std::string& addonName);

}  // namespace saverhost

#endif
