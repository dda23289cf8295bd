// SPDX-License-Identifier: MIT
// The picture limits hold before anything is decoded, for every kind: small
// files whose headers, boxes or grids claim a huge decode are refused as
// what they claim; what a picture carries beside its pixels (PNG text) is
// not inflated; a JPEG's scans and decoding time are bounded; a JPEG cut
// short is damaged even when it ends with its end marker.

#include "HeifForgery.h"
#include "PictureFixtures.h"
#include "SaverhostProcess.h"
#include "TestFiles.h"
#include "TestRules.h"

#include "core/Failure.h"
#include "io/PngFile.h"
#include "sources/PictureFile.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

namespace {

using namespace qktest;
using saverhost::Failure;
using saverhost::ReadPicture;

std::string FailureText(const std::string& path)
{
	try {
		ReadPicture(path);
	} catch (const Failure& failure) {
		return failure.what();
	}
	return "(read)";
}

std::string Le(uint32_t value, int size)
{
	std::string out;
	for (int i = 0; i < size; i++)
		out += char(value >> (8 * i) & 0xff);
	return out;
}

std::string PngChunk(const std::string& type, const std::string& data)
{
	const std::string body = type + data;
	const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
	return heifforgery::Be(data.size(), 4) + body + heifforgery::Be(crc, 4);
}

std::string Png(int width, int height, Color color)
{
	BBitmap bitmap(BRect(0, 0, width - 1, height - 1), B_RGB32);
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++)
			kits::SetPixelAt(bitmap, x, y, rgb_color{color.red, color.green, color.blue, 255});
	}
	ScratchFolder folder;
	saverhost::WritePng(bitmap, folder / "p.png");
	return ReadAll(folder / "p.png");
}

// The PNG with its size in IHDR changed (the CRC made again).
std::string WithPngSize(const std::string& png, uint32_t width, uint32_t height)
{
	std::string ihdr = png.substr(16, 13);
	ihdr.replace(0, 8, heifforgery::Be(width, 4) + heifforgery::Be(height, 4));
	return png.substr(0, 8) + PngChunk("IHDR", ihdr) + png.substr(33);
}

// The PNG with chunks put after its header.
std::string WithChunks(const std::string& png, const std::string& chunks)
{
	return png.substr(0, 33) + chunks + png.substr(33);
}

// A copy of a JPEG's bytes with the size in its frame header changed.
std::string WithJpegSizeForLimits(std::string jpeg, int width, int height)
{
	for (size_t i = 2; i + 9 < jpeg.size(); i++) {
		const uint8 marker = uint8(jpeg[i + 1]);
		if (uint8(jpeg[i]) == 0xff && (marker == 0xc0 || marker == 0xc2)) {
			jpeg.replace(i + 5, 4, heifforgery::Be(uint32_t(height), 2) + heifforgery::Be(uint32_t(width), 2));
			return jpeg;
		}
	}
	ADD_FAILURE() << "no frame header";
	return jpeg;
}

// A WebP whose VP8X header says width x height, and an animation.
std::string WebpCanvas(uint32_t width, uint32_t height)
{
	const std::string vp8x = "VP8X" + Le(10, 4) + Le(0x02, 4).substr(0, 4) + Le(width - 1, 3) + Le(height - 1, 3);
	return "RIFF" + Le(uint32_t(4 + vp8x.size()), 4) + "WEBP" + vp8x;
}

std::string GifWithScreen(const std::string& gif, uint16_t width, uint16_t height)
{
	std::string forged = gif;
	forged.replace(6, 4, Le(width, 2) + Le(height, 2));
	return forged;
}

// The GIF's first frame descriptor given another size.
std::string GifWithFrame(const std::string& gif, uint16_t width, uint16_t height)
{
	std::string forged = gif;
	const size_t descriptor = forged.find(',');  // the image separator, after the palette
	forged.replace(descriptor + 5, 4, Le(width, 2) + Le(height, 2));
	return forged;
}

struct LimitCase {
	std::string name;
	std::string bytes;
	std::string says;  // empty: the picture is read
};

void ExpectCases(const std::vector<LimitCase>& cases)
{
	ScratchFolder folder;
	for (const LimitCase& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_FALSE(c.bytes.empty());
		const std::string path = folder.Write("picture", c.bytes);
		const std::string text = FailureText(path);
		if (c.says.empty()) {
			EXPECT_EQ(text, "(read)");
			continue;
		}
		// Small files, each of them: the decode it claims is what is huge.
		EXPECT_LT(c.bytes.size(), 16384u);
		EXPECT_EQ(text.rfind(path + ": ", 0), 0u) << text;
		EXPECT_NE(text.find(c.says), std::string::npos) << text;
	}
}

