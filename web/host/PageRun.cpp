// SPDX-License-Identifier: MIT
#include "PageRun.h"

#include "BuiltInAddOn.h"
#include <shared/Rgba.h>
#include <shared/ShareableRaster.h>

#include <Slider.h>
#include <TabView.h>
#include <TextView.h>
#include <host/LooperSync.h>
#include <host/MainScreen.h>
#include <host/PanelLook.h>
#include <host/Pixels.h>
#include <host/PanelControls.h>
#include <host/ShownFrame.h>
#include <host/ViewTarget.h>
#include <host/ViewTree.h>
#include <host/WindowRaster.h>

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace web {

// Builds the run in the order its parts depend on each other: screen, image, saver, raster and
// view, then panel. Each part is stored in the run as soon as it exists, so an early return lets
// the destructor undo just what was done. On failure the result is null and *error says which step
// failed.
std::unique_ptr<PageRun> PageRun::Start(std::unique_ptr<BBitmap> screen, Order order,
	BMessage* settings, std::string* error)
{
	if (screen == nullptr || screen->InitCheck() != B_OK) {
		*error = "no screen to start on";
		return nullptr;
	}
	if (!RegisterBuiltInAddOn()) {
		*error = "cannot put the add-on in place";
		return nullptr;
	}
	std::unique_ptr<PageRun> run(new PageRun());
	const BRect bounds = screen->Bounds();
	run->fWidth = kits::WidthOf(*screen);
	run->fHeight = kits::HeightOf(*screen);
	const color_space space = screen->ColorSpace();
	// The canvas's byte order is kept only for an rgb32 screen; with another colour space the run
	// falls back to the kits' order and Rgba() converts.
	run->fOrder = space == B_RGB32 ? order : Order::kKits;
	// The screen is handed over here, so its bounds, size and colour space had to be read above.
	kits::SetMainScreen(std::move(screen));

	run->fImage = load_add_on(kAddOnPath);
	void* factory = NULL;
	if (run->fImage <= 0
		|| get_image_symbol(run->fImage, "instantiate_screen_saver", B_SYMBOL_TYPE_TEXT, &factory)
			!= B_OK) {
		*error = "cannot load the add-on";
		return nullptr;
	}
	run->fSaver = reinterpret_cast<BScreenSaver* (*)(BMessage*, image_id)>(factory)(settings,
		run->fImage);
	if (run->fSaver == nullptr) {
		*error = "the add-on made no saver";
		return nullptr;
	}

	run->fRaster = shared::MakeShareableRaster(bounds, space);
	if (run->fRaster == nullptr) {
		*error = "no memory for the view";
		return nullptr;
	}
	// Opaque black until the first frame, as the kits' order shows it.
	if (run->fOrder == Order::kCanvas)
		shared::ToCanvasOrder(run->fRaster.get());
	run->fView = std::make_unique<BView>(bounds, "page", B_FOLLOW_ALL, B_WILL_DRAW);
	kits::SetViewTarget(run->fView.get(), run->fRaster.get());
	// Whatever a failed start allocated is released by the stop.
	run->fStarted = true;
	if (!run->StartSaver()) {
		*error = "the add-on refused to start (StartSaver returned an error)";
		return nullptr;
	}

	// The panel on the page's thread: its messages wait for DrawNext.
	kits::RunLoopersOnCallerThread(true);
	// A BRect includes its last column and row, hence the minus one: a width of 400 would run from
	// 0 to 399.
	const BRect panelFrame(0, 0, kits::kConfigPanelWidth - 1, kits::kConfigPanelHeight - 1);
	run->fPanel = new BWindow(panelFrame, "config",
		B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS);
	run->fPanel->Lock();
	run->fPanelView = new BView(run->fPanel->Bounds(), "config", B_FOLLOW_ALL, B_WILL_DRAW);
	run->fPanelView->SetViewColor(kits::kPanelColor);
	run->fPanel->AddChild(run->fPanelView);
	run->fSaver->StartConfig(run->fPanelView);
	run->fPanel->Unlock();
	run->fPanel->Show();
	kits::DeliverLooperMessages();
	return run;
}

// Also ends a half-built run: the panel comes last in Start, so a panel implies a saver, while the
// saver and the image may each be absent.
PageRun::~PageRun()
{
	if (fPanel != nullptr) {
		fPanel->Lock();
		fSaver->StopConfig();
		// Quit destroys the window together with its views and needs the lock held, so no Unlock
		// follows and fPanelView is not deleted separately.
		fPanel->Quit();
	}
	if (fStarted)
		fSaver->StopSaver();
	// The view goes before the saver and the saver before its image, as in
	// saverhost.
	fView.reset();
	delete fSaver;
	if (fImage > 0)
		unload_add_on(fImage);
	// The main screen is not tied to one run, so an old run must be destroyed before the next one
	// starts, as qk_start does; otherwise this would clear the new run's screen.
	kits::ClearMainScreen();
}

// Shared by Start and Restart. The offer of the raster lasts only for this call, so the saver has
// to take it up while starting.
bool PageRun::StartSaver()
{
	// The saver's frame of an rgb32 run may be the view's raster itself.
	std::optional<kits::ShownFrameOffer> offer;
	if (fRaster->ColorSpace() == B_RGB32)
		offer.emplace(fRaster.get());
	return fSaver->StartSaver(fView.get(), false) == B_OK;
}

bool PageRun::DrawsIntoView() const
{
	return kits::ShownFrameOf(fRaster.get()) != nullptr;
}

int32 PageRun::DrawNext()
{
	// Slider moves are delivered before drawing, so that this frame already shows them.
	kits::DeliverLooperMessages();
	const int32 frame = fFrame++;
	fSaver->Draw(fView.get(), frame);
	return frame;
}

const uint8* PageRun::Rgba()
{
	// Rows of rgb32 pixels have no padding.
	if (fOrder == Order::kCanvas)
		return Frame();
	// fFrame counts the frames drawn, so a second call between two draws reuses the converted
	// bytes.
	if (fRgbaFrame != fFrame) {
		shared::ToRgba(*fRaster, &fRgba);
		fRgbaFrame = fFrame;
	}
	return fRgba.empty() ? nullptr : fRgba.data();
}

bool PageRun::Restart()
{
	// The slider messages reach the saver's settings first.
	kits::DeliverLooperMessages();
	fSaver->StopSaver();
	fFrame = 0;
	// Without this, bytes converted after three frames would pass for current once three frames
	// had been drawn after the restart.
	fRgbaFrame = -1;
	// A failed start is stopped too, by the destructor.
	return StartSaver();
}

double PageRun::TimeDraws(int32 blocks, int32 perBlock)
{
	std::vector<double> perDraw;
	for (int32 block = 0; block < blocks; block++) {
		const double start = emscripten_get_now();
		for (int32 i = 0; i < perBlock; i++)
			fSaver->Draw(fView.get(), fFrame++);
		// Each block gives one average, so perBlock must be at least 1; qk_time checks that.
		perDraw.push_back((emscripten_get_now() - start) / perBlock);
	}
	if (perDraw.empty())
		return 0;
	std::sort(perDraw.begin(), perDraw.end());
	// With 5 blocks this is the middle one, index 2; with 4 it is the upper of the two middle
	// ones, also index 2.
	return perDraw[perDraw.size() / 2];
}

std::vector<PageRun::Control> PageRun::Controls()
{
	std::vector<Control> controls;
	fPanel->Lock();
	std::vector<BSlider*> sliders;
	kits::CollectDescendants(fPanelView, &sliders);
	for (BSlider* slider : sliders) {
		Control control;
		control.name = slider->Name() ? slider->Name() : "";
		control.label = slider->Label() ? slider->Label() : "";
		slider->GetLimits(&control.minimum, &control.maximum);
		control.value = slider->Value();
		controls.push_back(control);
	}
	fPanel->Unlock();
	return controls;
}

// *taken is written only when the control is found. The saver may learn of the move only when
// messages are next delivered, by DrawNext, Restart or SaveState.
bool PageRun::MoveControl(const std::string& name, int32 value, int32* taken)
{
	fPanel->Lock();
	BControl* control = kits::FindPanelControl(fPanelView, name.c_str());
	if (control != nullptr)
		*taken = kits::MovePanelControl(control, value);
	fPanel->Unlock();
	return control != nullptr;
}

bool PageRun::SaveState(BMessage* into) const
{
	// What the sliders sent last is in the settings only once delivered.
	kits::DeliverLooperMessages();
	return fSaver->SaveState(into) == B_OK;
}

std::vector<uint8> PageRun::RenderCredits(int32* width, int32* height)
{
	std::vector<uint8> window;
	fPanel->Lock();
	BTabView* tabs = kits::FindDescendant<BTabView>(fPanelView);
	if (tabs != nullptr) {
		// The first tab is selected just for the rendering, then the user's own choice is put
		// back.
		const int32 shown = tabs->Selection();
		tabs->Select(0);
		kits::RenderWindow(fPanel);
		tabs->Select(shown);
	} else {
		kits::RenderWindow(fPanel);
	}
	const BBitmap* raster = kits::WindowRaster(fPanel);
	// The pixels are copied under the lock, so the cropping below can run after it is released.
	shared::ToRgba(*raster, &window);
	const int32 windowWidth = kits::WidthOf(*raster), windowHeight = kits::HeightOf(*raster);
	// The page alone: its tabs drawn in a picture would look like controls.
	int32 left = 0, top = 0, right = windowWidth - 1, bottom = windowHeight - 1;
	if (tabs != nullptr && tabs->ContainerView() != nullptr) {
		BView* page = tabs->ContainerView();
		const BPoint corner = page->ConvertToWindow(page->Bounds().LeftTop());
		const BRect bounds = page->Bounds();
		left = std::max<int32>(0, static_cast<int32>(corner.x));
		top = std::max<int32>(0, static_cast<int32>(corner.y));
		// IntegerWidth is one less than the number of columns, so right is the last column
		// included: a page 100 wide at left 10 ends at 109.
		right = std::min<int32>(windowWidth - 1, left + bounds.IntegerWidth());
		bottom = std::min<int32>(windowHeight - 1, top + bounds.IntegerHeight());
	}
	fPanel->Unlock();
	std::vector<uint8> rgba;
	if (left > right || top > bottom) {
		*width = *height = 0;
		return rgba;
	}
	*width = right - left + 1;
	*height = bottom - top + 1;
	rgba.reserve(static_cast<size_t>(*width) * *height * 4);
	for (int32 y = top; y <= bottom; y++) {
		// Four bytes a pixel: in a window 400 wide, row 2 from column 10 starts at byte (800 + 10)
		// * 4 = 3240.
		const uint8* row = window.data() + (static_cast<size_t>(y) * windowWidth + left) * 4;
		rgba.insert(rgba.end(), row, row + static_cast<size_t>(*width) * 4);
	}
	return rgba;
}

std::string PageRun::CreditsText()
{
	std::string text;
	fPanel->Lock();
	// The cast gives null both when no view has that name and when it is not a text view; the text
	// is then empty.
	if (BTextView* credits = dynamic_cast<BTextView*>(fPanel->FindView("credits")))
		text = credits->Text() != nullptr ? credits->Text() : "";
	fPanel->Unlock();
	return text;
}

}  // namespace web
