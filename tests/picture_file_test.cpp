// SPDX-License-Identifier: MIT
// Pictures read for --screen: each kind saverhost reads, upright and in its
// own colours; the refusals of what is damaged, unsupported, too large or
// no regular file, each before anything is allocated or waited on.

#include "PictureFixtures.h"
#include "TestFiles.h"

#include "core/Failure.h"
#include "io/PngFile.h"
#include "sources/PictureFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace qktest;
using saverhost::Failure;
using saverhost::ReadPicture;

std::string EncodePng(const Rgba& picture)
{
	BBitmap bitmap(BRect(0, 0, picture.width - 1, picture.height - 1), B_RGB32);
	for (int y = 0; y < picture.height; y++) {
		for (int x = 0; x < picture.width; x++) {
			Color c = picture.At(x, y);
			kits::SetPixelAt(bitmap, x, y, rgb_color{c.red, c.green, c.blue, 255});
		}
	}
	ScratchFolder folder;
	saverhost::WritePng(bitmap, folder / "p.png");
	return ReadAll(folder / "p.png");
}

// The colour at the centre of each quadrant of a bitmap, top left first.
void ExpectQuadrants(const BBitmap& bitmap, const Color (&want)[4], int tolerance)
{
	const int width = kits::WidthOf(bitmap), height = kits::HeightOf(bitmap);
	for (int q = 0; q < 4; q++) {
		SCOPED_TRACE("quadrant " + std::to_string(q));
		EXPECT_TRUE(Near(PixelOf(bitmap, (q % 2 * 2 + 1) * width / 4, (q / 2 * 2 + 1) * height / 4), want[q], tolerance));
	}
}

// The failure a read ends with; fails the test when it ends without one.
Failure ReadFailure(const std::string& path)
{
	try {
		ReadPicture(path);
	} catch (const Failure& failure) {
		return failure;
	}
	ADD_FAILURE() << path << " was read";
	return Failure(0, "");
}

struct KindCase {
	const char* name;
	std::function<std::string(const Rgba&)> encode;
	int tolerance;
};

TEST(PictureFile, ReadsEachKindInItsOwnColoursWhateverItsName)
{
	const Rgba picture = Quadrants(64, 48);
	const KindCase cases[] = {
		{"PNG", EncodePng, 0},
		{"JPEG", [](const Rgba& p) { return EncodeJpeg(p); }, 8},
		{"progressive JPEG", [](const Rgba& p) { return EncodeJpeg(p, {.progressive = true}); }, 8},
		{"CMYK JPEG", [](const Rgba& p) { return EncodeJpeg(p, {.cmyk = true}); }, 8},
		{"WebP, lossless", [](const Rgba& p) { return EncodeWebp(p); }, 0},
		{"WebP, lossy", [](const Rgba& p) { return EncodeWebp(p, false); }, 12},
		{"WebP animation", [](const Rgba& p) { return EncodeWebpAnimation({p}); }, 0},
		{"GIF",
			[](const Rgba& p) {
				GifFrame frame{0, 0, p.width, p.height, {}};
				for (int y = 0; y < p.height; y++) {
					for (int x = 0; x < p.width; x++)
						frame.indices.push_back(uint8((y >= p.height / 2 ? 2 : 0) + (x >= p.width / 2 ? 1 : 0)));
				}
				return EncodeGif(p.width, p.height, {std::begin(kQuadrantColors), std::end(kQuadrantColors)}, {frame});
			},
			0},
		{"HEIF", [](const Rgba& p) { return EncodeHeif(p, heif_compression_HEVC); }, 16},
		{"AVIF", [](const Rgba& p) { return EncodeHeif(p, heif_compression_AV1); }, 16},
	};
	ScratchFolder folder;
	for (const KindCase& kind : cases) {
		SCOPED_TRACE(kind.name);
		const std::string bytes = kind.encode(picture);
		ASSERT_FALSE(bytes.empty()) << "no encoder for it here";
		// Named as another kind: what counts is what the file holds.
		const std::string path = folder.Write("picture.png.jpg", bytes);
		std::unique_ptr<BBitmap> read = ReadPicture(path);
		ASSERT_EQ(kits::WidthOf(*read), 64);
		ASSERT_EQ(kits::HeightOf(*read), 48);
		EXPECT_EQ(read->ColorSpace(), B_RGB32);
		ExpectQuadrants(*read, kQuadrantColors, kind.tolerance);
	}
	// A grey JPEG comes out grey.
	std::unique_ptr<BBitmap> gray = ReadPicture(folder.Write("gray.jpg", EncodeJpeg(Filled(16, 16, {90, 90, 90}),
		{.gray = true})));
	EXPECT_TRUE(Near(PixelOf(*gray, 8, 8), {90, 90, 90}, 2));
}

