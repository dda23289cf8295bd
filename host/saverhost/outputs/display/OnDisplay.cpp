// Before Xlib, whose Status macro would clash with Failure::Status.
#include "core/Failure.h"

#include "outputs/display/OnDisplay.h"

#include "core/FrameLoop.h"
#include "core/PreviewDraw.h"
#include "core/StopSignals.h"
#include "x11/DisplayConnection.h"
#include "outputs/display/DisplaySinks.h"
#include "sdl/SdlWindow.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <View.h>
#include <Window.h>
#include <host/ViewTarget.h>
#include <host/WindowRaster.h>

#include <memory>

namespace saverhost {

namespace {

// The byte the kits' views expect for a key that is not text; 0 for none.
char KeyByte(SDL_Keycode key)
{
	switch (key) {
		case SDLK_LEFT: return B_LEFT_ARROW;
		case SDLK_RIGHT: return B_RIGHT_ARROW;
		case SDLK_UP: return B_UP_ARROW;
		case SDLK_DOWN: return B_DOWN_ARROW;
		case SDLK_HOME: return B_HOME;
		case SDLK_END: return B_END;
		case SDLK_PAGEUP: return B_PAGE_UP;
		case SDLK_PAGEDOWN: return B_PAGE_DOWN;
		case SDLK_TAB: return B_TAB;
		case SDLK_RETURN:
		case SDLK_KP_ENTER: return B_ENTER;
		case SDLK_SPACE: return B_SPACE;
		case SDLK_ESCAPE: return B_ESCAPE;
		// Letters, digits and other keys outside this list give 0, which ToMessage takes as no
		// message at all.
		default: return 0;
	}
}

// An SDL input event as the message a window of the kits gets for it; false
// for events that are none of those.
bool ToMessage(const SDL_Event& event, BMessage* message)
{
	switch (event.type) {
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP:
			// Only the left button reaches the panel; the press and the release of any other are
			// both dropped, so no half of a click gets through.
			if (event.button.button != SDL_BUTTON_LEFT)
				return false;
			message->what = event.type == SDL_MOUSEBUTTONDOWN ? B_MOUSE_DOWN : B_MOUSE_UP;
			message->AddPoint("where", BPoint(event.button.x, event.button.y));
			// The buttons still held after the event, hence none on release.
			message->AddInt32("buttons", event.type == SDL_MOUSEBUTTONDOWN ? B_PRIMARY_MOUSE_BUTTON : 0);
			message->AddInt32("clicks", event.button.clicks);
			return true;
		case SDL_MOUSEMOTION:
			message->what = B_MOUSE_MOVED;
			message->AddPoint("where", BPoint(event.motion.x, event.motion.y));
			message->AddInt32("buttons", (event.motion.state & SDL_BUTTON_LMASK) ? B_PRIMARY_MOUSE_BUTTON : 0);
			return true;
		case SDL_KEYDOWN: {
			char byte = KeyByte(event.key.keysym.sym);
			if (byte == 0)
				return false;
			// AddString takes a C string, so the single byte needs its terminator.
			const char bytes[2] = {byte, '\0'};
			message->what = B_KEY_DOWN;
			message->AddString("bytes", bytes);
			message->AddInt32("modifiers", (event.key.keysym.mod & KMOD_SHIFT) ? B_SHIFT_KEY : 0);
			return true;
		}
		default:
			return false;
	}
}

}  // namespace

void ShowPreview(BScreenSaver& saver, const DisplayPlan& plan, Size size,
	const std::string& addonName)
{
	std::unique_ptr<DisplaySink> sink = MakeDisplaySink(plan.target, size);
	// An existing window brings its own size, so the view and raster follow the sink and not the
	// size passed in.
	PreviewView preview(sink->ViewSize());
	BBitmap& raster = preview.raster;
	BView* view = preview.view.get();
	StartPreview(saver, *view, addonName);
	std::string error;
	LoopResult result;
	// When Begin fails, the && skips RunFrames, and finished is false with the reason left in
	// error. StopSaver below runs in either case, since the saver has been started by then.
	bool finished = sink->Begin(raster, saver.TickSize(), &error)
		&& RunFrames(saver, *view, raster, *sink, 0, "saverhost preview", &result, &error);
	saver.StopSaver();
	if (finished && !StopRequested())
		finished = sink->Finish(&error);
	// The sink may still point at the last raster it was given. preview is declared after the sink
	// and would be destroyed before it, so the sink is let go here while the raster still exists.
	// This also comes before the failure calls below.
	sink.reset();
	if (DisplayLost())
		FailDisplayLost();
	// A run cut short by a signal is an ordinary end, so an unfinished run counts as a failure
	// only when no signal came.
	if (!finished && StopSignal() == 0)
		FailBadInput(error);
}

bool ShowPanel(ConfigPanel& panel, const DisplayPlan& plan)
{
	BWindow* window = panel.Window();
	const BRect bounds = window->Bounds();
	SdlWindow::Placement placement;
	placement.title = plan.target.title;
	// A BRect includes its last row and column: bounds from 0 to 299 are 300 pixels wide.
	placement.size = {bounds.IntegerWidth() + 1, bounds.IntegerHeight() + 1};
	placement.fullScreen = plan.target.kind == DisplayTarget::kFullScreen;
	SdlWindow shown(placement);

	// What the window's views drew last, copied under the window's lock.
	BBitmap picture(bounds, B_RGB32);
	// Renders the panel anew and shows it; picture keeps the result, so that an exposed window can
	// be filled again without asking the views.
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
			[&](const SDL_Event& event) {
				// A new message for each event, so that fields added for one never turn up in the
				// next.
				BMessage message;
				if (event.type == SDL_QUIT
					|| (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
					closed = true;
				else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
					exposed = true;
				else if (ToMessage(event, &message))
					window->PostMessage(&message);
			},
			20);
		// Posted messages are handled in the window's own thread, so the views may change at any
		// time, and a change caused by an event of this round may be seen only in a later one. The
		// lock keeps that thread out during the check. It is released before render.
		window->Lock();
		const bool changed = kits::WindowNeedsUpdate(window);
		window->Unlock();
		// render already presents the picture, so an exposure needs a step of its own only when
		// nothing changed.
		if (changed)
			render();
		else if (exposed)
			shown.Present(picture);
	}
	if (DisplayLost())
		FailDisplayLost();
	shown.Hide();
	return closed;
}

}  // namespace saverhost
