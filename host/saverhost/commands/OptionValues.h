// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_OPTION_VALUES_H
#define SAVERHOST_OPTION_VALUES_H

#include "core/Size.h"
#include "files/FileSinks.h"
#include "sources/ScreenSource.h"

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace saverhost {

// The command line's words as the typed values the commands work with.
// Each parser ends the command with a Failure (bad input) that names the
// option and what it expected.

// A whole number that fits an int32, nothing before or after it.
bool ParseInt32(const std::string& text, int32* value);

// A whole positive int32, for counts such as --frames.
int32 ParsePositiveCount(const std::string& option, const std::string& text);

// "WxH", each a whole number from 1 to kMaxSide, kMaxPixels in all.
Size ParseSize(const std::string& option, const std::string& text);

// An X window id as xscreensaver and xwininfo write it: decimal or 0x-hex,
// not 0; none when text is none.
std::optional<unsigned long> ParseWindowId(const std::string& text);
unsigned long ParseWindowIdOption(const std::string& option, const std::string& text);

// --color-space NAME: rgb32, rgb16, rgb15, cmap8, rgb24 or gray8.
color_space ParseColorSpace(const std::string& name);

// --screen SOURCE: x11, testcard, a folder of pictures, or a picture file.
ScreenChoice ParseScreen(const std::string& text);

// --monitor N, primary or NAME: which monitor a run covers, by its number,
// as the primary one, or by the name the display system gives it (an
// output's, a RandR monitor's: "HDMI-A-1").
struct MonitorChoice {
	bool primary = false;
	size_t number = 0;
	std::string name;  // when given by name
	std::string text;  // as the command line gave it
};
MonitorChoice ParseMonitor(const std::string& text);

// --duration SECONDS, 1 to a day: how long one picture from a folder shows.
bigtime_t ParseDuration(const std::string& text);

// run's --out: FILE.gif, FILE.mp4, FILE.webm, DIR/ (an existing folder
// counts as DIR/ too), or none.
RunOutput ParseRunOutput(const std::string& text);

// A path an output is to be written at, checked before anything is drawn:
// no name in it longer than its file system takes, and the whole within
// PATH_MAX, or the write would fail only at the end of the run.
void CheckPathFits(const std::string& option, const std::string& path);

// The output with --quality N applied (the encoder's constant rate factor,
// as written): refused for an output that is no video, and when it is no
// whole number in the range of the video's format, which the message gives.
RunOutput WithQuality(RunOutput output, const std::optional<std::string>& quality);

// --delay: microseconds from 0 to ten seconds.
bigtime_t ParseDelay(const std::string& text);

// --set KEY=VALUE, VALUE an int32; a switch (--amplitude 12) is named as the
// user wrote it.
std::pair<std::string, int32> ParseSet(const std::string& text);

}  // namespace saverhost

#endif
