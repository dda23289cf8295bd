// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_CONFIG_PANEL_H
#define SAVERHOST_CONFIG_PANEL_H

#include <Bitmap.h>
#include <ScreenSaver.h>
#include <View.h>
#include <Window.h>

#include <memory>
#include <string>

namespace saverhost {

// A saver's configuration panel in a window of its own that is never put on
// a display: the window's thread delivers the panel's messages, as on a
// desktop, and the window's raster holds the drawn panel. Drawing is kept
// apart from where the picture goes, so that a shown window can use it too.
class ConfigPanel {
public:
	// Makes the window (width x height) with an empty host view over all of
	// it, hands that view to the saver's StartConfig and starts the window's
	// thread. The saver must outlive the panel.
	ConfigPanel(BScreenSaver* saver, int32 width, int32 height);
	// Closes the window if Close was not called.
	~ConfigPanel();

	ConfigPanel(const ConfigPanel&) = delete;
	ConfigPanel& operator=(const ConfigPanel&) = delete;

	// Moves the control named name to value as a user would: the control
	// takes the value (a slider clamps it to its limits) and sends its own
	// message, which the window's thread delivers to the control's target
	// before this returns. A Failure (bad input) when the panel has no
	// control of that name, its message starting with context (what asked).
	void MoveControl(const std::string& name, int32 value, const std::string& context);

	// Shows page index of the panel's tab view; a Failure (bad input) when
	// the panel has no tab view or no such page, starting with context.
	void ShowPage(int32 index, const std::string& context);

	// Draws the whole window and returns a copy of its pixels (B_RGB32).
	std::unique_ptr<BBitmap> Render();

	// The same into a picture of the window's size, under the window's lock:
	// for a window on the screen, while its thread handles input.
	void RenderInto(BBitmap& picture);

	// Ends the saver's configuration and closes the window, which deletes
	// the host view with the panel and everything in it. Once only.
	void Close();

	BWindow* Window() const { return fWindow; }
	BView* HostView() const { return fHostView; }

private:
	BScreenSaver* fSaver;
	BWindow* fWindow = nullptr;
	BView* fHostView = nullptr;
};

}  // namespace saverhost

#endif
