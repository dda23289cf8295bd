// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_RUN_SESSION_H
#define SAVERHOST_RUN_SESSION_H

#include "frames/FrameLoop.h"
#include "frames/FrameSink.h"
#include "core/RunScreen.h"
#include "core/Size.h"
#include "display/DisplayPlan.h"
#include "display/DisplaySink.h"
#include "files/FileSinks.h"
#include "run/FpsFonts.h"
#include "run/MainScreenScope.h"
#include "sources/ScreenSource.h"

#include <Bitmap.h>
#include <ScreenSaver.h>
#include <View.h>

#include <memory>
#include <optional>
#include <string>

namespace saverhost {

// What a run shows and where, as its options said.
struct RunPlan {
	ScreenChoice screen;                   // where the picture comes from
	bool screenGiven = false;              // --screen: an existing window shows it, not what lies under it
	std::optional<color_space> colorSpace; // none: the display's own for x11, else rgb32
	DisplayPlan display;
	ScreenShape shape;                     // the test card's size, the size a picture fits, the monitor
	std::optional<RunOutput> output;       // a file; none: the run shows on the display
	bool uncover = false;                  // --window-id: the screen under the window, not its content
};

// How the frames are paced and what they show besides the saver's picture.
struct RunPace {
	int32 frames = 0;      // 0: until the user ends the run
	bigtime_t delay = 0;   // --delay: at least this long between frames
	bool drawFps = false;  // the frame rate over the picture
	// Pictures from a folder: the saver starts again on another one after
	// this long; 0: never.
	bigtime_t duration = 0;
};

// One run's picture, the views the saver draws into, and where their frames
// go: it owns them all, and hands the picture (and the memory it lies in)
// over to the main screen and the display as a run needs. A Failure on the
// way leaves nothing behind.
class RunSession {
public:
	// Reads the screen and opens the outputs: an existing window is opened
	// first, since what lies under it is the screen; other displays after the
	// screen is read, since nothing of ours may be on it then.
	explicit RunSession(const RunPlan& plan);
	~RunSession();
	RunSession(const RunSession&) = delete;
	RunSession& operator=(const RunSession&) = delete;

	// The saver started on a view of the size the run shows, drawn until the
	// frame loop ends, stopped; an existing window that changes its size
	// starts it again at the new size, and a run whose pictures come from a
	// folder starts again on another picture after the pace's duration.
	// addonName names it in messages.
	LoopResult Draw(BScreenSaver& saver, const RunPace& pace, FpsFonts& fonts, const std::string& addonName);

	// Writes what the output collected (nothing once a stop came: an old file
	// stays as it was), then closes the outputs.
	void Finish();
	void Close();

private:
	// Who holds the picture between the saver's starts, and whether the main
	// screen shows the view once the saver has its snapshot.
	enum class Holding {
		kMainScreen,  // handed to the main screen for the whole run (files, a window)
		kLetGo,       // handed over, and let go once the saver has its snapshot: the view
		              // is shown from its memory (full screen)
		kHeld,        // kept here, to start again at a new size (an existing window)
		kOnServer,    // kept on the X server, read again at each start (an existing window)
	};
	// One view and its raster, made for one start.
	struct View {
		std::unique_ptr<BBitmap> raster;
		std::unique_ptr<BView> view;
	};

	void Open(const RunPlan& plan);
	void ReadAgain(Size viewSize, bool anotherPicture);
	FrameSink& Sink();
	bool ShowsView() const { return fHolding == Holding::kLetGo || fHolding == Holding::kOnServer; }
	LoopResult DrawOnce(BScreenSaver& saver, const RunPace& pace, FpsFonts& fonts, const std::string& addonName);
	const BBitmap* HandOver(Size viewSize);
	View MakeView(Size viewSize);
	void Start(BScreenSaver& saver, const View& view, const BBitmap* shown, Size viewSize,
		const std::string& addonName);
	LoopResult DrawFrames(BScreenSaver& saver, const View& view, const RunPace& pace, FpsFonts& fonts);

	RunPlan fPlan;
	RunScreen fPicture;
	Size fPictureSize = {0, 0};
	color_space fSpace = B_RGB32;
	std::unique_ptr<KeptScreen> fKept;
	std::unique_ptr<DisplaySink> fDisplay;
	std::unique_ptr<FrameSink> fFile;
	Holding fHolding = Holding::kMainScreen;
	MainScreenScope fScreen;
};

}  // namespace saverhost

#endif
