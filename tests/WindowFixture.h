// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_WINDOW_FIXTURE_H
#define QK_TESTS_WINDOW_FIXTURE_H

// A window with its own running thread, for tests of the view tree, the
// widgets and message delivery; and the user's mouse and keys as the window
// system would post them.

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <View.h>
#include <Window.h>
#include <host/LooperSync.h>
#include <host/Pixels.h>
#include <host/WindowRaster.h>

#include <string>

namespace qktest {

class RunningWindow {
public:
	RunningWindow(int32 width, int32 height)
		: window(new BWindow(BRect(0, 0, width - 1, height - 1), "test", B_TITLED_WINDOW, 0))
	{
		window->Show();
	}
	~RunningWindow() { Close(); }
	RunningWindow(const RunningWindow&) = delete;
	RunningWindow& operator=(const RunningWindow&) = delete;

	// Deletes the window and every view in it.
	void Close()
	{
		if (window == nullptr)
			return;
		window->Lock();
		window->Quit();
		window = nullptr;
	}

	template <typename F>
	void Locked(F&& f)
	{
		window->Lock();
		f();
		window->Unlock();
	}

	void Add(BView* view)
	{
		Locked([&] { window->AddChild(view); });
	}

	// A mouse message at a point in window coordinates.
	void Mouse(uint32 what, BPoint where)
	{
		BMessage message(what);
		message.AddPoint("where", where);
		message.AddInt32("buttons", what == B_MOUSE_UP ? 0 : B_PRIMARY_MOUSE_BUTTON);
		message.AddInt32("modifiers", 0);
		window->PostMessage(&message);
	}

	// Press, drag through the points, release at the last.
	void Drag(BPoint from, BPoint to)
	{
		Mouse(B_MOUSE_DOWN, from);
		Mouse(B_MOUSE_MOVED, BPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
		Mouse(B_MOUSE_MOVED, to);
		Mouse(B_MOUSE_UP, to);
	}

	void Key(char byte, int32 modifiers = 0)
	{
		BMessage message(B_KEY_DOWN);
		message.AddString("bytes", std::string(1, byte).c_str());
		message.AddInt32("key", 0);
		message.AddInt32("modifiers", modifiers);
		window->PostMessage(&message);
	}

	// Until everything posted so far has been delivered.
	void Wait() { kits::WaitForLooper(window); }

	// Draws the window; its raster then holds the picture.
	const BBitmap& Render()
	{
		Locked([&] { kits::RenderWindow(window); });
		return *kits::WindowRaster(window);
	}

	BWindow* window;
};

}  // namespace qktest

#endif
