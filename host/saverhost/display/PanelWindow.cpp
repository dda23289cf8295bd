// SPDX-License-Identifier: MIT
#include "display/PanelWindow.h"

#include "signals/StopSignals.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Window.h>
#include <host/WindowRaster.h>

namespace saverhost {

namespace {

// An input event as the message a window of the kits gets for it; false for
// events that are none of those.
bool ToMessage(const WindowEvent& event, BMessage* message)
{
	switch (event.kind) {
		case WindowEvent::kMouseDown:
		case WindowEvent::kMouseUp:
			if (!event.primary)
				return false;
			message->what = event.kind == WindowEvent::kMouseDown ? B_MOUSE_DOWN : B_MOUSE_UP;
			message->AddPoint("where", BPoint(event.x, event.y));
			message->AddInt32("buttons", event.kind == WindowEvent::kMouseDown ? B_PRIMARY_MOUSE_BUTTON : 0);
			message->AddInt32("clicks", event.clicks);
			return true;
		case WindowEvent::kMouseMoved:
			message->what = B_MOUSE_MOVED;
			message->AddPoint("where", BPoint(event.x, event.y));
			message->AddInt32("buttons", event.primary ? B_PRIMARY_MOUSE_BUTTON : 0);
			return true;
		case WindowEvent::kKeyDown: {
			if (event.keyByte == 0)
				return false;
			const char bytes[2] = {event.keyByte, '\0'};
			message->what = B_KEY_DOWN;
			message->AddString("bytes", bytes);
			message->AddInt32("modifiers", event.shift ? B_SHIFT_KEY : 0);
			return true;
		}
		default:
			return false;
	}
}

}  // namespace

bool ShowPanel(ConfigPanel& panel, OwnWindow& shown)
{
	BWindow* window = panel.Window();
	// What the window's views drew last, copied under the window's lock.
	BBitmap picture(window->Bounds(), B_RGB32);
	auto render = [&]() {
		panel.RenderInto(picture);
		shown.Present(picture);
	};
	shown.Show();
	render();

	bool closed = false;
	while (!closed && !StopRequested()) {
		bool exposed = false;
		shown.PollEvents(
			[&](const WindowEvent& event) {
				BMessage message;
				if (event.kind == WindowEvent::kClosed)
					closed = true;
				else if (event.kind == WindowEvent::kExposed)
					exposed = true;
				else if (ToMessage(event, &message))
					window->PostMessage(&message);
			},
			20);
		window->Lock();
		const bool changed = kits::WindowNeedsUpdate(window);
		window->Unlock();
		if (changed)
			render();
		else if (exposed)
			shown.Present(picture);
	}
	// A display that went away answers nothing more.
	if (!DisplayLost())
		shown.Hide();
	return closed;
}

}  // namespace saverhost
