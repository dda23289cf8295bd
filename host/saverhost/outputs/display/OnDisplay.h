#ifndef SAVERHOST_ON_DISPLAY_H
#define SAVERHOST_ON_DISPLAY_H

#include "core/ConfigPanel.h"
#include "outputs/display/DisplaySinks.h"

#include <ScreenSaver.h>

#include <string>

namespace saverhost {

// The preview on a display: started on a view of the given size (an
// existing window's own size), drawn at its tick until the window is closed,
// a key is pressed, or SIGINT or SIGTERM arrives; then stopped. A refused
// start ends with a Failure naming addonName.
void ShowPreview(BScreenSaver& saver, const DisplayPlan& plan, Size size,
	const std::string& addonName);

// The panel in a window of its own until the window is closed: mouse and
// keys reach the panel's views as the kits' messages, through the panel's
// window, whose thread delivers them and whatever the controls send; the
// picture follows. True when the window was closed, false when a signal
// ended it.
bool ShowPanel(ConfigPanel& panel, const DisplayPlan& plan);

}  // namespace saverhost

#endif
