// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_XVFB_DISPLAY_H
#define QK_TESTS_XVFB_DISPLAY_H

// A display of its own for a test: an Xvfb server on a free display number,
// stopped when the test ends; programs run beside the test on it; pictures
// put on it and read back from it as raw X pixel values.

#include "SaverhostProcess.h"
#include "TestRules.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qktest {

using namespace std::chrono_literals;

// Whether a program can be found in PATH.
inline bool HaveProgram(const std::string& name)
{
	const char* path = std::getenv("PATH");
	std::string folders = path != NULL ? path : "/usr/bin:/bin";
	size_t start = 0;
	while (start <= folders.size()) {
		size_t end = folders.find(':', start);
		if (end == std::string::npos)
			end = folders.size();
		std::string candidate = folders.substr(start, end - start) + "/" + name;
		if (access(candidate.c_str(), X_OK) == 0)
			return true;
		start = end + 1;
	}
	return false;
}

// Runs a program to its end (a tool such as xdotool); its exit status, or
// -1 when it failed or took longer than the timeout.
inline int RunTool(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
	std::chrono::milliseconds timeout = 20s)
{
	BackgroundProcess tool(argv, env, "/dev/null", "/dev/null");
	std::optional<int> status = tool.WaitExit(timeout);
	return status ? *status : -1;
}

// Display numbers for this process's servers: a block of its own, chosen
// by its process id, taken in turn. Xvfb left to pick the lowest free number
// would take again, within milliseconds, the number of a server another test
// has just killed (a dead server's lock file counts as free), and a program
// still starting against the dead server would then open its windows on
// the other test's.
inline int NextDisplayNumber()
{
	static int next = 0;
	const int kBlock = 16, kBlocks = 3600;
	return 1000 + (static_cast<int>(getpid()) % kBlocks) * kBlock + next++ % kBlock;
}

// An Xvfb server for one test: -noreset, its own display number (from
// NextDisplayNumber, the next one tried where it is taken, unless extra names
// one as ":N"; the server tells it through -displayfd once it takes
// clients), one screen. Only a test of a Display suite starts one.
class XvfbServer {
public:
	XvfbServer(int width, int height, int depth, std::vector<std::string> extra = {})
	{
		ExpectDisplaySuite("an X server");
		if (!HaveProgram("Xvfb")) {
			fError = "Xvfb is not installed (bash scripts/setup tests)";
			fMissing = true;
			return;
		}
		const bool named = std::any_of(extra.begin(), extra.end(),
			[](const std::string& arg) { return arg.size() > 1 && arg[0] == ':'; });
		const int attempts = named ? 1 : 8;
		for (int attempt = 0; attempt < attempts && fName.empty(); attempt++) {
			std::vector<std::string> argv = {"Xvfb", "-noreset", "-nolisten", "tcp", "-screen", "0",
				std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth)};
			if (!named)
				argv.insert(argv.begin() + 1, ":" + std::to_string(NextDisplayNumber()));
			argv.insert(argv.end(), extra.begin(), extra.end());
			Start(argv);
		}
		if (fName.empty())
			return;
		fError.clear();
		fDisplay = XOpenDisplay(fName.c_str());
		if (fDisplay == NULL)
			fError = "cannot connect to Xvfb on " + fName;
	}

	~XvfbServer()
	{
		if (fDisplay != NULL)
			XCloseDisplay(fDisplay);
		if (fPid > 0 && fFrozen)
			kill(fPid, SIGKILL);
		if (fPid > 0) {
			kill(fPid, SIGTERM);
			for (int i = 0; i < 200 && waitpid(fPid, NULL, WNOHANG) == 0; i++)
				std::this_thread::sleep_for(10ms);
			if (kill(fPid, 0) == 0) {
				kill(fPid, SIGKILL);
				waitpid(fPid, NULL, 0);
			}
		}
	}

	XvfbServer(const XvfbServer&) = delete;
	XvfbServer& operator=(const XvfbServer&) = delete;

	// The server dies at once, as in a crash: its socket stays behind. The
	// test's own connection is closed first, so that only the programs on
	// the display see it go.
	void Kill()
	{
		CloseOwnConnection();
		if (fPid > 0) {
			kill(fPid, SIGKILL);
			waitpid(fPid, NULL, 0);
			fPid = -1;
		}
	}

	// The server stops answering but keeps its socket: connections are
	// taken and never served.
	void Freeze()
	{
		CloseOwnConnection();
		if (fPid > 0) {
			kill(fPid, SIGSTOP);
			fFrozen = true;
		}
	}

	bool Ok() const { return fDisplay != NULL; }
	bool Missing() const { return fMissing; }
	const std::string& Error() const { return fError; }
	const std::string& Name() const { return fName; }
	Display* X() const { return fDisplay; }
	Window Root() const { return DefaultRootWindow(fDisplay); }

	// The environment of a program on this display.
	std::map<std::string, std::string> Env(std::map<std::string, std::string> more = {}) const
	{
		more["DISPLAY"] = fName;
		return more;
	}

