// SPDX-License-Identifier: MIT
#include "FailureOf.h"
#include "io/PngFile.h"
#include <shared/TestCard.h>
#include "image_test_support.h"

#include <host/BitmapMemory.h>

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

using qktest::HeightOf;
using qktest::WidthOf;

namespace {

using qktest::FailureOf;

// Every pixel of a read file against the source's colours; alpha is not
// stored, so only red, green and blue count.
void ExpectSamePixels(const BBitmap& expected, const BBitmap& actual)
{
	// Sizes are compared first so that the loop never asks the actual bitmap for a pixel outside
	// it.
	ASSERT_EQ(WidthOf(actual), WidthOf(expected));
	ASSERT_EQ(HeightOf(actual), HeightOf(expected));
	for (int32 y = 0; y < HeightOf(expected); y++) {
		for (int32 x = 0; x < WidthOf(expected); x++) {
			rgb_color e = kits::PixelAt(expected, x, y), a = kits::PixelAt(actual, x, y);
			ASSERT_TRUE(e.red == a.red && e.green == a.green && e.blue == a.blue)
				<< "pixel " << x << "," << y << ": expected " << int(e.red) << "," << int(e.green) << ","
				<< int(e.blue) << " got " << int(a.red) << "," << int(a.green) << "," << int(a.blue);
		}
	}
}

// A PNG written with libpng's full interface, to reach colour types, bit
// depths and chunks (no gamma information) the simplified writer never makes.
struct RawPng {
	int width, height, colorType, bitDepth;
	// Packed bytes as PNG stores them, not one entry per pixel: at 1 bit, 0xa0 is 1010 0000, so a
	// width of 3 reads white, black, white. There must be height rows, each long enough for the
	// width, colour type and depth.
	std::vector<std::vector<uint8>> rows;
	std::vector<png_color> palette;
	// May be shorter than the palette; colours past its end are opaque. With {255, 0} for three
	// colours, the first is opaque, the second transparent and the third opaque.
	std::vector<uint8> paletteAlpha;
};

void WriteRawPng(const std::string& path, const RawPng& raw)
{
	FILE* file = std::fopen(path.c_str(), "wb");
	ASSERT_NE(file, nullptr);
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
	png_infop info = png_create_info_struct(png);
	// With no error handlers given, libpng reports an error by jumping back here with a nonzero
	// value. Both branches then reach the cleanup, so the structures and the file are released
	// either way.
	if (setjmp(png_jmpbuf(png)) == 0) {
		png_init_io(png, file);
		png_set_IHDR(png, info, raw.width, raw.height, raw.bitDepth, raw.colorType, PNG_INTERLACE_NONE,
			PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
		if (!raw.palette.empty())
			png_set_PLTE(png, info, raw.palette.data(), int(raw.palette.size()));
		if (!raw.paletteAlpha.empty())
			png_set_tRNS(png, info, raw.paletteAlpha.data(), int(raw.paletteAlpha.size()), NULL);
		// Writes the header, palette and transparency set above, so those calls must come first
		// and the rows after.
		png_write_info(png, info);
		// The row pointer carries no length: libpng reads as many bytes as the header's width,
		// type and depth call for.
		for (const auto& row : raw.rows)
			png_write_row(png, row.data());
		png_write_end(png, NULL);
	} else {
		ADD_FAILURE() << "libpng could not write the fixture";
	}
	png_destroy_write_struct(&png, &info);
	std::fclose(file);
}

// A chunk with its length and CRC, for hand-made headers.
std::string Chunk(const char* type, const std::string& data)
{
	std::string chunk;
	// Counts the data only, not the type or the CRC. IHDR's 13 bytes give 00 00 00 0d, and the
	// whole chunk takes 4 + 4 + 13 + 4 = 25 bytes.
	uint32 length = uint32(data.size());
	// Most significant byte first, as PNG requires; the cast keeps the low 8 bits of each shifted
	// value.
	for (int shift = 24; shift >= 0; shift -= 8)
		chunk += char(length >> shift);
	std::string body = std::string(type, 4) + data;
	// The CRC covers the type and the data but not the length.
	uint32 crc = uint32(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
	chunk += body;
	for (int shift = 24; shift >= 0; shift -= 8)
		chunk += char(crc >> shift);
	return chunk;
}

// Gives the signature and a valid IHDR, 8 + 25 = 33 bytes, so a test can claim any size without
// supplying the pixels. Callers append whatever chunk should follow.
std::string Header(uint32 width, uint32 height)
{
	std::string ihdr;
	for (uint32 v : {width, height}) {
		for (int shift = 24; shift >= 0; shift -= 8)
			ihdr += char(v >> shift);
	}
	// The explicit length matters: without it the string would end at the first zero byte.
	ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
	return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr);
}

}  // namespace

// The parameter is the colour space of the bitmap written; the one read back is B_RGB32 whatever
// it was.
class PngRoundTrip : public testing::TestWithParam<color_space> {};

// 13 pixels wide pads the rows of every colour space narrower than 4 bytes.
TEST_P(PngRoundTrip, EveryPixelComesBack)
{
	qktest::ScratchFolder folder;
	auto source = qktest::VariedBitmap(13, 7, GetParam(), 7);
	saverhost::WritePng(*source, folder / "out.png");
	auto read = saverhost::ReadPng(folder / "out.png");
	ASSERT_NE(read, nullptr);
	EXPECT_EQ(read->ColorSpace(), B_RGB32);
	ExpectSamePixels(*source, *read);
	// The finished picture is the only file left, so the writer leaves no temporary file beside
	// it.
	EXPECT_EQ(folder.Names(), std::set<std::string>{"out.png"});
}

// The last argument names each case after its colour space. Test names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(ColorSpaces, PngRoundTrip,
	testing::Values(B_RGB32, B_RGBA32, B_RGB24, B_RGB16, B_RGB15, B_CMAP8, B_GRAY8),
	[](const auto& info) { return std::string(ColorSpaceName(info.param)); });

