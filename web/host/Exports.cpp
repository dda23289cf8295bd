// SPDX-License-Identifier: MIT
// What the page's script calls: one run at a time, its pixels and the
// panel's sliders. Strings and pixels pass through the module's memory.

#include "CanvasFonts.h"
#include "PageRun.h"

#include <host/Pixels.h>

#include <shared/Limits.h>
#include <shared/Rgba.h>
#include <shared/TestCard.h>

#include <emscripten/emscripten.h>
#include <emscripten/heap.h>
#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <string>

namespace {

std::unique_ptr<web::PageRun> sRun;
std::vector<uint8> sPicture;
int32 sPictureWidth = 0, sPictureHeight = 0;
std::string sError;
std::string sText;
std::vector<uint8> sCredits;
int32 sCreditsWidth = 0, sCreditsHeight = 0;

// Whole frames a run holds at once: the screen, the add-on's copy of it and
// its work bitmap, the view's raster, the RGBA bytes, and one to spare for
// the kits' passing copies.
constexpr double kFramesPerRun = 6;
// What the module's own code, stack and small allocations may still take.
constexpr double kReserve = 32.0 * 1024 * 1024;

// Whether a run at width x height, with a picture of that size being filled
// first or not, fits in what the module's memory may still grow to, counting
// what the current run gives back when it ends. Asked before anything is
// allocated: an allocation that fails here aborts the whole module.
bool RunFits(int32 width, int32 height, bool picture)
{
	const double frame = 4.0 * width * height;
	const double needed = frame * (kFramesPerRun + (picture ? 1 : 0));
	double inUse = static_cast<double>(static_cast<unsigned>(mallinfo().uordblks));
	if (sRun != nullptr)
		inUse -= kFramesPerRun * 4.0 * sRun->Width() * sRun->Height();
	inUse -= static_cast<double>(sPicture.capacity());
	const double room = static_cast<double>(emscripten_get_heap_max()) - std::max(0.0, inUse)
		- kReserve;
	if (needed <= room)
		return true;
	const auto mb = [](double bytes) { return std::to_string(static_cast<long long>(bytes / 1048576)); };
	sError = std::string(picture ? "a picture" : "a screen") + " of " + std::to_string(width) + "x"
		+ std::to_string(height) + " needs " + mb(needed) + " MB, more than the page's memory has left ("
		+ mb(std::max(0.0, room)) + " MB)";
	return false;
}

}  // namespace