private:
	// One server started with argv; fName set once it takes clients.
	void Start(std::vector<std::string> argv)
	{
		int ready[2];
		if (pipe(ready) != 0) {
			fError = "no pipe";
			return;
		}
		argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(ready[1])});
		std::vector<char*> args = Pointers(argv);
		fPid = fork();
		if (fPid == 0) {
			// A test that dies takes its server with it.
			prctl(PR_SET_PDEATHSIG, SIGTERM);
			close(ready[0]);
			int null = open("/dev/null", O_RDWR);
			dup2(null, STDIN_FILENO);
			dup2(null, STDOUT_FILENO);
			dup2(null, STDERR_FILENO);
			execvp("Xvfb", args.data());
			_exit(127);
		}
		close(ready[1]);
		// The display number, then a newline, once the server takes clients;
		// nothing when it ends first (its number taken).
		std::string number;
		auto deadline = std::chrono::steady_clock::now() + 30s;
		while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
			pollfd fd = {ready[0], POLLIN, 0};
			if (poll(&fd, 1, 100) <= 0)
				continue;
			char buffer[32];
			ssize_t n = read(ready[0], buffer, sizeof(buffer));
			if (n <= 0)
				break;
			number.append(buffer, size_t(n));
		}
		close(ready[0]);
		if (number.find('\n') == std::string::npos) {
			fError = "Xvfb did not start (" + argv.back() + ")";
			if (fPid > 0) {
				kill(fPid, SIGKILL);
				waitpid(fPid, NULL, 0);
			}
			fPid = -1;
			return;
		}
		// Appended, not "literal" + string: GCC 12 warns wrongly of an overlap there at -O3.
		fName.push_back(':');
		fName.append(number, 0, number.find('\n'));
	}

	void CloseOwnConnection()
	{
		if (fDisplay != NULL)
			XCloseDisplay(fDisplay);
		fDisplay = NULL;
	}

	pid_t fPid = -1;
	std::string fName;
	std::string fError;
	bool fMissing = false;
	bool fFrozen = false;
	Display* fDisplay = NULL;
};

// Starts a server for the test, or skips the test when Xvfb is missing.
#define QK_START_XVFB(server, ...)                 \
	XvfbServer server(__VA_ARGS__);                \
	if (server.Missing())                          \
		QK_NEED(server.Error());                   \
	ASSERT_TRUE(server.Ok()) << server.Error()

// X pixel values of an area, row by row.
struct PixelGrid {
	int width = 0;
	int height = 0;
	std::vector<unsigned long> pixels;

	unsigned long At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

inline PixelGrid MakeGrid(int width, int height, const std::function<unsigned long(int, int)>& pixel)
{
	PixelGrid grid{width, height, std::vector<unsigned long>(size_t(width) * height)};
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++)
			grid.pixels[size_t(y) * width + x] = pixel(x, y);
	}
	return grid;
}

// Puts raw pixel values into a drawable of the default visual's depth (or
// the given one) at (x, y).
inline void PutGrid(Display* display, Drawable drawable, int x, int y, const PixelGrid& grid,
	int depth = 0)
{
	const int screen = DefaultScreen(display);
	if (depth == 0)
		depth = DefaultDepth(display, screen);
	XImage* image = XCreateImage(display, DefaultVisual(display, screen), depth, ZPixmap, 0, NULL,
		grid.width, grid.height, 32, 0);
	image->data = static_cast<char*>(std::calloc(image->bytes_per_line, grid.height));
	for (int row = 0; row < grid.height; row++) {
		for (int column = 0; column < grid.width; column++)
			XPutPixel(image, column, row, grid.At(column, row));
	}
	GC gc = XCreateGC(display, drawable, 0, NULL);
	XPutImage(display, drawable, gc, image, 0, 0, x, y, grid.width, grid.height);
	XFreeGC(display, gc);
	XDestroyImage(image);
	XSync(display, False);
}

