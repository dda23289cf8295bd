// SPDX-License-Identifier: MIT
#include "commands/OptionValues.h"

#include "commands/SettingSwitches.h"
#include "core/ColorSpaceNames.h"
#include "core/Failure.h"
#include "core/Quoting.h"
#include "io/FileNames.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace saverhost {

namespace {

// In microseconds, and small enough for the int32 that ParseDelay reads into.
const bigtime_t kLongestDelay = 10000000;
// A day: a picture to look at longer than that is no screen saver's.
const int32 kLongestDuration = 86400;

}  // namespace

bool ParseInt32(const std::string& text, int32* value)
{
	const char* first = text.data();
	const char* last = first + text.size();
	// from_chars skips no blanks and takes no leading plus, and the test on ptr refuses anything
	// left over. For "12x" the 12 is already stored when false is returned, so callers must look
	// at the result before the value.
	std::from_chars_result result = std::from_chars(first, last, *value);
	return !text.empty() && result.ec == std::errc() && result.ptr == last;
}

int32 ParsePositiveCount(const std::string& option, const std::string& text)
{
	int32 value;
	// value has no initial value; it is compared only once ParseInt32 has succeeded, and
	// FailBadInput does not come back.
	if (!ParseInt32(text, &value) || value < 1)
		FailBadInput(option + " " + QuotedText(text) + ": expected a positive whole number");
	return value;
}

Size ParseSize(const std::string& option, const std::string& text)
{
	// The split is at the first x: "1280x720" gives 1280 and 720, while "1x2x3" leaves "2x3" for
	// the height, which is no number. "1280x" leaves an empty height, refused as well.
	size_t x = text.find_first_of("xX");
	Size size;
	if (x == std::string::npos || !ParseInt32(text.substr(0, x), &size.width)
		|| !ParseInt32(text.substr(x + 1), &size.height))
		FailBadInput(option + " " + QuotedText(text) + ": expected WIDTHxHEIGHT, such as 1280x720");
	// Each side is held to its range first, so the pixel limit below is tested only on positive
	// sides of at most kMaxSide.
	if (size.width < 1 || size.height < 1 || size.width > kMaxSide || size.height > kMaxSide)
		FailBadInput(option + " " + QuotedText(text) + ": width and height must be 1 to " + std::to_string(kMaxSide));
	if (!WithinSizeLimits(size.width, size.height))
		FailBadInput(option + " " + QuotedText(text) + ": too many pixels (" + SizeLimitsText() + ")");
	return size;
}

std::optional<unsigned long> ParseWindowId(const std::string& text)
{
	// strtoul would accept a sign and turn a negative number into a large unsigned one, so a
	// leading sign is refused beforehand.
	if (text.empty() || text[0] == '-' || text[0] == '+')
		return std::nullopt;
	// strtoul reports overflow only through errno and leaves it alone on success, so an older
	// error must be cleared first.
	errno = 0;
	char* end = nullptr;
	// Base 0 lets the prefix decide: "0x1e00004" is 31457284, and a leading 0 alone means octal,
	// so "010" is 8.
	unsigned long value = std::strtoul(text.c_str(), &end, 0);
	// X ids have 32 bits, but unsigned long may be wider, hence the upper bound.
	if (errno != 0 || end == text.c_str() || *end != '\0' || value == 0 || value > 0xffffffffUL)
		return std::nullopt;
	return value;
}

unsigned long ParseWindowIdOption(const std::string& option, const std::string& text)
{
	const std::optional<unsigned long> id = ParseWindowId(text);
	if (!id)
		FailBadInput(option + " " + QuotedText(text) + ": expected an X window id such as 0x1e00004");
	return *id;
}

color_space ParseColorSpace(const std::string& name)
{
	if (std::optional<color_space> space = ColorSpaceNamed(name))
		return *space;
	FailBadInput("--color-space " + QuotedText(name) + ": unknown colour space (rgb32, rgb16, rgb15, cmap8, rgb24 or gray8)");
}

ScreenChoice ParseScreen(const std::string& text)
{
	// The two words win over files of the same name; a file called x11 can still be given as
	// "./x11".
	if (text == "x11")
		return {ScreenChoice::kX11, ""};
	if (text == "testcard")
		return {ScreenChoice::kTestCard, ""};
	// Followed if it is a link; whether it can be read is found out later.
	std::error_code ec;
	// With the error code, a path that is missing or cannot be examined gives false instead of
	// throwing, and so counts as a file.
	if (std::filesystem::is_directory(text, ec))
		return {ScreenChoice::kFolder, text};
	return {ScreenChoice::kFile, text};
}

MonitorChoice ParseMonitor(const std::string& text)
{
	if (text == "primary")
		return {true, 0, "", text};
	int32 number = 0;
	// "-1" parses but is negative, and "99999999999" does not fit; both fall through to the check
	// below, which refuses them by their first character. A monitor name that starts with a digit
	// or a minus therefore cannot be given.
	if (ParseInt32(text, &number) && number >= 0)
		return {false, size_t(number), "", text};
	if (text.empty() || text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))
		FailBadInput("--monitor " + QuotedText(text) + ": expected a monitor's number (0, 1, ...), primary or its name");
	return {false, 0, text, text};
}