TEST(PictureLimits, SmallFilesClaimingAHugeDecodeAreRefusedAsWhatTheyClaim)
{
	const Rgba picture = Quadrants(64, 48);
	const std::string png = Png(64, 48, {200, 30, 30});
	const std::string jpeg = EncodeJpeg(picture);
	const std::string gif = EncodeGif(64, 48, {{1, 2, 3}, {200, 100, 0}}, {GifFrame{0, 0, 64, 48,
		std::vector<uint8>(64 * 48, 1)}});
	ExpectCases({
		{"PNG of 16384x16384", WithPngSize(png, 16384, 16384), "image too large (16384x16384"},
		{"PNG of 9000x9000", WithPngSize(png, 9000, 9000), "image too large (9000x9000"},
		{"JPEG of 8193x8193", WithJpegSizeForLimits(jpeg, 8193, 8193), "image too large (8193x8193"},
		{"WebP canvas of 16384x16384", WebpCanvas(16384, 16384), "image too large (16384x16384"},
		{"GIF screen of 16385x16385", GifWithScreen(gif, 16385, 16385), "image too large (16385x16385"},
		{"GIF frame of 16385x48 in a small screen", GifWithFrame(gif, 16385, 48), "image too large (16385x48"},
	});
}

TEST(PictureLimits, AHeifOrAvifIsCheckedBeforeItsCropAndItsGridsTiles)
{
	QK_NEED(EncodeHeif(Quadrants(8, 8), heif_compression_HEVC).empty()
				&& EncodeHeif(Quadrants(8, 8), heif_compression_AV1).empty()
			? "libheif has no HEVC or AV1 encoder here (libheif1's plugins)"
			: "");
	for (const auto format : {heif_compression_HEVC, heif_compression_AV1}) {
		const std::string encoded = EncodeHeif(Quadrants(64, 64), format);
		if (encoded.empty())
			continue;  // no encoder for it here
		// A picture coded at 256x256 whose boxes say it is 64x64: the decoder
		// goes by its coded size.
		const std::string larger = EncodeHeif(Quadrants(256, 256), format);
		const bool av1 = format == heif_compression_AV1;
		SCOPED_TRACE(av1 ? "AVIF" : "HEIF");
		const auto grid = [](uint32_t size, uint32_t rows, uint32_t columns, uint32_t tile) {
			HeifForgery forgery = Sized(size, size);
			forgery.grid = true, forgery.rows = rows, forgery.columns = columns;
			forgery.outputWidth = forgery.outputHeight = size;
			forgery.tileWidth = forgery.tileHeight = tile;
			return forgery;
		};
		HeifForgery cropped = grid(16384, 1, 1, 16384);
		cropped.crop = {64, 64};
		HeifForgery huge = grid(32000, 1, 1, 32000);
		HeifForgery beyond = grid(64, 1, 1, 64);
		beyond.outputWidth = beyond.outputHeight = 16384;
		HeifForgery unlike = grid(64, 1, 1, 128);
		unlike.outputWidth = unlike.outputHeight = 128;
		HeifForgery bigTiles = grid(64, 1, 1, 16384);
		HeifForgery manyTiles = grid(64, 12, 12, 64);
		HeifForgery fewTiles = grid(128, 2, 2, 64);
		fewTiles.tiles = 1;
		HeifForgery croppedPicture = Sized(16384, 16384);
		croppedPicture.crop = {64, 64};
		ExpectCases({
			{"the file as it was", ForgeHeif(encoded, Sized(64, 64)), ""},
			{"a grid of four tiles", ForgeHeif(encoded, grid(128, 2, 2, 64)), ""},
			{"a 16384x16384 grid of one tile cropped to 64x64", ForgeHeif(encoded, cropped),
				"image too large (16384x16384"},
			{"a 32000x32000 grid", ForgeHeif(encoded, huge), "image too large (32000x32000"},
			{"a grid larger than its size", ForgeHeif(encoded, beyond), "image too large (16384x16384"},
			{"a grid the size it says, larger than its ispe", ForgeHeif(encoded, unlike), "its grid makes 128x128"},
			{"a tile of 16384x16384 in a grid of 64x64", ForgeHeif(encoded, bigTiles), "image too large (16384x16384"},
			{"144 tiles for 64x64", ForgeHeif(encoded, manyTiles), "do not make 64x64"},
			{"fewer tiles than the grid has places", ForgeHeif(encoded, fewTiles), "has 1 tiles"},
			{"a 16384x16384 picture cropped to 64x64", ForgeHeif(encoded, croppedPicture),
				"image too large (16384x16384"},
			{"a picture coded larger than it says", ForgeHeif(larger, Sized(64, 64)),
				"its coded picture is 256x256, its size says 64x64"},
			{"a grid's tile coded larger than it says", ForgeHeif(larger, grid(128, 2, 2, 64)),
				"its coded picture is 256x256, its size says 64x64"},
		});
	}
}