extern "C" {

// A picture of width x height for the script to fill with RGBA bytes, row
// after row: the next run's screen. Its bytes, or null when the size is not
// possible or a run of it would not fit (qk_error() says why); the current
// run is kept.
EMSCRIPTEN_KEEPALIVE uint8* qk_picture(int32 width, int32 height)
{
	std::vector<uint8>().swap(sPicture);
	sPictureWidth = sPictureHeight = 0;
	if (width < 1 || height < 1 || width > shared::kMaxSide || height > shared::kMaxSide) {
		sError = "no picture of that size";
		return nullptr;
	}
	if (!RunFits(width, height, true))
		return nullptr;
	sPicture.assign(static_cast<size_t>(width) * height * 4, 0);
	sPictureWidth = width;
	sPictureHeight = height;
	return sPicture.data();
}

// Starts a run: the factory gets the settings given, leaving out those
// passed as INT32_MIN (the add-on's defaults then count); the screen is the
// built-in test card at width x height (picture 0) or the picture filled in
// (picture 1), its bytes in the canvas's order (canvasOrder 1: red first,
// as qk_rgba() gives them; web::PageRun::Order) or the kits' own. 0 when it
// runs; otherwise qk_error() says why. A run that would not fit in memory is
// refused (3) and the current one is kept.
EMSCRIPTEN_KEEPALIVE int32 qk_start(int32 picture, int32 width, int32 height, int32 amplitude,
	int32 frequency, int32 pause, int32 canvasOrder)
{
	if (picture == 0 && width >= 1 && height >= 1 && !RunFits(width, height, false)) {
		std::vector<uint8>().swap(sPicture);
		return 3;
	}
	sRun.reset();
	web::UseCanvasFonts();
	std::unique_ptr<BBitmap> screen;
	if (picture == 0) {
		screen = shared::MakeTestCard(width, height);
	} else if (!sPicture.empty()) {
		// The picture becomes the screen, in the screen's colour space.
		screen = std::make_unique<BBitmap>(
			BRect(0, 0, sPictureWidth - 1, sPictureHeight - 1), B_RGB32);
		if (screen->InitCheck() == B_OK) {
			for (int32 y = 0; y < sPictureHeight; y++) {
				for (int32 x = 0; x < sPictureWidth; x++) {
					const uint8* p = sPicture.data() + (static_cast<size_t>(y) * sPictureWidth + x) * 4;
					kits::SetPixelAt(*screen, x, y, rgb_color{p[0], p[1], p[2], 255});
				}
			}
		} else {
			screen.reset();
		}
		sPicture.clear();
	}
	if (screen == nullptr) {
		sError = "no screen of that size";
		return 2;
	}
	using Order = web::PageRun::Order;
	const Order order = canvasOrder != 0 ? Order::kCanvas : Order::kKits;
	if (order == Order::kCanvas)
		shared::ToCanvasOrder(screen.get());
	BMessage settings;
	const std::pair<const char*, int32> given[]
		= {{"amplitude", amplitude}, {"frequency", frequency}, {"pause", pause}};
	for (const auto& [name, value] : given) {
		if (value != INT32_MIN)
			settings.AddInt32(name, value);
	}
	sRun = web::PageRun::Start(std::move(screen), order, &settings, &sError);
	return sRun != nullptr ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE const char* qk_error()
{
	return sError.c_str();
}

// Stops the saver and starts it again on the same screen, with the settings
// the sliders have now; 0 when it runs again, else the run is over and
// qk_error() says why.
EMSCRIPTEN_KEEPALIVE int32 qk_restart()
{
	if (sRun == nullptr) {
		sError = "nothing is running";
		return 2;
	}
	if (!sRun->Restart()) {
		sRun.reset();
		sError = "the add-on refused to start again (StartSaver returned an error)";
		return 1;
	}
	return 0;
}

EMSCRIPTEN_KEEPALIVE void qk_stop()
{
	sRun.reset();
}

// Draws the next frame; its number, or -1 without a run.
EMSCRIPTEN_KEEPALIVE int32 qk_draw()
{
	return sRun != nullptr ? sRun->DrawNext() : -1;
}

// The last frame's RGBA bytes, width x height of them.
EMSCRIPTEN_KEEPALIVE const uint8* qk_rgba()
{
	if (sRun == nullptr || sRun->Width() < 1)
		return nullptr;
	return sRun->Rgba();
}

// The last frame's own pixels (blue, green, red, alpha in memory, or red
// first in a run started in the canvas's order) and the bytes of one row,
// for an encoder that takes them as they are.
EMSCRIPTEN_KEEPALIVE const uint8* qk_frame()
{
	return sRun != nullptr ? sRun->Frame() : nullptr;
}

EMSCRIPTEN_KEEPALIVE int32 qk_frame_stride()
{
	return sRun != nullptr ? sRun->FrameStride() : 0;
}

// 1 when the saver draws its frames straight into the view's pixels (its
// work bitmap lies over them), 0 when it draws them into a bitmap of its own
// first, -1 without a run.
EMSCRIPTEN_KEEPALIVE int32 qk_draws_into_view()
{
	return sRun != nullptr ? (sRun->DrawsIntoView() ? 1 : 0) : -1;
}

EMSCRIPTEN_KEEPALIVE int32 qk_width()
{
	return sRun != nullptr ? sRun->Width() : 0;
}

EMSCRIPTEN_KEEPALIVE int32 qk_height()
{
	return sRun != nullptr ? sRun->Height() : 0;
}

// For the benchmark: the median milliseconds of one Draw over blocks of
// perBlock frames, after one block that is not counted.
EMSCRIPTEN_KEEPALIVE double qk_time(int32 blocks, int32 perBlock)
{
	if (sRun == nullptr || blocks < 1 || perBlock < 1)
		return -1;
	sRun->TimeDraws(1, perBlock);
	return sRun->TimeDraws(blocks, perBlock);
}

// The saver's tick in microseconds.
EMSCRIPTEN_KEEPALIVE double qk_tick()
{
	return sRun != nullptr ? static_cast<double>(sRun->TickSize()) : 0;
}

// The panel's sliders as lines of "name<TAB>label<TAB>min<TAB>max<TAB>value".
EMSCRIPTEN_KEEPALIVE const char* qk_controls()
{
	sText.clear();
	if (sRun == nullptr)
		return sText.c_str();
	for (const web::PageRun::Control& c : sRun->Controls()) {
		sText += c.name + '\t' + c.label + '\t' + std::to_string(c.minimum) + '\t'
			+ std::to_string(c.maximum) + '\t' + std::to_string(c.value) + '\n';
	}
	return sText.c_str();
}

// Moves the panel's slider named name; the value it took, or INT32_MIN
// when there is no such slider.
EMSCRIPTEN_KEEPALIVE int32 qk_move(const char* name, int32 value)
{
	int32 taken = 0;
	if (sRun == nullptr || name == nullptr || !sRun->MoveControl(name, value, &taken))
		return INT32_MIN;
	return taken;
}

// The value the saver keeps for a setting, from what it saves.
EMSCRIPTEN_KEEPALIVE int32 qk_saved(const char* name)
{
	BMessage saved;
	int32 value = INT32_MIN;
	if (sRun != nullptr && name != nullptr && sRun->SaveState(&saved))
		saved.FindInt32(name, &value);
	return value;
}

// The panel's credits page as RGBA bytes; qk_credits_width/height give its
// size.
EMSCRIPTEN_KEEPALIVE const uint8* qk_credits()
{
	if (sRun == nullptr)
		return nullptr;
	sCredits = sRun->RenderCredits(&sCreditsWidth, &sCreditsHeight);
	return sCredits.data();
}

// The credits page's text, for those who do not see the picture of it.
EMSCRIPTEN_KEEPALIVE const char* qk_credits_text()
{
	sText = sRun != nullptr ? sRun->CreditsText() : "";
	return sText.c_str();
}

EMSCRIPTEN_KEEPALIVE int32 qk_credits_width()
{
	return sCreditsWidth;
}

EMSCRIPTEN_KEEPALIVE int32 qk_credits_height()
{
	return sCreditsHeight;
}

}  // extern "C"
