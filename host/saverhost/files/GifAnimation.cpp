// SPDX-License-Identifier: MIT
#include "files/GifAnimation.h"

#include "core/Failure.h"
#include "core/Quoting.h"

#include "files/ColorQuantizer.h"
#include "io/StagedFile.h"

#include <InterfaceDefs.h>
#include <host/Pixels.h>

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace saverhost {

namespace {

// Viewers show shorter delays as far longer ones.
const int64 kMinDelayCs = 2;
const int64 kMaxDelayCs = 65535;
const int32 kMaxSide = 65535;

}  // namespace

struct GifAnimation::Writer {
	std::string path;
	int32 width, height;
	bigtime_t tick;

	StagedFile staged;
	GifFileType* gif = nullptr;
	int writeErrno = 0;
	std::string failure;
	bool finished = false;

	// Set from the first frame: the system palette, or one of our own.
	bool systemPalette = false;
	std::optional<ColorQuantizer> quantizer;

	// Kept frames go out one step late: a run whose last frame would show
	// for less than 2 cs gives that time to the frame before instead.
	int64 frames = 0;		// AddFrame calls so far
	int64 shownCs = 0;		// run time up to the pending frame
	std::vector<uint8> pending;	// the newest kept frame, its delay not yet known
	std::vector<uint8> held;	// the kept frame before it, with its delay
	int64 heldDelayCs = 0;
	bool hasHeld = false;
	std::vector<uint8> previous;	// the last frame written, to diff against
	bool hasPrevious = false;

	Writer(std::string target, int32 w, int32 h, bigtime_t t)
		: path(target), width(w), height(h), tick(t), staged(std::move(target))
	{
	}

	~Writer() { CloseGif(); }

	void CloseGif()
	{
		if (gif != nullptr) {
			int ignored;
			EGifCloseFile(gif, &ignored);
			gif = nullptr;
		}
	}

	// Every later call fails the same way.
	[[noreturn]] void Fail(std::string reason)
	{
		failure = std::move(reason);
		CloseGif();
		staged.Abort();
		FailBadInput(QuotedName(path) + ": " + failure);
	}

	[[noreturn]] void GifFailed(int code)
	{
		if (writeErrno != 0)
			Fail(std::string("cannot write file: ") + std::strerror(writeErrno));
		const char* text = GifErrorString(code);
		Fail(std::string("cannot write GIF: ") + (text != nullptr ? text : "unknown error"));
	}

	[[noreturn]] void GifFailed() { GifFailed(gif != nullptr ? gif->Error : 0); }

	// The state a frame or the end may be added in.
	void CheckOpen()
	{
		if (finished)
			FailBadInput(QuotedName(path) + ": animation already finished");
		if (!failure.empty())
			FailBadInput(QuotedName(path) + ": " + failure);
	}

	static int Output(GifFileType* file, const GifByteType* data, int length)
	{
		Writer* self = static_cast<Writer*>(file->UserData);
		FILE* out = self->staged.File();
		size_t written = out != nullptr ? std::fwrite(data, 1, size_t(length), out) : 0;
		if (written != size_t(length) && self->writeErrno == 0)
			self->writeErrno = out != nullptr && errno != 0 ? errno : EIO;
		return int(written);
	}

	// The frame as indices into the GIF's colour table, through the row stride.
	void Index(const BBitmap& frame, std::vector<uint8>& out) const
	{
		color_space space = frame.ColorSpace();
		size_t pixelSize = bytes_per_pixel_of(space);
		out.resize(size_t(width) * height);
		const uint8* row = static_cast<const uint8*>(frame.Bits());
		uint8* o = out.data();
		for (int32 y = 0; y < height; y++, row += frame.BytesPerRow()) {
			const uint8* p = row;
			if (systemPalette && space == B_CMAP8) {
				std::memcpy(o, p, size_t(width));
				o += width;
			} else if (systemPalette) {
				for (int32 x = 0; x < width; x++, p += pixelSize)
					*o++ = kits::IndexForColor(kits::UnpackPixel(p, space));
			} else if (space == B_RGB32 || space == B_RGBA32) {
				for (int32 x = 0; x < width; x++, p += 4)
					*o++ = quantizer->IndexOf({p[2], p[1], p[0], 255});
			} else {
				for (int32 x = 0; x < width; x++, p += pixelSize)
					*o++ = quantizer->IndexOf(kits::UnpackPixel(p, space));
			}
		}
	}

	void Start(const BBitmap& first)
	{
		if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
			Fail("frame size " + std::to_string(width) + "x" + std::to_string(height) + " cannot be stored in a GIF");
		GifColorType colors[256];
		std::memset(colors, 0, sizeof(colors));
		systemPalette = first.ColorSpace() == B_CMAP8;
		if (systemPalette) {
			const color_map* map = system_colors();
			for (int i = 0; i < 256; i++)
				colors[i] = {map->color_list[i].red, map->color_list[i].green, map->color_list[i].blue};
		} else {
			quantizer.emplace(first);
			const std::vector<rgb_color>& palette = quantizer->Colors();
			for (size_t i = 0; i < palette.size(); i++)
				colors[i] = {palette[i].red, palette[i].green, palette[i].blue};
		}

		staged.Open();
		int code = 0;
		gif = EGifOpen(this, Output, &code);
		if (gif == nullptr) {
			const char* text = GifErrorString(code);
			Fail(std::string("cannot write GIF: ") + (text != nullptr ? text : "unknown error"));
		}
		EGifSetGifVersion(gif, true);
		ColorMapObject* map = GifMakeMapObject(256, colors);
		if (map == nullptr) {
			failure = "out of memory for the GIF's colour map";
			CloseGif();
			staged.Abort();
			FailOutOfMemory(QuotedName(path) + ": " + failure);
		}
		int result = EGifPutScreenDesc(gif, width, height, 8, 0, map);
		GifFreeMapObject(map);
		if (result == GIF_ERROR)
			GifFailed();

		// Loop forever.
		static const GifByteType kLoop[3] = {1, 0, 0};
		if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR
			|| EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR
			|| EGifPutExtensionBlock(gif, 3, kLoop) == GIF_ERROR
			|| EGifPutExtensionTrailer(gif) == GIF_ERROR)
			GifFailed();
	}

	// Writes a frame with its delay, as the rectangle that differs from the
	// frame before it; the frame's buffer becomes the one to diff against.
	void Write(std::vector<uint8>& indices, int64 delayCs)
	{
		int32 left = 0, top = 0, right = width - 1, bottom = height - 1;
		if (hasPrevious) {
			left = width, top = height, right = -1, bottom = -1;
			for (int32 y = 0; y < height; y++) {
				const uint8* a = indices.data() + size_t(y) * width;
				const uint8* b = previous.data() + size_t(y) * width;
				if (std::memcmp(a, b, size_t(width)) == 0)
					continue;
				top = std::min(top, y);
				bottom = y;
				int32 x0 = 0, x1 = width - 1;
				while (a[x0] == b[x0])
					x0++;
				while (a[x1] == b[x1])
					x1--;
				left = std::min(left, x0);
				right = std::max(right, x1);
			}
			if (bottom < 0) {
				// Nothing changed: one unchanged pixel carries the delay.
				left = top = right = bottom = 0;
			}
		}

		GraphicsControlBlock control;
		control.DisposalMode = DISPOSE_DO_NOT;
		control.UserInputFlag = false;
		control.DelayTime = int(std::clamp(delayCs, kMinDelayCs, kMaxDelayCs));
		control.TransparentColor = NO_TRANSPARENT_COLOR;
		GifByteType extension[4];
		EGifGCBToExtension(&control, extension);
		if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR)
			GifFailed();

		int32 w = right - left + 1;
		if (EGifPutImageDesc(gif, left, top, w, bottom - top + 1, false, nullptr) == GIF_ERROR)
			GifFailed();
		for (int32 y = top; y <= bottom; y++) {
			if (EGifPutLine(gif, indices.data() + size_t(y) * width + left, w) == GIF_ERROR)
				GifFailed();
		}
		std::swap(previous, indices);
		hasPrevious = true;
	}

	void WriteHeld()
	{
		hasHeld = false;
		Write(held, heldDelayCs);
	}

	void Add(const BBitmap& frame)
	{
		CheckOpen();
		if (!frame.IsValid())
			FailBadInput(QuotedName(path) + ": frame has no pixels");
		int32 w = kits::WidthOf(frame), h = kits::HeightOf(frame);
		if (w != width || h != height)
			FailBadInput(QuotedName(path) + ": frame is " + std::to_string(w) + "x" + std::to_string(h) + ", not "
				+ std::to_string(width) + "x" + std::to_string(height));

		int64 n = frames++;
		if (n == 0) {
			Start(frame);
			Index(frame, pending);
			return;
		}
		// Whole centiseconds of run time since the pending frame appeared.
		int64 elapsedCs = n * tick / 10000 - shownCs;
		if (elapsedCs < kMinDelayCs)
			return;
		if (hasHeld)
			WriteHeld();
		std::swap(held, pending);
		heldDelayCs = elapsedCs;
		hasHeld = true;
		shownCs += elapsedCs;
		Index(frame, pending);
	}

	void End()
	{
		CheckOpen();
		finished = true;
		if (frames == 0)
			Fail("no frames to write");
		// The last frame shows until the run's end, unless that is too short
		// to show; then the frame before it shows that long instead.
		int64 restCs = frames * tick / 10000 - shownCs;
		if (restCs < kMinDelayCs && hasHeld) {
			heldDelayCs += restCs;
			WriteHeld();
		} else {
			if (hasHeld)
				WriteHeld();
			Write(pending, restCs);
		}
		int code = 0;
		int result = EGifCloseFile(gif, &code);
		gif = nullptr;
		if (result == GIF_ERROR)
			GifFailed(code);
		staged.Commit();
	}
};

GifAnimation::GifAnimation(std::string path, int32 width, int32 height, bigtime_t tickMicros)
	: fWriter(std::make_unique<Writer>(std::move(path), width, height, std::max<bigtime_t>(tickMicros, 1)))
{
}

GifAnimation::~GifAnimation() = default;

void GifAnimation::AddFrame(const BBitmap& frame)
{
	fWriter->Add(frame);
}

void GifAnimation::Finish()
{
	fWriter->End();
}

}  // namespace saverhost