// A zTXt and an iTXt chunk each inflating to 8 MB, as libpng allows, 990
// times: the text is nothing the picture needs, and inflating it all took
// half a minute. Read in a process of its own whose time is bounded.
TEST(PictureLimits, APngsTextIsNotInflated)
{
	std::string text(8 << 20, 'x');
	uLongf packedSize = compressBound(uLong(text.size()));
	std::string packed(packedSize, '\0');
	ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
				  reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 9), Z_OK);
	packed.resize(packedSize);
	const std::string ztxt = PngChunk("zTXt", std::string("Comment\0\0", 9) + packed);
	const std::string itxt = PngChunk("iTXt", std::string("Comment\0\1\0\0\0", 12) + packed);
	std::string chunks;
	for (int i = 0; i < 495; i++)
		chunks += ztxt + itxt;
	ScratchFolder scratch;
	const std::string path = scratch.Write("talkative.png", WithChunks(Png(64, 48, {200, 30, 30}), chunks));
	const ProcessResult result = RunProgram("/usr/bin/prlimit", {"--cpu=10", SAVERHOST_PATH, "run", "--screen",
		path, "--size", "64x48", "--frames", "1", "--out", scratch / "frame/", "--settings", scratch / "none"},
		scratch.Path());
	ASSERT_EQ(result.status, 0) << result.err;
	std::unique_ptr<BBitmap> frame = saverhost::ReadPng(scratch / "frame/frame-00000.png");
	EXPECT_TRUE(Near(PixelOf(*frame, 32, 24), {200, 30, 30}, 0));
}

// The JPEG with a scan repeated: a first scan (which sets coefficients
// rather than refining them) decodes the same each time, one more pass over
// the whole picture.
std::string WithRepeatedFirstScan(const std::string& jpeg, int repeats)
{
	for (size_t i = 2; i + 3 < jpeg.size(); i++) {
		if (uint8(jpeg[i]) != 0xff || uint8(jpeg[i + 1]) != 0xda)
			continue;
		size_t end = i + 2;
		while (!(uint8(jpeg[end]) == 0xff && uint8(jpeg[end + 1]) != 0
				   && (uint8(jpeg[end + 1]) < 0xd0 || uint8(jpeg[end + 1]) > 0xd7)))
			end++;
		std::string forged = jpeg.substr(0, end);
		for (int r = 0; r < repeats; r++)
			forged += jpeg.substr(i, end - i);
		return forged + jpeg.substr(end);
	}
	ADD_FAILURE() << "no scan";
	return jpeg;
}

TEST(PictureLimits, AJpegsScansAreBoundedByItsSizeAndOneCutShortIsDamaged)
{
	const std::string small = EncodeJpeg(Quadrants(64, 48), {.progressive = true});
	const std::string large = EncodeJpeg(Quadrants(4096, 4096), {.progressive = true});
	const std::string baseline = EncodeJpeg(Quadrants(64, 48));
	const auto cut = [](const std::string& jpeg) { return jpeg.substr(0, jpeg.size() / 2) + "\xff\xd9"; };
	ScratchFolder folder;
	struct Case {
		const char* name;
		std::string bytes;
		const char* says;  // null: read
	} cases[] = {
		{"64x48, 400 scans more", WithRepeatedFirstScan(small, 400), nullptr},
		{"64x48, 600 scans more", WithRepeatedFirstScan(small, 600), "more than 500 scans"},
		// Each scan more passes over the blocks of 4096x4096 in three colours.
		{"4096x4096, 20 scans more", WithRepeatedFirstScan(large, 20), nullptr},
		{"4096x4096, 40 scans more", WithRepeatedFirstScan(large, 40), "too many scans for a 4096x4096 picture"},
		{"baseline cut short, ending in its end marker", cut(baseline), "truncated image data"},
		{"progressive cut short, ending in its end marker", cut(small), "truncated image data"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = folder.Write("picture.jpg", c.bytes);
		const std::string text = FailureText(path);
		if (c.says == nullptr)
			EXPECT_EQ(text, "(read)");
		else
			EXPECT_NE(text.find(c.says), std::string::npos) << text;
	}
}

}  // namespace
