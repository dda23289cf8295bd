// SPDX-License-Identifier: MIT
#include "xscreensaver/ImageChoices.h"

#include "core/Quoting.h"
#include "core/TextLines.h"
#include "io/FileKind.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace saverhost {

namespace {

// Far above any ~/.xscreensaver (its list of hacks is some 20 KB).
const off_t kMaxPreferencesBytes = 1 << 20;

// Once a non-blank is found, the search from the end must find one too, so the length is at least
// 1: "  a b " has start 2 and last 4, giving the 3 characters "a b".
std::string Trim(const std::string& text)
{
	const char* blanks = " \t\r\n";
	const size_t start = text.find_first_not_of(blanks);
	if (start == std::string::npos)
		return std::string();
	return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

// Case and blanks around the word do not matter: " On " counts as yes.
bool IsYes(const std::string& value)
{
	std::string lower = Trim(value);
	std::transform(lower.begin(), lower.end(), lower.begin(),
		[](unsigned char c) { return static_cast<char>(std::tolower(c)); });
	return lower == "true" || lower == "yes" || lower == "on" || lower == "1";
}

}  // namespace

// Pieces ending in a backslash gather in line until one without it completes the entry, so a
// comment carried on over several lines is skipped as a whole.
std::map<std::string, std::string> ParsePreferences(const std::string& text)
{
	std::map<std::string, std::string> values;
	std::string line;
	for (std::string_view view : SplitLines(text)) {
		std::string piece(view);
		// The carriage return goes first, or it would hide a backslash before it in a file with
		// CRLF line ends.
		if (!piece.empty() && piece.back() == '\r')
			piece.pop_back();
		if (!piece.empty() && piece.back() == '\\') {
			piece.pop_back();
			line += piece;
			continue;
		}
		line += piece;
		const std::string whole = Trim(line);
		// Emptied before the checks below, so that a skipped line does not run into the next one.
		line.clear();
		if (whole.empty() || whole[0] == '#' || whole[0] == '!')
			continue;
		// Only the first colon splits, so a value may hold colons of its own, as an address does.
		const size_t colon = whole.find(':');
		if (colon == std::string::npos)
			continue;
		// emplace leaves an existing entry alone, which is what makes the first line for a name
		// count.
		values.emplace(Trim(whole.substr(0, colon)), Trim(whole.substr(colon + 1)));
	}
	return values;
}

ImageChoices ResolveImageChoices(const std::map<std::string, std::string>& preferences,
	const std::function<std::optional<std::string>(const std::string& name)>& resource,
	const std::string& home)
{
	auto value = [&](const std::string& name) -> std::optional<std::string> {
		// A name present with an empty value still counts as found: it hides the resource of that
		// name.
		auto found = preferences.find(name);
		if (found != preferences.end())
			return found->second;
		return resource ? resource(name) : std::nullopt;
	};
	ImageChoices choices;
	choices.grabDesktop = IsYes(value("grabDesktopImages").value_or("False"));
	choices.randomImages = IsYes(value("chooseRandomImages").value_or("False"));
	std::string folder = Trim(value("imageDirectory").value_or(""));
	// With home "/home/u", "~/Pictures" becomes "/home/u/Pictures" and "~" becomes "/home/u".
	// "~name/Pictures" stays as written, as does everything when home is empty.
	if (!home.empty() && (folder == "~" || folder.rfind("~/", 0) == 0))
		folder = home + folder.substr(1);
	choices.imageDirectory = folder;
	return choices;
}

std::map<std::string, std::string> ReadUserPreferences(const std::string& home)
{
	if (home.empty())
		return {};
	const std::string path = home + "/.xscreensaver";
	// O_NONBLOCK keeps the open from waiting for a writer on a FIFO. The kind and size are then
	// checked on the open descriptor, so they belong to the very file that is read.
	const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
	if (fd < 0) {
		if (errno != ENOENT)
			Warn(QuotedName(path) + ": cannot open: " + std::strerror(errno) + "; xscreensaver's other settings are used");
		return {};
	}
	std::string text;
	struct stat info;
	std::string problem;
	if (fstat(fd, &info) != 0)
		problem = std::string("cannot read: ") + std::strerror(errno);
	else if (!S_ISREG(info.st_mode))
		problem = std::string("is ") + FileKind(info.st_mode) + ", not a regular file";
	else if (info.st_size > kMaxPreferencesBytes)
		problem = "too large for a preferences file";
	else {
		// One byte over the limit, so that a file that grew after fstat is noticed: exactly
		// 1048576 bytes are accepted, while a full buffer of 1048577 means too large.
		std::vector<char> buffer(size_t(kMaxPreferencesBytes) + 1);
		size_t have = 0;
		for (;;) {
			const ssize_t got = read(fd, buffer.data() + have, buffer.size() - have);
			if (got < 0 && errno == EINTR)
				continue;
			if (got < 0) {
				problem = std::string("cannot read: ") + std::strerror(errno);
				break;
			}
			if (got == 0)
				break;
			have += size_t(got);
			if (have == buffer.size()) {
				problem = "too large for a preferences file";
				break;
			}
		}
		text.assign(buffer.data(), have);
	}
	close(fd);
	if (!problem.empty()) {
		Warn(QuotedName(path) + ": " + problem + "; xscreensaver's other settings are used");
		return {};
	}
	return ParsePreferences(text);
}

std::string HomeFolder()
{
	const char* home = std::getenv("HOME");
	if (home != nullptr && home[0] != '\0')
		return home;
	// Reached only when HOME is unset or empty. The entry is getpwuid's own storage, so the folder
	// is copied into the returned string.
	const passwd* user = getpwuid(getuid());
	return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

ImageChoices ReadImageChoices(const ResourceLookup& resources)
{
	const std::string home = HomeFolder();
	return ResolveImageChoices(ReadUserPreferences(home), resources ? resources : ResourceLookup(
		[](const std::string&) { return std::optional<std::string>(); }), home);
}

unsigned RandomPercent()
{
	// Seeded once per process, at the first call; later calls go on with the same sequence.
	static std::mt19937 generator{std::random_device{}()};
	return std::uniform_int_distribution<unsigned>(0, 99)(generator);
}

std::optional<ScreenChoice> HackScreen(const ImageChoices& choices, const std::function<unsigned()>& percent)
{
	const std::string& folder = choices.imageDirectory;
	// Random pictures without a folder count as not allowed, and percent() is then not called.
	// With both allowed, a draw of 9 gives the desktop and 10 the folder.
	const bool pictures = choices.randomImages && !folder.empty();
	// xscreensaver's image loader draws a number under a hundred: below ten
	// the desktop, else a picture from the folder, where both may be shown.
	if (choices.grabDesktop && (!pictures || percent() < kDesktopPercent))
		return std::nullopt;
	if (!pictures)
		return ScreenChoice{ScreenChoice::kTestCard, "", false};
	// Looked at only after the draw, so the warning appears just when the folder would have been
	// shown.
	if (folder.find("://") != std::string::npos) {
		Warn("imageDirectory " + QuotedName(folder) + ": a feed's address, which saverhost does not fetch; "
			"showing the test card instead");
		return ScreenChoice{ScreenChoice::kTestCard, "", false};
	}
	return ScreenChoice{ScreenChoice::kFolder, folder, true};
}

}  // namespace saverhost
