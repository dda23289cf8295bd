// SPDX-License-Identifier: MIT
#include "io/PngFile.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "core/Size.h"
#include "io/FileKind.h"
#include "io/StagedFile.h"

#include <host/Pixels.h>

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace saverhost {

namespace {

// No deflate stream expands more than this, so a header that promises more
// pixels than the file could hold is a truncated or forged file.
const uint64 kMaxInflateRatio = 1032;
// As for every picture file (sources/PictureFile.h).
const uint64 kMaxPngBytes = uint64(256) << 20;

class InputFile {
public:
	explicit InputFile(int fd) : fFd(fd) {}
	~InputFile()
	{
		if (fFd >= 0)
			close(fFd);
	}

private:
	InputFile(const InputFile&) = delete;
	InputFile& operator=(const InputFile&) = delete;
	int fFd;
};

class PngImage {
public:
	PngImage()
	{
		std::memset(&fImage, 0, sizeof(fImage));
		fImage.version = PNG_IMAGE_VERSION;
	}
	~PngImage() { png_image_free(&fImage); }
	png_image* operator->() { return &fImage; }
	png_image* Get() { return &fImage; }

private:
	PngImage(const PngImage&) = delete;
	PngImage& operator=(const PngImage&) = delete;
	png_image fImage;
};

[[noreturn]] void Fail(const std::string& path, const std::string& reason)
{
	FailBadInput(QuotedName(path) + ": " + reason);
}

// libpng's message, as a reason a user can act on.
std::string ReadFailure(const png_image& image, bool inImageData)
{
	const char* message = image.message;
	if (std::strcmp(message, "Read Error") == 0 || std::strstr(message, "Not enough image data") != nullptr
		|| std::strstr(message, "read beyond end of data") != nullptr)
		return inImageData ? "truncated image data" : "truncated file";
	return std::string("corrupt PNG file: ") + message;
}

uint32 BigEndian32(const png_byte* p)
{
	return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3];
}

// Whether libpng needs the chunk to give the picture's pixels and colours:
// the critical chunks and the ones that say how colours are meant.
bool NeededChunk(const png_byte* type)
{
	static const char* const kColourChunks[] = {"tRNS", "gAMA", "cHRM", "sRGB", "iCCP", "sBIT"};
	if ((type[0] & 0x20) == 0)
		return true;
	for (const char* name : kColourChunks) {
		if (std::memcmp(type, name, 4) == 0)
			return true;
	}
	return false;
}

// The file's chunks, in place, without the ones the picture does not need:
// text (tEXt, zTXt, iTXt, which libpng inflates: 990 of them took half a
// minute), times, EXIF, private chunks. A chunk that runs past the end of the
// file, or claims over 2^31 - 1 bytes (libpng would allocate it first), is
// refused here; a file that stops between two chunks is left to libpng.
void KeepNeededChunks(const std::string& path, std::vector<png_byte>& bytes)
{
	size_t at = 8, kept = 8;
	bool imageData = false;
	while (at + 8 <= bytes.size()) {
		const uint32 length = BigEndian32(&bytes[at]);
		const png_byte* type = &bytes[at + 4];
		imageData = imageData || std::memcmp(type, "IDAT", 4) == 0;
		if (length > PNG_UINT_31_MAX)
			Fail(path, "corrupt PNG file: a chunk longer than 2^31 - 1 bytes");
		if (uint64(at) + 12 + length > bytes.size())
			Fail(path, imageData ? "truncated image data" : "truncated file");
		const bool end = std::memcmp(type, "IEND", 4) == 0;
		if (NeededChunk(type)) {
			std::memmove(&bytes[kept], &bytes[at], 12 + size_t(length));
			kept += 12 + size_t(length);
		}
		at += 12 + size_t(length);
		if (end) {
			bytes.resize(kept);
			return;
		}
	}
	std::memmove(&bytes[kept], &bytes[at], bytes.size() - at);
	bytes.resize(kept + bytes.size() - at);
}

// The whole file, of at most most bytes, read from fd.
std::vector<png_byte> ReadWhole(const std::string& path, int fd, uint64 most)
{
	std::vector<png_byte> bytes;
	for (;;) {
		const size_t have = bytes.size();
		bytes.resize(have + 65536);
		const ssize_t got = read(fd, bytes.data() + have, 65536);
		if (got < 0 && errno == EINTR) {
			bytes.resize(have);
			continue;
		}
		if (got < 0)
			Fail(path, std::string("cannot read: ") + std::strerror(errno));
		bytes.resize(have + size_t(got));
		if (got == 0)
			return bytes;
		if (bytes.size() > most)
			Fail(path, "file too large (at most " + std::to_string(most >> 20) + " MiB)");
	}
}

// Transparent pixels as they show on black, opaque.
void CompositeOnBlack(BBitmap& bitmap)
{
	const int32 width = kits::WidthOf(bitmap), height = kits::HeightOf(bitmap);
	for (int32 y = 0; y < height; y++) {
		uint8* p = static_cast<uint8*>(bitmap.Bits()) + size_t(y) * bitmap.BytesPerRow();
		for (int32 x = 0; x < width; x++, p += 4) {
			uint32 alpha = p[3];
			if (alpha != 255) {
				for (int i = 0; i < 3; i++)
					p[i] = static_cast<uint8>((p[i] * alpha + 127) / 255);
				p[3] = 255;
			}
		}
	}
}

}  // namespace