TEST(PictureFile, TurnsAJpegUprightByItsExifOrientation)
{
	// Where each quadrant of the picture as stored is seen, top left, top
	// right, bottom left, bottom right, by the orientation's meaning: 0 is
	// the top left corner, 1 the top right, 2 the bottom left, 3 the bottom
	// right.
	struct Case {
		int orientation;
		int seenAt[4];
	};
	const Case cases[] = {
		{1, {0, 1, 2, 3}},  // as stored
		{2, {1, 0, 3, 2}},  // mirrored
		{3, {3, 2, 1, 0}},  // half a turn
		{4, {2, 3, 0, 1}},  // upside down
		{5, {0, 2, 1, 3}},  // across the diagonal
		{6, {1, 3, 0, 2}},  // a quarter turn clockwise
		{7, {3, 1, 2, 0}},  // across the other diagonal
		{8, {2, 0, 3, 1}},  // a quarter turn anticlockwise
	};
	const Rgba picture = Quadrants(64, 32);
	ScratchFolder folder;
	for (const Case& c : cases) {
		for (ExifByteOrder order : {EXIF_BYTE_ORDER_INTEL, EXIF_BYTE_ORDER_MOTOROLA}) {
			SCOPED_TRACE("orientation " + std::to_string(c.orientation) + (order == EXIF_BYTE_ORDER_INTEL ? ", II" : ", MM"));
			const std::string path = folder.Write("photo.jpg",
				EncodeJpeg(picture, {.orientation = c.orientation, .order = order}));
			std::unique_ptr<BBitmap> read = ReadPicture(path);
			const bool turned = c.orientation >= 5;
			ASSERT_EQ(kits::WidthOf(*read), turned ? 32 : 64);
			ASSERT_EQ(kits::HeightOf(*read), turned ? 64 : 32);
			Color want[4];
			for (int q = 0; q < 4; q++)
				want[c.seenAt[q]] = kQuadrantColors[q];
			ExpectQuadrants(*read, want, 8);
		}
	}
}

TEST(PictureFile, CompositesTransparencyOnBlack)
{
	const Color halves[4] = {{200, 100, 40, 255}, {200, 100, 40, 128}, {200, 100, 40, 0}, {20, 240, 120, 255}};
	const Rgba picture = Quadrants(64, 48, halves);
	const Color want[4] = {{200, 100, 40}, {100, 50, 20}, {0, 0, 0}, {20, 240, 120}};
	ScratchFolder folder;
	ExpectQuadrants(*ReadPicture(folder.Write("a.webp", EncodeWebp(picture))), want, 1);
	const std::string avif = EncodeHeif(picture, heif_compression_AV1);
	ASSERT_FALSE(avif.empty());
	ExpectQuadrants(*ReadPicture(folder.Write("a.avif", avif)), want, 16);
}

TEST(PictureFile, TakesTheFirstFrameOfAnAnimationWhereItStands)
{
	ScratchFolder folder;
	// A 20x10 first frame at (10, 5) of a 40x30 screen, interlaced, its
	// index 3 transparent; a second frame would paint all green.
	GifFrame first{10, 5, 20, 10, std::vector<uint8>(200, 1), 3, true};
	for (int x = 0; x < 20; x++)
		first.indices[size_t(7 * 20 + x)] = 3;
	GifFrame second{0, 0, 40, 30, std::vector<uint8>(1200, 2)};
	const std::string gif = EncodeGif(40, 30, {{9, 9, 9}, {220, 20, 20}, {20, 220, 20}, {250, 250, 250}}, {first, second});
	std::unique_ptr<BBitmap> read = ReadPicture(folder.Write("anim.gif", gif));
	ASSERT_EQ(kits::WidthOf(*read), 40);
	ASSERT_EQ(kits::HeightOf(*read), 30);
	for (int y = 0; y < 30; y++) {
		for (int x = 0; x < 40; x++) {
			const bool inFrame = x >= 10 && x < 30 && y >= 5 && y < 15 && y != 12;
			ASSERT_TRUE(Near(PixelOf(*read, x, y), inFrame ? Color{220, 20, 20} : Color{0, 0, 0}, 0))
				<< "at " << x << "," << y;
		}
	}

	const std::string webp = EncodeWebpAnimation({Filled(32, 16, {220, 20, 20}), Filled(32, 16, {20, 220, 20})});
	std::unique_ptr<BBitmap> still = ReadPicture(folder.Write("anim.webp", webp));
	EXPECT_TRUE(Near(PixelOf(*still, 16, 8), {220, 20, 20}, 0));
}

