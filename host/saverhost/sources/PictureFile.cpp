// SPDX-License-Identifier: MIT
#include "sources/PictureFile.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "io/FileKind.h"
#include "io/PngFile.h"
#include "sources/PictureDecoders.h"
#include "sources/PictureFit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace saverhost {

namespace {

// Owns the file descriptor and closes it once, which is why it cannot be copied. It may hold the
// -1 of a failed open, which is not closed.
class Descriptor {
public:
	explicit Descriptor(int fd) : fFd(fd) {}
	~Descriptor()
	{
		if (fFd >= 0)
			close(fFd);
	}
	Descriptor(const Descriptor&) = delete;
	Descriptor& operator=(const Descriptor&) = delete;
	int Get() const { return fFd; }

private:
	int fFd;
};

// False when the bytes end before the text does. The text is measured by strlen, so it cannot
// contain a zero byte.
bool StartsWith(const std::vector<uint8>& bytes, size_t at, const char* text)
{
	const size_t length = std::strlen(text);
	return bytes.size() >= at + length && std::memcmp(bytes.data() + at, text, length) == 0;
}

const uint8 kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool IsPng(const std::vector<uint8>& bytes)
{
	return bytes.size() >= sizeof(kPngSignature)
		&& std::memcmp(bytes.data(), kPngSignature, sizeof(kPngSignature)) == 0;
}

// What a picture of a kind that is not read is, for the line that refuses
// it; null when the bytes are not known as a picture at all.
const char* UnreadKind(const std::vector<uint8>& bytes)
{
	if (StartsWith(bytes, 0, "BM"))
		return "a BMP picture";
	// "II*" already has 42 as its third byte; after "MM" it is looked for here. The size is tested
	// first, so that bytes[3] exists.
	if (StartsWith(bytes, 0, "II*") || StartsWith(bytes, 0, "MM"))
		return bytes.size() >= 4 && (bytes[2] == 42 || bytes[3] == 42) ? "a TIFF picture" : nullptr;
	if (bytes.size() >= 2 && bytes[0] == 0xff && bytes[1] == 0x0a)
		return "a JPEG XL picture";
	// At 4, after the length of the file's first box, as with "ftyp" in DecodePicture.
	if (StartsWith(bytes, 4, "JXL "))
		return "a JPEG XL picture";
	return nullptr;
}

// The rest of a regular file whose first bytes were read into bytes; the
// size it had when opened is only a guess, as it may still be written.
std::vector<uint8> ReadRest(int fd, std::vector<uint8> bytes, off_t expected)
{
	size_t have = bytes.size();
	// One byte more than expected: a file of 100 bytes leaves one free after its last, so the read
	// that finds the end needs no larger buffer.
	bytes.resize(std::max(have, size_t(expected)) + 1);
	for (;;) {
		// A full buffer doubles, up to one byte past the limit. Filling that byte is enough to
		// know that the file is too large, and the check after the loop refuses it.
		if (have == bytes.size()) {
			if (bytes.size() > kMaxPictureFileBytes)
				break;
			bytes.resize(std::min(bytes.size() * 2, kMaxPictureFileBytes + 1));
		}
		const ssize_t got = read(fd, bytes.data() + have, bytes.size() - have);
		// A signal interrupted the read before any byte came; it is tried again.
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			FailBadInput(std::string("cannot read: ") + std::strerror(errno));
		if (got == 0)
			break;
		have += size_t(got);
	}
	if (have > kMaxPictureFileBytes)
		FailBadInput("file too large (at most " + std::to_string(kMaxPictureFileBytes >> 20) + " MiB)");
	// Cuts off the part of the buffer that was never filled.
	bytes.resize(have);
	return bytes;
}

// The first bytes of a picture file, opened without blocking (a FIFO or a
// device is refused, not waited on), and the file to read on from.
struct OpenedPicture {
	std::unique_ptr<Descriptor> file;
	std::vector<uint8> head;
	off_t size = 0;
};

OpenedPicture OpenPicture(const std::string& path)
{
	OpenedPicture opened;
	// Wrapped at once, so that each failure below closes it. O_NOCTTY keeps a terminal opened by
	// its path from becoming the controlling one.
	opened.file = std::make_unique<Descriptor>(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
	const int fd = opened.file->Get();
	if (fd < 0)
		FailBadInput(std::string("cannot open: ") + std::strerror(errno));
	struct stat info;
	if (fstat(fd, &info) != 0)
		FailBadInput(std::string("cannot read: ") + std::strerror(errno));
	// Tested before the first read, so nothing is ever read from a FIFO or a device.
	if (!S_ISREG(info.st_mode))
		FailBadInput(std::string("is ") + FileKind(info.st_mode) + ", not a picture file");
	// Refuses a large file early; ReadRest counts again, since the file may grow after this.
	if (uint64(info.st_size) > kMaxPictureFileBytes)
		FailBadInput("file too large (" + std::to_string(info.st_size) + " bytes; at most "
			+ std::to_string(kMaxPictureFileBytes >> 20) + " MiB)");
	// The size of the whole file, head included, as ReadRest expects it.
	opened.size = info.st_size;
	// Enough for the PNG signature's 8 bytes, the only one ReadPicture looks for here. A shorter
	// file leaves a shorter head.
	opened.head.resize(16);
	ssize_t got;
	do
		got = read(fd, opened.head.data(), opened.head.size());
	while (got < 0 && errno == EINTR);
	if (got < 0)
		FailBadInput(std::string("cannot read: ") + std::strerror(errno));
	if (got == 0)
		FailBadInput("empty file");
	opened.head.resize(size_t(got));
	return opened;
}

// A Failure of a step on the file, its message led by the file's path.
template <typename Step>
auto OnFile(const std::string& path, Step step)
{
	// Keeps the failure's status and changes only its message; exceptions of other types pass
	// through as they are.
	try {
		return step();
	} catch (const Failure& failure) {
		throw Failure(failure.Status(), QuotedName(path) + ": " + failure.what());
	}
}

}  // namespace

const char* PictureKinds()
{
	return "PNG, JPEG, WebP, GIF, HEIF or AVIF";
}

// Goes by the first bytes alone, never by a name. Each branch either returns a bitmap or ends in a
// Failure whose message has no path; ReadPicture adds that through OnFile.
std::unique_ptr<BBitmap> DecodePicture(const std::vector<uint8>& bytes, std::optional<Size> fitInto)
{
	if (bytes.empty())
		FailBadInput("empty file");
	if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
		return DecodeJpeg(bytes.data(), bytes.size(), fitInto);
	if (StartsWith(bytes, 0, "GIF87a") || StartsWith(bytes, 0, "GIF89a"))
		return DecodeGif(bytes.data(), bytes.size());
	if (StartsWith(bytes, 0, "RIFF") && StartsWith(bytes, 8, "WEBP"))
		return DecodeWebp(bytes.data(), bytes.size(), fitInto);
	// Other ISO media files, such as videos, begin this way too; DecodeHeif turns them away by
	// their file type.
	if (StartsWith(bytes, 4, "ftyp"))
		return DecodeHeif(bytes.data(), bytes.size());
	// Reached only by callers with bytes in memory, as ReadPicture sends PNG files to ReadPng.
	if (IsPng(bytes))
		FailBadInput("a PNG picture, which is read from its file");
	if (const char* kind = UnreadKind(bytes))
		FailBadInput(std::string("unsupported picture: ") + kind + " (saverhost reads " + PictureKinds() + ")");
	FailBadInput(std::string("not a picture file (saverhost reads ") + PictureKinds() + ")");
}

std::unique_ptr<BBitmap> ReadPicture(const std::string& path, std::optional<Size> fitInto)
{
	// Done for a PNG as well, so a missing, empty or oversized file is refused before ReadPng is
	// given the path.
	OpenedPicture opened = OnFile(path, [&] { return OpenPicture(path); });
	// libpng reads from the file itself, and names it in what it says.
	if (IsPng(opened.head))
		return ReadPng(path);
	// The descriptor already stands past the head, so ReadRest takes the head over and appends
	// what follows.
	return OnFile(path, [&] {
		return DecodePicture(ReadRest(opened.file->Get(), std::move(opened.head), opened.size), fitInto);
	});
}

// Judges the name only and opens nothing. Case is ignored, and a name that is just a suffix, such
// as ".png", does not count.
bool HasPictureSuffix(const std::string& name)
{
	static const char* const kSuffixes[] = {
		".png", ".jpg", ".jpeg", ".jpe", ".jfif", ".webp", ".gif", ".heic", ".heif", ".hif", ".avif"};
	std::string lower = name;
	// Taken as unsigned char because tolower is undefined for negative values, which bytes of
	// UTF-8 names can be.
	std::transform(lower.begin(), lower.end(), lower.begin(),
		[](unsigned char c) { return static_cast<char>(std::tolower(c)); });
	for (const char* suffix : kSuffixes) {
		const size_t length = std::strlen(suffix);
		if (lower.size() > length && lower.compare(lower.size() - length, length, suffix) == 0)
			return true;
	}
	return false;
}

// Tries 2, 4, 8 and so on. For a 4000x3000 picture fitted to 900x675 with maxFactor 8, a factor of
// 4 leaves 1000x750 and is kept, while 8 would leave 500x375, too small, so the result is 4.
int32 ShrinkFactor(Size picture, std::optional<Size> fitInto, int32 maxFactor)
{
	if (!fitInto)
		return 1;
	const Size fitted = FittedSize(picture, *fitInto);
	int32 factor = 1;
	while (factor * 2 <= maxFactor) {
		const int32 next = factor * 2;
		// Sizes are rounded up: 1001 pixels at a factor of 2 count as 501.
		if ((picture.width + next - 1) / next < fitted.width || (picture.height + next - 1) / next < fitted.height)
			break;
		factor = next;
	}
	return factor;
}

void MakeOpaque(BBitmap& bitmap)
{
	uint8* row = static_cast<uint8*>(bitmap.Bits());
	const int32 width = kits::WidthOf(bitmap), height = kits::HeightOf(bitmap);
	// Advances by BytesPerRow, not by 4 * width, as rows may be padded.
	for (int32 y = 0; y < height; y++, row += bitmap.BytesPerRow()) {
		for (int32 x = 0; x < width; x++)
			row[4 * x + 3] = 255;
	}
}

}  // namespace saverhost
