// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_GIF_ANIMATION_H
#define SAVERHOST_GIF_ANIMATION_H

#include <Bitmap.h>
#include <SupportDefs.h>

#include <memory>
#include <string>

namespace saverhost {

// An animated GIF of a run, one AddFrame per Draw, looping forever, that
// plays at the run's real speed. Frames stream to a temporary file next to
// path, which Finish renames into place; a failure or a destroyed,
// unfinished animation leaves no file behind.
//
// GIF delays are whole centiseconds and viewers stretch delays under 2 cs,
// so a frame is kept only once at least 2 cs of run time have passed since
// the last kept one, which then shows for all of that time: the total
// length stays frames x tick. The first frame is always kept.
//
// Colours: B_CMAP8 frames use the system palette as they are; other colour
// spaces share one palette made from the first frame, which the wave only
// rearranges. Each frame after the first stores only the rectangle that
// changed.
class GifAnimation {
public:
	GifAnimation(std::string path, int32 width, int32 height, bigtime_t tickMicros);
	~GifAnimation();

	// The view's pixels after one Draw; every frame has the animation's size.
	// A failure ends the command with a Failure (bad input): "PATH: reason";
	// every later call fails the same way, and no file is left.
	void AddFrame(const BBitmap& frame);
	void Finish();

private:
	GifAnimation(const GifAnimation&) = delete;
	GifAnimation& operator=(const GifAnimation&) = delete;

	struct Writer;
	std::unique_ptr<Writer> fWriter;
};

}  // namespace saverhost

#endif