// A copy of a JPEG's bytes with the size in its frame header changed.
std::string WithJpegSize(std::string jpeg, int width, int height)
{
	for (size_t i = 2; i + 9 < jpeg.size(); i++) {
		const uint8 marker = uint8(jpeg[i + 1]);
		if (uint8(jpeg[i]) == 0xff && (marker == 0xc0 || marker == 0xc2)) {
			jpeg[i + 5] = char(height >> 8), jpeg[i + 6] = char(height & 0xff);
			jpeg[i + 7] = char(width >> 8), jpeg[i + 8] = char(width & 0xff);
			return jpeg;
		}
	}
	ADD_FAILURE() << "no frame header";
	return jpeg;
}

// A lossless WebP that says it is width x height and holds nothing more.
std::string WebpHeader(int width, int height)
{
	const uint32 bits = uint32(width - 1) | uint32(height - 1) << 14;
	std::string chunk = "VP8L";
	chunk += std::string("\x05\x00\x00\x00\x2f", 5);
	for (int i = 0; i < 4; i++)
		chunk += char((bits >> (8 * i)) & 0xff);
	chunk += '\0';
	const uint32 riff = uint32(4 + chunk.size());
	std::string file = "RIFF";
	for (int i = 0; i < 4; i++)
		file += char((riff >> (8 * i)) & 0xff);
	return file + "WEBP" + chunk;
}

TEST(PictureFile, RefusesDamagedUnsupportedAndOversizedFilesNamingThem)
{
	const Rgba picture = Quadrants(64, 48);
	const std::string jpeg = EncodeJpeg(picture);
	const std::string webp = EncodeWebp(picture, false);
	GifFrame varied{0, 0, 64, 48, {}};
	for (int i = 0; i < 64 * 48; i++)
		varied.indices.push_back(uint8(i * 7 % 200));
	const std::string gif = EncodeGif(64, 48, std::vector<Color>(200, {1, 2, 3}), {varied});
	const std::string heif = EncodeHeif(picture, heif_compression_HEVC);
	std::string wideGif = gif;
	wideGif[6] = char(16385 & 0xff), wideGif[7] = char(16385 >> 8);
	struct Case {
		const char* name;
		std::string bytes;
		const char* says;
	};
	const Case cases[] = {
		{"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2), "truncated image data"},
		{"JPEG cut after its header", jpeg.substr(0, 700), "truncated image data"},
		{"WebP cut in half", webp.substr(0, webp.size() / 2), "truncated image data"},
		{"GIF cut in half", gif.substr(0, gif.size() / 2), "truncated image data"},
		{"HEIF cut in half", heif.substr(0, heif.size() / 2), "HEIF"},
		{"JPEG of 16385x8", WithJpegSize(jpeg, 16385, 8), "image too large (16385x8"},
		{"JPEG of 9000x9000", WithJpegSize(jpeg, 9000, 9000), "image too large (9000x9000"},
		{"WebP of 16384x16384", WebpHeader(16384, 16384), "image too large (16384x16384"},
		{"GIF of 16385x48", wideGif, "image too large (16385x48"},
		{"empty file", "", "empty file"},
		{"text", "just some words, no picture\n", "not a picture file"},
		{"BMP", "BM" + std::string(60, '\0'), "unsupported picture: a BMP picture"},
		{"TIFF", std::string("II*\0", 4) + std::string(60, '\0'), "unsupported picture: a TIFF picture"},
		{"JPEG signature alone", "\xff\xd8\xff", "truncated image data"},
	};
	ScratchFolder folder;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = folder.Write("picture", c.bytes);
		const Failure failure = ReadFailure(path);
		EXPECT_EQ(failure.Status(), saverhost::kExitBadInput);
		const std::string message = failure.what();
		EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
		EXPECT_NE(message.find(c.says), std::string::npos) << message;
		EXPECT_EQ(message.find('\n'), std::string::npos) << message;
	}
}

