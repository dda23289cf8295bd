// SPDX-License-Identifier: MIT
#include "display/OwnWindowSink.h"

#include "core/Failure.h"
#include "display/TickWait.h"

namespace saverhost {

namespace {

// How long an unseen window's wait for its events lasts before it looks
// again whether it is seen (and at the stop signals).
const int kUnseenWaitMs = 100;

}  // namespace

OwnWindowSink::OwnWindowSink(std::unique_ptr<OwnWindow> window, Size size)
	:
	fSize(size),
	fWindow(std::move(window)),
	fEnding(fWindow->FullScreen() ? RunEnding::kScreenSaver : RunEnding::kWindow)
{
}

std::unique_ptr<BBitmap> OwnWindowSink::MakeRaster(BRect bounds, color_space space)
{
	std::unique_ptr<BBitmap> raster;
	if (bounds.IntegerWidth() + 1 == fSize.width && bounds.IntegerHeight() + 1 == fSize.height)
		raster = fWindow->MakeSharedPicture(space);
	return raster ? std::move(raster) : DisplaySink::MakeRaster(bounds, space);
}

void OwnWindowSink::Begin(const BBitmap&, bigtime_t)
{
	// A run that starts again (a new picture) starts with a new raster.
	fLast = nullptr;
	if (fEnding.Ended())
		return;
	fWindow->Show();
	if (fWindow->FullScreen()) {
		if (std::optional<ScreenPoint> pointer = fWindow->PointerOnScreen())
			fEnding.PointerAt(pointer->x, pointer->y);
	}
}

void OwnWindowSink::Put(const BBitmap& raster, int32 frame)
{
	fLast = &raster;
	if (!fWindow->Present(raster)) {
		// Destroyed by another program: the window was closed.
		Pump();
		if (fEnding.Ended())
			return;
		FailBadInput("the window is gone");
	}
	NoteFirstFrame(frame);
}

void OwnWindowSink::Finish()
{
	fLast = nullptr;
	fWindow->Hide();
}

bool OwnWindowSink::EndRequested()
{
	Pump();
	return fEnding.Ended();
}

void OwnWindowSink::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
	// The frame's one look at the events is EndRequested's, before Draw;
	// meanwhile only an event wakes the wait.
	WaitWithEvents(
		deadline, fEnding, [this](auto until) { return fWindow->WaitForEvent(until); }, [this]() { Pump(); });
	// While nobody can see the window no frame is drawn: the run waits for
	// the window's events, and goes on from the same frame once it is seen.
	while (!fEnding.Ended() && !StopRequested() && fWindow->Unseen()) {
		if (fWindow->WaitForEvent(std::chrono::steady_clock::now() + std::chrono::milliseconds(kUnseenWaitMs)))
			Pump();
	}
}

void OwnWindowSink::Pump()
{
	bool exposed = false;
	fWindow->PollEvents([&](const WindowEvent& event) {
		switch (event.kind) {
			case WindowEvent::kClosed:
				fEnding.WindowClosed();
				break;
			case WindowEvent::kKeyDown:
				fEnding.Key();
				break;
			case WindowEvent::kKeyUp:
				fEnding.KeyReleased();
				break;
			case WindowEvent::kMouseDown:
				fEnding.Click();
				break;
			case WindowEvent::kMouseMoved:
				fEnding.PointerAt(event.screenX, event.screenY);
				break;
			case WindowEvent::kExposed:
				exposed = true;
				break;
			case WindowEvent::kMouseUp:
				break;
		}
	});
	// With a long tick the last frame must come back by itself.
	if (exposed && fLast != nullptr && !fEnding.Ended())
		fWindow->Present(*fLast);
}

}  // namespace saverhost
