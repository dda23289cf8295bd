// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_X11_EXISTING_WINDOW_SINK_H
#define SAVERHOST_X11_EXISTING_WINDOW_SINK_H

#include "core/Size.h"
#include "display/DisplaySink.h"

#include <memory>
#include <optional>

namespace saverhost {

// The run's sink in a window someone else made and owns (0: the root), or
// in a monitor's part of the root.
std::unique_ptr<DisplaySink> MakeExistingWindowSink(unsigned long windowId, std::optional<ScreenArea> area);

}  // namespace saverhost

#endif