TEST(PictureFile, RefusesWhatIsNoRegularFileOrTooLargeWithoutWaiting)
{
	ScratchFolder folder;
	const std::string fifo = folder / "fifo.jpg";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const std::string huge = folder / "huge.jpg";
	{
		// Sparse: no disk is written.
		const int fd = open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
		ASSERT_GE(fd, 0);
		ASSERT_EQ(write(fd, "\xff\xd8\xff", 3), 3);
		ASSERT_EQ(ftruncate(fd, off_t(saverhost::kMaxPictureFileBytes) + 1), 0);
		close(fd);
	}
	struct Case {
		std::string path;
		const char* says;
	};
	const Case cases[] = {
		{fifo, "is a FIFO, not a picture file"},
		{folder.Path(), "is a folder, not a picture file"},
		{"/dev/zero", "is a device, not a picture file"},
		{huge, "file too large"},
		{folder / "missing.png", "cannot open: No such file or directory"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		auto read = std::async(std::launch::async, [&] { return ReadFailure(c.path); });
		if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
			// Let a read that waits on the FIFO go before failing.
			const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
			if (writer >= 0)
				close(writer);
			FAIL() << "the read waited";
		}
		const std::string message = read.get().what();
		EXPECT_NE(message.find(c.says), std::string::npos) << message;
	}
}

// The JPEG with its last scan repeated: every repeat is one more pass over
// the whole picture.
std::string WithRepeatedLastScan(const std::string& jpeg, int repeats)
{
	size_t lastScan = std::string::npos;
	for (size_t i = 0; i + 1 < jpeg.size(); i++) {
		if (uint8(jpeg[i]) == 0xff && uint8(jpeg[i + 1]) == 0xda)
			lastScan = i;
	}
	const size_t end = jpeg.size() - 2;  // the end-of-image marker
	std::string scan = jpeg.substr(lastScan, end - lastScan);
	std::string forged = jpeg.substr(0, end);
	for (int i = 0; i < repeats; i++)
		forged += scan;
	return forged + jpeg.substr(end);
}

TEST(PictureFile, StopsAProgressiveJpegOfEndlessScans)
{
	ScratchFolder folder;
	const std::string jpeg = EncodeJpeg(Quadrants(64, 48), {.progressive = true});
	// A few repeats are still a picture; hundreds are a forged file.
	ExpectQuadrants(*ReadPicture(folder.Write("ok.jpg", WithRepeatedLastScan(jpeg, 3))), kQuadrantColors, 8);
	const Failure failure = ReadFailure(folder.Write("forged.jpg", WithRepeatedLastScan(jpeg, 600)));
	EXPECT_NE(std::string(failure.what()).find("more than 500 scans"), std::string::npos) << failure.what();
}

TEST(PictureFile, DecodesSmallerWhenScaledDownAnywayButNeverBelowTheFittedSize)
{
	ScratchFolder folder;
	const std::string jpeg = folder.Write("big.jpg", EncodeJpeg(Quadrants(1600, 1200)));
	const std::string webp = folder.Write("big.webp", EncodeWebp(Quadrants(400, 300), false));
	struct Case {
		std::string path;
		saverhost::Size fitInto;
		int width, height;
	};
	const Case cases[] = {
		{jpeg, {200, 150}, 200, 150},      // an eighth
		{jpeg, {300, 200}, 400, 300},      // fitted 267x200: a quarter
		{jpeg, {1920, 1080}, 1600, 1200},  // grows: as it is
		{webp, {100, 100}, 100, 75},       // libwebp scales to any size
		{webp, {800, 800}, 400, 300},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path + " into " + saverhost::SizeText(c.fitInto));
		std::unique_ptr<BBitmap> read = ReadPicture(c.path, c.fitInto);
		EXPECT_EQ(kits::WidthOf(*read), c.width);
		EXPECT_EQ(kits::HeightOf(*read), c.height);
		ExpectQuadrants(*read, kQuadrantColors, 12);
	}
}

}  // namespace