// What the display shows in an area of the root window.
inline PixelGrid Screenshot(Display* display, int x, int y, int width, int height)
{
	XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes,
		ZPixmap);
	PixelGrid grid{width, height, std::vector<unsigned long>(size_t(width) * height)};
	if (image == NULL)
		return grid;
	for (int row = 0; row < height; row++) {
		for (int column = 0; column < width; column++)
			grid.pixels[size_t(row) * width + column] = XGetPixel(image, column, row);
	}
	XDestroyImage(image);
	return grid;
}

// Pixel values that differ along every row, so that any sideways move of a
// row shows; within the depth's bits.
inline unsigned long RowPattern(int x, int y, int depth)
{
	unsigned long mask = depth >= 32 ? 0xffffffffUL : (1UL << depth) - 1;
	return (static_cast<unsigned long>(x) * 131 + static_cast<unsigned long>(y) * 40503 + 17) & mask;
}

// Whether every row of shot (rows listed in `rows`, all when empty) is the
// same row of picture rotated sideways by at most maxOffset with wrap-around;
// displaced counts the rows that moved.
inline ::testing::AssertionResult RowsAreRotations(const PixelGrid& shot, const PixelGrid& picture,
	int maxOffset, int* displaced, int firstRow = 0, int endRow = -1)
{
	*displaced = 0;
	if (endRow < 0)
		endRow = picture.height;
	const int n = picture.width;
	for (int y = firstRow; y < endRow; y++) {
		bool found = false;
		for (int o = -maxOffset; o <= maxOffset && !found; o++) {
			bool same = true;
			for (int x = 0; x < n && same; x++)
				same = shot.At(x, y) == picture.At(((x + o) % n + n) % n, y);
			if (same) {
				found = true;
				*displaced += o != 0 ? 1 : 0;
			}
		}
		if (!found)
			return ::testing::AssertionFailure() << "row " << y << " is not a sideways move of the picture's row";
	}
	return ::testing::AssertionSuccess();
}

// A top-level window with the given title, mapped, once it shows; 0 after
// the timeout.
// While one lives, X errors on the test's connection are ignored, not the
// end of the test (Xlib's default): windows of the program under test come
// and go while a test walks the tree.
class IgnoreXErrors {
public:
	explicit IgnoreXErrors(Display* display) : fDisplay(display), fPrevious(XSetErrorHandler(Ignore)) {}
	~IgnoreXErrors()
	{
		XSync(fDisplay, False);
		XSetErrorHandler(fPrevious);
	}
	IgnoreXErrors(const IgnoreXErrors&) = delete;
	IgnoreXErrors& operator=(const IgnoreXErrors&) = delete;

private:
	static int Ignore(Display*, XErrorEvent*) { return 0; }
	Display* fDisplay;
	XErrorHandler fPrevious;
};

inline Window WaitForWindow(Display* display, const std::string& title,
	std::chrono::milliseconds timeout = 30s)
{
	IgnoreXErrors windowsComeAndGo(display);
	auto deadline = std::chrono::steady_clock::now() + timeout;
	while (std::chrono::steady_clock::now() < deadline) {
		Window root, parent, *children = NULL;
		unsigned int count = 0;
		Window found = 0;
		if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
			for (unsigned int i = 0; i < count && found == 0; i++) {
				char* name = NULL;
				XWindowAttributes attributes;
				if (XFetchName(display, children[i], &name) && name != NULL) {
					if (title == name && XGetWindowAttributes(display, children[i], &attributes)
						&& attributes.map_state == IsViewable)
						found = children[i];
					XFree(name);
				}
			}
			if (children != NULL)
				XFree(children);
		}
		if (found != 0)
			return found;
		std::this_thread::sleep_for(20ms);
	}
	return 0;
}

// Takes screenshots of an area until one shows the picture with rows moved
// sideways (by at most maxOffset) and none otherwise changed.
inline ::testing::AssertionResult ShowsTheWave(Display* display, int x, int y, const PixelGrid& picture,
	int maxOffset, int firstRow = 0, int endRow = -1, std::chrono::milliseconds timeout = 20s)
{
	auto deadline = std::chrono::steady_clock::now() + timeout;
	::testing::AssertionResult last = ::testing::AssertionFailure() << "no screenshot taken";
	while (std::chrono::steady_clock::now() < deadline) {
		PixelGrid shot = Screenshot(display, x, y, picture.width, picture.height);
		int displaced = 0;
		last = RowsAreRotations(shot, picture, maxOffset, &displaced, firstRow, endRow);
		if (last && displaced > 0)
			return ::testing::AssertionSuccess();
		if (last)
			last = ::testing::AssertionFailure() << "no row moved";
		std::this_thread::sleep_for(30ms);
	}
	return last;
}

}  // namespace qktest

#endif
