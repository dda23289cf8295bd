// SPDX-License-Identifier: MIT
#ifndef KITS_HOST_PANEL_CONTROLS_H
#define KITS_HOST_PANEL_CONTROLS_H

#include <Control.h>
#include <View.h>

#include <cstring>
#include <vector>

#include <host/ViewTree.h>

namespace kits {

// How a host drives a saver's panel as a user would, whichever host it is
// (saverhost's config command, the page): the panel's controls in the order
// a user tabs through them, one found by its name, and a control moved.

inline std::vector<BControl*> PanelControls(BView* panel)
{
	std::vector<BControl*> controls;
	CollectDescendants(panel, &controls);
	return controls;
}

// The first control of that name below the panel; NULL when none is.
inline BControl* FindPanelControl(BView* panel, const char* name)
{
	for (BControl* control : PanelControls(panel)) {
		if (control->Name() != NULL && std::strcmp(control->Name(), name) == 0)
			return control;
	}
	return NULL;
}

// What a control does when the user lets go of it at a new value: it takes
// the value (a slider clamps it to its limits) and sends its own message;
// the value it took. Under the window's lock.
inline int32 MovePanelControl(BControl* control, int32 value)
{
	control->SetValue(value);
	control->Invoke();
	return control->Value();
}

}  // namespace kits

#endif