TEST(PngFile, TestCardRoundTripsAtFullSize)
{
	qktest::ScratchFolder folder;
	auto card = shared::MakeTestCard(1280, 720);
	saverhost::WritePng(*card, folder / "card.png");
	auto read = saverhost::ReadPng(folder / "card.png");
	ASSERT_NE(read, nullptr);
	ExpectSamePixels(*card, *read);
}

TEST(PngFile, ReadsEveryColourTypeAndDepth)
{
	// About half: 200 * 128 / 255 is 100.4, so 200 on black is expected as 100. The blend works on
	// the stored sRGB values; one in linear light would come out brighter.
	const uint8 kAlpha = 128;
	const struct {
		const char* name;
		RawPng png;
		std::vector<rgb_color> expected;  // row by row
	} kCases[] = {
		{"grey 1-bit", {3, 1, PNG_COLOR_TYPE_GRAY, 1, {{0xa0}}, {}, {}},
			{{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}},
		{"grey 8-bit", {2, 2, PNG_COLOR_TYPE_GRAY, 8, {{0, 77}, {200, 255}}, {}, {}},
			{{0, 0, 0, 255}, {77, 77, 77, 255}, {200, 200, 200, 255}, {255, 255, 255, 255}}},
		// Taken as sRGB without gamma information, so 0x80 stays 0x80.
		{"grey 16-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 16, {{0x80, 0x80, 0xff, 0xff}}, {}, {}},
			{{128, 128, 128, 255}, {255, 255, 255, 255}}},
		{"grey and alpha", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{200, 255, 200, kAlpha}}, {}, {}},
			{{200, 200, 200, 255}, {100, 100, 100, 255}}},
		{"rgb 8-bit", {2, 1, PNG_COLOR_TYPE_RGB, 8, {{10, 20, 30, 250, 128, 1}}, {}, {}},
			{{10, 20, 30, 255}, {250, 128, 1, 255}}},
		{"rgb 16-bit", {1, 1, PNG_COLOR_TYPE_RGB, 16, {{0xff, 0xff, 0x40, 0x40, 0x00, 0x00}}, {}, {}},
			{{255, 64, 0, 255}}},
		{"rgba composited on black", {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8,
			{{200, 100, 50, 255, 200, 100, 50, kAlpha}}, {}, {}},
			{{200, 100, 50, 255}, {100, 50, 25, 255}}},
		{"palette 4-bit with transparency", {3, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x01, 0x20}},
			{{255, 0, 0}, {0, 0, 255}, {0, 200, 0}}, {255, 0}},
			{{255, 0, 0, 255}, {0, 0, 0, 255}, {0, 200, 0, 255}}},
	};
	qktest::ScratchFolder folder;
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.name);
		std::string path = folder / "in.png";
		WriteRawPng(path, c.png);
		auto read = saverhost::ReadPng(path);
		ASSERT_NE(read, nullptr);
		ASSERT_EQ(WidthOf(*read), c.png.width);
		ASSERT_EQ(HeightOf(*read), c.png.height);
		// Turns a running index into a place: in a picture 2 wide, i = 2 is column 0 of row 1.
		for (int32 i = 0; i < int32(c.expected.size()); i++) {
			rgb_color got = kits::PixelAt(*read, i % c.png.width, i / c.png.width);
			rgb_color want = c.expected[i];
			// One step of slack allows for rounding when depths are scaled or alpha is blended.
			EXPECT_NEAR(got.red, want.red, 1) << "pixel " << i;
			EXPECT_NEAR(got.green, want.green, 1) << "pixel " << i;
			EXPECT_NEAR(got.blue, want.blue, 1) << "pixel " << i;
			// Exact even where the file had transparency, since the picture has already been laid
			// on black.
			EXPECT_EQ(got.alpha, 255) << "pixel " << i;
		}
	}
}