bigtime_t ParseDuration(const std::string& text)
{
	int32 seconds = 0;
	if (!ParseInt32(text, &seconds) || seconds < 1 || seconds > kLongestDuration)
		FailBadInput("--duration " + QuotedText(text) + ": expected seconds from 1 to " + std::to_string(kLongestDuration));
	// Widened before multiplying: a full day is 86400000000 microseconds, far beyond an int32.
	return bigtime_t(seconds) * 1000000;
}

RunOutput ParseRunOutput(const std::string& text)
{
	namespace fs = std::filesystem;
	if (text == "none")
		return {RunOutput::kNone, std::string()};
	// A trailing slash settles it without looking at the disk, so the folder need not exist yet.
	// "frames//" becomes "frames", and "/" alone stays as it is.
	if (!text.empty() && text.back() == '/') {
		std::string folder = text;
		while (folder.size() > 1 && folder.back() == '/')
			folder.pop_back();
		return {RunOutput::kFolder, folder};
	}
	std::error_code ec;
	// The length test keeps a bare ".gif", which has no name before its suffix, from counting as a
	// GIF file.
	const bool fileName = (HasSuffix(text, ".gif") && text.size() > 4) || VideoFormatOf(text) != nullptr;
	if (!text.empty() && fs::is_directory(text, ec)) {
		// A name that asks for a file is not taken as a folder of frames.
		if (fileName)
			FailBadInput("--out " + QuotedName(text) + ": is a folder (" + QuotedName(text + "/")
				+ " writes a PNG for each frame into it)");
		return {RunOutput::kFolder, text};
	}
	if (HasSuffix(text, ".gif") && text.size() > 4)
		return {RunOutput::kGif, text};
	// The format's default quality is filled in here; WithQuality replaces it only when --quality
	// is given.
	if (const VideoFormat* video = VideoFormatOf(text))
		return {RunOutput::kVideo, text, video, video->defaultQuality};
	FailBadInput("--out " + QuotedName(text) + ": run writes FILE.gif, FILE.mp4, FILE.webm, DIR/ (one PNG per frame) or none");
}

RunOutput WithQuality(RunOutput output, const std::optional<std::string>& quality)
{
	if (!quality)
		return output;
	const std::string option = "--quality " + QuotedText(*quality);
	if (output.kind != RunOutput::kVideo)
		FailBadInput(option + ": sets a video's quality; --out "
			+ (output.kind == RunOutput::kNone ? "none" : QuotedName(output.path)) + " is no FILE.mp4 or FILE.webm");
	// Set for a video by ParseRunOutput, so it may be followed only after the check of the kind
	// above.
	const VideoFormat& format = *output.video;
	const std::string range = std::string(format.name) + " takes " + std::to_string(format.bestQuality)
		+ " (best) to " + std::to_string(format.worstQuality);
	int32 value = 0;
	if (!ParseInt32(*quality, &value))
		FailBadInput(option + ": expected a whole number; " + range);
	// The best quality is the lower number, so it is the lower bound.
	if (value < format.bestQuality || value > format.worstQuality)
		FailBadInput(option + ": " + range);
	output.quality = value;
	return output;
}

void CheckPathFits(const std::string& option, const std::string& path)
{
	namespace fs = std::filesystem;
	// PATH_MAX counts the closing null byte, hence a path of exactly that length is already too
	// long.
	if (path.size() >= PATH_MAX)
		FailBadInput(option + " " + QuotedName(path) + ": the path is too long (at most " + std::to_string(PATH_MAX - 1)
			+ " bytes)");
	// The nearest folder that is there says how long a name may be.
	std::error_code ec;
	fs::path folder = fs::path(path).parent_path();
	// For "out/new/a.png" with only "out" there, the climb stops at "out". A relative path with no
	// existing folder runs down to empty, which is asked about as "." below; an absolute one stops
	// at the root at the latest.
	while (!folder.empty() && !fs::is_directory(folder, ec))
		folder = folder.parent_path();
	// The answer is -1 when there is no limit or it cannot be told; the names then go unchecked.
	const long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
	for (const fs::path& part : fs::path(path)) {
		const std::string name = part.string();
		if (longest > 0 && name.size() > static_cast<size_t>(longest))
			FailBadInput(option + " " + QuotedName(path) + ": a name in it is too long (" + std::to_string(name.size())
				+ " bytes; at most " + std::to_string(longest) + " here)");
	}
}

bigtime_t ParseDelay(const std::string& text)
{
	int32 value = 0;
	if (!ParseInt32(text, &value) || value < 0 || value > kLongestDelay)
		FailBadInput("--delay " + QuotedText(text) + ": expected microseconds from 0 to " + std::to_string(kLongestDelay));
	return value;
}

std::pair<std::string, int32> ParseSet(const std::string& text)
{
	size_t equals = text.find('=');
	if (equals == std::string::npos || equals == 0)
		FailBadInput("--set " + QuotedText(text) + ": expected KEY=VALUE");
	int32 value = 0;
	const std::string key = text.substr(0, equals);
	// NoteSwitchValue is asked only about text that is no int32, and the value is refused when it
	// returns false too. As the split is at the first equals sign, "a=b=3" has the key "a" and the
	// text "b=3".
	if (!ParseInt32(text.substr(equals + 1), &value) && !NoteSwitchValue(key, text.substr(equals + 1)))
		FailBadInput(SetSpelling(text) + ": the value must be a whole number that fits an int32");
	return {key, value};
}

}  // namespace saverhost
