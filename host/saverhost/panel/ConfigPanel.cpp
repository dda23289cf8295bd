// SPDX-License-Identifier: MIT
#include "panel/ConfigPanel.h"

#include "addons/AddonCalls.h"

#include "core/Failure.h"
#include "core/Quoting.h"

#include <Control.h>
#include <TabView.h>
#include <host/LooperSync.h>
#include <host/PanelLook.h>
#include <host/PanelControls.h>
#include <host/ViewTree.h>
#include <host/WindowRaster.h>

#include <algorithm>
#include <cstring>

namespace saverhost {

namespace {

// Holds a window's lock for a scope.
class WindowLock {
public:
	explicit WindowLock(BWindow* window) : fWindow(window) { fWindow->Lock(); }
	~WindowLock() { fWindow->Unlock(); }
	WindowLock(const WindowLock&) = delete;
	WindowLock& operator=(const WindowLock&) = delete;

private:
	BWindow* fWindow;
};

}  // namespace

// The destructor does not run when a constructor throws, so the catch closes the window itself.
// StartConfig runs under the lock and before Show, so the window's thread delivers nothing to a
// panel that is half built.
ConfigPanel::ConfigPanel(BScreenSaver* saver, int32 width, int32 height)
	: fSaver(saver)
{
	// BRect's edges are inclusive: a width of 200 ends at 199.
	BRect frame(0, 0, width - 1, height - 1);
	fWindow = new BWindow(frame, "saverhost config", B_TITLED_WINDOW,
		B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS);
	try {
		WindowLock lock(fWindow);
		fHostView = new BView(fWindow->Bounds(), "config", B_FOLLOW_ALL, B_WILL_DRAW);
		fHostView->SetViewColor(kits::kPanelColor);
		fWindow->AddChild(fHostView);
		CallAddon("StartConfig", [this] { fSaver->StartConfig(fHostView); });
	} catch (...) {
		// The window and whatever views the add-on added go before the add-on.
		fWindow->Lock();
		fWindow->Quit();
		throw;
	}
	fWindow->Show();
}

ConfigPanel::~ConfigPanel()
{
	// On the way out of a failure: what a stop throws then is dropped.
	try {
		Close();
	} catch (...) {
	}
}

void ConfigPanel::MoveControl(const std::string& name, int32 value, const std::string& context)
{
	{
		WindowLock lock(fWindow);
		BControl* found = kits::FindPanelControl(fHostView, name.c_str());
		if (found == nullptr) {
			std::string known;
			for (BControl* control : kits::PanelControls(fHostView))
				known += std::string(known.empty() ? "" : ", ") + QuotedName(control->Name());
			FailBadInput(context + ": the panel has no control named " + DoubleQuoted(name)
				+ (known.empty() ? std::string(" (it has no controls)") : " (its controls: " + known + ")"));
		}
		kits::MovePanelControl(found, value);
	}
	// Comes after the lock is let go, as the window's thread needs it to deliver the message;
	// waiting with it held would not end.
	kits::WaitForLooper(fWindow);
}

void ConfigPanel::ShowPage(int32 index, const std::string& context)
{
	WindowLock lock(fWindow);
	BTabView* tabs = kits::FindDescendant<BTabView>(fHostView);
	if (tabs == nullptr)
		FailBadInput(context + ": the panel has no pages to choose from");
	// Pages count from 0: of three, page 2 is the last.
	if (index < 0 || index >= tabs->CountTabs())
		FailBadInput(context + ": the panel has no page " + std::to_string(index) + " (its pages are 0 to "
			+ std::to_string(tabs->CountTabs() - 1) + ")");
	tabs->Select(index);
}

std::unique_ptr<BBitmap> ConfigPanel::Render()
{
	std::unique_ptr<BBitmap> copy;
	{
		WindowLock lock(fWindow);
		const BBitmap* raster = kits::WindowRaster(fWindow);
		// Sized like the raster, so that RenderInto fills it whole.
		copy = std::make_unique<BBitmap>(raster->Bounds(), raster->ColorSpace());
	}
	RenderInto(*copy);
	return copy;
}

// Bytes are copied raw, so picture must have the raster's width and colour space; taking the
// smaller length only keeps the copy inside both buffers.
void ConfigPanel::RenderInto(BBitmap& picture)
{
	WindowLock lock(fWindow);
	kits::RenderWindow(fWindow);
	const BBitmap* raster = kits::WindowRaster(fWindow);
	std::memcpy(picture.Bits(), raster->Bits(), std::min(picture.BitsLength(), raster->BitsLength()));
}

// The pointers are cleared before StopConfig, so that if it throws, a second Close from the
// destructor returns at once. The lock stays held until Quit, which gives it up with the window; a
// WindowLock would unlock a deleted one.
void ConfigPanel::Close()
{
	if (fWindow == nullptr)
		return;
	fWindow->Lock();
	BWindow* window = fWindow;
	fWindow = nullptr;
	fHostView = nullptr;
	try {
		CallAddon("StopConfig", [this] { fSaver->StopConfig(); });
	} catch (...) {
		window->Quit();
		throw;
	}
	// Delivers what was already posted, then deletes the window and its views.
	window->Quit();
}

}  // namespace saverhost