std::unique_ptr<BBitmap> ReadPng(const std::string& path)
{
	// Without blocking: a FIFO or a device is refused below, not waited on.
	const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
	if (fd < 0)
		Fail(path, std::string("cannot open: ") + std::strerror(errno));
	const InputFile file(fd);
	struct stat info;
	if (fstat(fd, &info) != 0)
		Fail(path, std::string("cannot read: ") + std::strerror(errno));
	if (S_ISDIR(info.st_mode))
		Fail(path, "is a directory");
	if (!S_ISREG(info.st_mode))
		Fail(path, std::string("is ") + FileKind(info.st_mode) + ", not a regular file");
	if (uint64(info.st_size) > kMaxPngBytes)
		Fail(path, "file too large (" + std::to_string(info.st_size) + " bytes; at most "
				+ std::to_string(kMaxPngBytes >> 20) + " MiB)");

	std::vector<png_byte> bytes = ReadWhole(path, fd, kMaxPngBytes);
	if (bytes.empty())
		Fail(path, "empty file");
	if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
		Fail(path, "not a PNG file");
	const uint64 fileSize = bytes.size();
	KeepNeededChunks(path, bytes);

	PngImage image;
	if (!png_image_begin_read_from_memory(image.Get(), bytes.data(), bytes.size()))
		Fail(path, ReadFailure(*image.Get(), false));
	uint32 width = image->width, height = image->height;
	// Refused before anything is allocated for it: a 1-bit picture of
	// 11585x11585 compresses to 16 KB.
	if (!WithinSizeLimits(width, height))
		Fail(path, "image too large (" + std::to_string(width) + "x" + std::to_string(height) + "; "
				+ SizeLimitsText() + ")");
	uint64 leastRawBytes = uint64(height) * ((width + 7) / 8 + 1);
	if (leastRawBytes > fileSize * kMaxInflateRatio)
		Fail(path, "truncated image data");

	auto bitmap = std::make_unique<BBitmap>(BRect(0, 0, width - 1.0f, height - 1.0f), B_RGB32);
	if (!bitmap->IsValid())
		FailOutOfMemory(QuotedName(path) + ": out of memory for a " + std::to_string(width) + "x" + std::to_string(height)
			+ " image");
	// B_RGB32 is blue, green, red, alpha in memory: libpng's BGRA. 16-bit
	// files without gamma information are taken as sRGB, as other viewers do.
	image->format = PNG_FORMAT_BGRA;
	image->flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	if (!png_image_finish_read(image.Get(), nullptr, bits, bitmap->BytesPerRow(), nullptr))
		Fail(path, ReadFailure(*image.Get(), true));

	CompositeOnBlack(*bitmap);
	return bitmap;
}

void WritePng(const BBitmap& bitmap, const std::string& path)
{
	if (!bitmap.IsValid())
		FailBadInput(QuotedName(path) + ": no image to write");
	color_space space = bitmap.ColorSpace();
	size_t pixelSize = bytes_per_pixel_of(space);
	int32 width = kits::WidthOf(bitmap);
	int32 height = kits::HeightOf(bitmap);

	std::vector<uint8> rgb(size_t(width) * height * 3);
	const uint8* row = static_cast<const uint8*>(bitmap.Bits());
	uint8* out = rgb.data();
	for (int32 y = 0; y < height; y++, row += bitmap.BytesPerRow()) {
		const uint8* p = row;
		for (int32 x = 0; x < width; x++, p += pixelSize) {
			rgb_color c = kits::UnpackPixel(p, space);
			*out++ = c.red;
			*out++ = c.green;
			*out++ = c.blue;
		}
	}

	PngImage image;
	image->width = static_cast<png_uint_32>(width);
	image->height = static_cast<png_uint_32>(height);
	image->format = PNG_FORMAT_RGB;
	image->flags = PNG_IMAGE_FLAG_FAST;

	StagedFile staged(path);
	FILE* file = staged.Open();
	errno = 0;
	if (!png_image_write_to_stdio(image.Get(), file, 0, rgb.data(), 0, nullptr)) {
		int cause = errno;
		if (std::strcmp(image->message, "Write Error") == 0 && cause != 0)
			staged.Fail(std::string("cannot write file: ") + std::strerror(cause));
		staged.Fail(std::string("cannot write PNG: ") + image->message);
	}
	staged.Commit();
}


}  // namespace saverhost