TEST(PngFile, BadInputsGiveAReason)
{
	qktest::ScratchFolder folder;
	auto card = shared::MakeTestCard(64, 48);
	saverhost::WritePng(*card, folder / "good.png");
	std::string good = qktest::ReadAll(folder / "good.png");
	std::string badCrc = good;
	// The data starts at byte 16, after the signature, length and type, so byte 20 is the top byte
	// of the height. The stored CRC is left as it was and no longer matches.
	badCrc[20] ^= 1;  // inside IHDR's data

	const struct {
		const char* name;
		const char* contents;  // null: no file at all
		// What is actually written; contents is only tested for null. That keeps a missing file
		// apart from an empty one.
		std::string bytes;
		const char* reason;
	} kCases[] = {
		{"missing file", NULL, "", "No such file or directory"},
		{"empty file", "", "", "empty file"},
		{"text file", "x", "hello, this is not a picture\n", "not a PNG file"},
		{"shorter than a signature", "x", "\x89PNG", "not a PNG file"},
		{"cut in the header", "x", good.substr(0, 20), "truncated file"},
		{"cut in the image data", "x", good.substr(0, good.size() / 2), "truncated image data"},
		{"damaged header", "x", badCrc, "CRC"},
		{"absurd size", "x", Header(100000, 100000) + Chunk("IDAT", std::string(64, '\0')),
			"image too large (100000x100000"},
		// A text chunk that claims 1.8 GB in a file of a hundred bytes is
		// refused unread, not allocated.
		{"a chunk longer than the file", "x",
			Header(8, 8) + std::string("\x6e\x6f\x00\x25tEXtdate:modify", 19), "truncated file"},
		{"a chunk length out of range", "x", Header(8, 8) + std::string("\xff\xff\xff\xfftEXt", 8),
			"chunk longer than 2^31 - 1 bytes"},
		{"size the data cannot hold", "x", Header(8000, 8000) + Chunk("IDAT", std::string(64, '\0')),
			"truncated image data"},
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.name);
		std::string path = folder / "bad.png";
		// Clears the previous case's file, so a case without contents really finds none. Failure
		// is ignored because there may be nothing to remove.
		std::remove(path.c_str());
		if (c.contents != NULL)
			qktest::WriteAll(path, c.bytes);
		const std::string error = FailureOf([&]() { saverhost::ReadPng(path); });
		// A search backwards from position 0 can only match at the start, so this tests for a
		// prefix.
		EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << "the file first: " << error;
		EXPECT_NE(error.find(c.reason), std::string::npos) << "reason: " << error;
	}

	// A folder must fail too, whatever the reason given.
	EXPECT_NE(FailureOf([&]() { saverhost::ReadPng(folder.Path()); }), "");

	// A FIFO with no writer is refused at once, not waited on; the alarm
	// ends the test program if it blocks.
	const std::string fifo = folder / "fifo.png";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	alarm(10);
	const std::string error = FailureOf([&]() { saverhost::ReadPng(fifo); });
	// Cancels the alarm, which would otherwise go off during a later test and end the program.
	alarm(0);
	EXPECT_EQ(error, fifo + ": is a FIFO, not a regular file");
}

// A 1-bit grey picture of zeros: a few kilobytes on disk whatever its size.
std::string WriteBlankOneBitPng(const std::string& path, uint32 width, uint32 height)
{
	FILE* file = std::fopen(path.c_str(), "wb");
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png)) == 0) {
		png_init_io(png, file);
		// The strongest compression keeps the file small enough for the 64 KB check made on it.
		png_set_compression_level(png, 9);
		png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
			PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
		png_write_info(png, info);
		// Eight pixels to a byte, rounded up: 11585 pixels need 1449 bytes. One zeroed row serves
		// for every line, so the whole picture is never held in memory.
		std::vector<png_byte> row((width + 7) / 8, 0);
		for (uint32 y = 0; y < height; y++)
			png_write_row(png, row.data());
		png_write_end(png, NULL);
	}
	png_destroy_write_struct(&png, &info);
	std::fclose(file);
	return path;
}

// Remembers the largest bitmap buffer asked for.
class LargestRequest : public kits::BitmapMemory {
public:
	// Installs itself on construction and withdraws on destruction, so the object's scope has to
	// enclose the calls being measured.
	LargestRequest() { kits::SetBitmapMemory(this); }
	~LargestRequest() override { kits::SetBitmapMemory(NULL); }
	void* Allocate(size_t bytes) override
	{
		// Keeps the largest single request, not the sum. Zero afterwards means that no buffer of
		// any size was asked for.
		largest = std::max(largest, bytes);
		// The size is rounded up to a multiple of the 64-byte alignment, as aligned_alloc expects:
		// 100 becomes 128.
		return std::aligned_alloc(64, (bytes + 63) / 64 * 64);
	}
	void Release(void* block) override { std::free(block); }
	size_t largest = 0;
};

TEST(PngFile, PicturesOverTheLimitAreRefusedBeforeAnythingIsAllocated)
{
	qktest::ScratchFolder folder;
	// Each side is under 16384, so it is the area that is too large: 11585 * 11585 is 134,212,225
	// pixels, about twice what the sizes below allow.
	const std::string bomb = WriteBlankOneBitPng(folder / "bomb.png", 11585, 11585);
	// Confirms that the file itself is small, so its length on disk cannot be the reason for the
	// refusal.
	ASSERT_LT(qktest::ReadAll(bomb).size(), 64u * 1024);
	std::string error;
	{
		LargestRequest memory;
		error = FailureOf([&]() { saverhost::ReadPng(bomb); });
		EXPECT_EQ(memory.largest, 0u);
	}
	EXPECT_NE(error.find("image too large (11585x11585"), std::string::npos) << error;

	// Around the limits (headers only: within them, the missing data is
	// what is wrong).
	const struct {
		// Two limits apply: 16384 on a side and 67,108,864 pixels in all. 8192x8192 and 16384x4096
		// meet the second exactly; 8193x8192 is 8192 pixels over and 16384x4097 is 16384 over.
		// 16385x1 breaks only the first.
		uint32 width, height;
		bool tooLarge;
	} kSizes[] = {
		{16384, 1, false}, {16385, 1, true}, {1, 16385, true},
		{8192, 8192, false}, {16384, 4096, false}, {8193, 8192, true}, {16384, 4097, true},
	};
	for (const auto& size : kSizes) {
		SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
		qktest::WriteAll(folder / "big.png", Header(size.width, size.height)
			+ Chunk("IDAT", std::string(64, '\0')));
		error = FailureOf([&]() { saverhost::ReadPng(folder / "big.png"); });
		// Every size fails here, because the image data is missing; only the wording below tells a
		// refused size from an accepted one.
		EXPECT_NE(error, "");
		EXPECT_EQ(error.find("image too large") != std::string::npos, size.tooLarge) << error;
	}

	// One within the limits is read.
	const std::string wide = WriteBlankOneBitPng(folder / "wide.png", 16384, 2);
	// The longest side allowed, this time with all its rows present, so the limit itself is shown
	// to be usable.
	auto picture = saverhost::ReadPng(wide);
	ASSERT_NE(picture, nullptr);
	EXPECT_EQ(qktest::WidthOf(*picture), 16384);
}

TEST(PngFile, FailedWriteKeepsTheOldFile)
{
	qktest::ScratchFolder folder;
	std::string path = folder / "keep.png";
	qktest::WriteAll(path, "the old contents");
	auto card = shared::MakeTestCard(1280, 720);
	std::string error;
	{
		// The file system fills up partway through the new file.
		qktest::FileSizeLimit limit(4096);
		error = FailureOf([&]() { saverhost::WritePng(*card, path); });
	}
	EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
	// EFBIG is the error a write gives when it would take a file past the size limit, which shows
	// that the failure came from the write itself.
	EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
	// This holds only if the writer leaves the existing file alone until the new one is complete.
	EXPECT_EQ(qktest::ReadAll(path), "the old contents");
	// The partly written file must be gone as well, not just kept from replacing the old one.
	EXPECT_EQ(folder.Names(), std::set<std::string>{"keep.png"});

	// A folder in the way is not replaced either.
	std::filesystem::create_directory(folder / "taken.png");
	EXPECT_NE(FailureOf([&]() { saverhost::WritePng(*card, folder / "taken.png"); }), "");
	EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.png"));
	EXPECT_EQ(folder.Names(), (std::set<std::string>{"keep.png", "taken.png"}));

	// A missing parent folder is reported, not created.
	error = FailureOf([&]() { saverhost::WritePng(*card, folder / "no-such-folder/out.png"); });
	EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}
