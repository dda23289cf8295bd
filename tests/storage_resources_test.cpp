// SPDX-License-Identifier: MIT
// The kits' storage side of icons: files, the resources kept in an ELF
// section of a file, and the icon the file manager shows for it.

#include "ChildProcess.h"
#include "PreviewPicture.h"
#include "SaverFixture.h"
#include "TestRules.h"
#include "image_test_support.h"

#include <Bitmap.h>
#include <File.h>
#include <NodeInfo.h>
#include <ScreenSaver.h>
#include <host/Resources.h>
#include <host/StaticAddOns.h>
#include <host/TypeIcons.h>

#include <elf.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8> Bytes;

// 34 characters without the NUL. ChoosesOwnIconThenTypeIcon uses that count to store the type
// unterminated, so a change of this string has to change the count there too.
const char kElfType[] = "application/x-vnd.Be-elfexecutable";

// One entry as ResourceBlock lays it out. The name is held without its NUL, which the writer adds
// and counts, while the data is written byte for byte, so a string resource has to bring its own
// NUL.
struct Resource {
	type_code type;
	int32 id;
	std::string name;
	Bytes data;
};

// Writes the lowest byte first whatever the machine's own order: 0x01020304 becomes 04 03 02 01.
void PutU32(Bytes& out, uint32 v)
{
	for (int i = 0; i < 4; i++)
		out.push_back(static_cast<uint8>(v >> (8 * i)));
}

// A resource block as the kits document it, written independently of the
// reader. The last entry is left unpadded.
Bytes ResourceBlock(const std::vector<Resource>& resources)
{
	// The header is 12 bytes: the magic, version 1 and the number of entries. An empty list still
	// gives a well-formed block with a count of 0.
	Bytes out = {'R', 'S', 'R', 'C'};
	PutU32(out, 1);
	PutU32(out, static_cast<uint32>(resources.size()));
	for (const Resource& r : resources) {
		// Padding comes before an entry rather than after it, which is what leaves the last one
		// unpadded. A type entry for kElfType ends at 12 + 16 + 10 + 35 = 73, so the next entry
		// starts at 76.
		while (out.size() % 4 != 0)
			out.push_back(0);
		PutU32(out, r.type);
		PutU32(out, static_cast<uint32>(r.id));
		// The stored length counts the NUL, so "BEOS:TYPE" is written as 10. The data follows the
		// name directly, with no padding between them.
		PutU32(out, static_cast<uint32>(r.name.size() + 1));
		PutU32(out, static_cast<uint32>(r.data.size()));
		out.insert(out.end(), r.name.begin(), r.name.end());
		out.push_back(0);
		out.insert(out.end(), r.data.begin(), r.data.end());
	}
	return out;
}

Bytes TypeData(const std::string& type)
{
	Bytes data(type.begin(), type.end());
	data.push_back(0);
	return data;
}

Resource TypeResource(const std::string& type)
{
	return {'MIMS', 2, "BEOS:TYPE", TypeData(type)};
}

// A recognisable own icon: a diagonal ramp of palette indices.
Bytes OwnIcon(size_t side = 32)
{
	Bytes icon(side * side);
	// Each value is row plus column plus 1, from 1 to 63 for a side of 32. The values stay above
	// 0, so the icon can't be mistaken for the all-zero pixels the tests expect when no icon was
	// drawn.
	for (size_t i = 0; i < icon.size(); i++)
		icon[i] = static_cast<uint8>((i / side + i % side) % 200 + 1);
	return icon;
}

Resource IconResource(const Bytes& icon)
{
	return {'ICON', 101, "QK:icon:32", icon};
}

// A small ELF file of the given class: its header, the section contents,
// and the section header table last, so that every shorter prefix of the
// file loses part of the table.
template <class Ehdr, class Shdr>
Bytes BuildElf(unsigned char elfClass, const std::vector<std::pair<std::string, Bytes>>& sections)
{
	// The name table begins with a NUL, so offset 0 is the empty name that the null section header
	// points to. With .text and .rsrc added, nameAt holds 1, 11 and 17.
	std::string names(1, '\0');
	std::vector<size_t> nameAt;
	nameAt.push_back(names.size());
	names += ".shstrtab";
	names.push_back('\0');
	for (const auto& section : sections) {
		nameAt.push_back(names.size());
		names += section.first;
		names.push_back('\0');
	}
	Bytes out(sizeof(Ehdr));
	// Two more headers than sections: index 0 stays all zero, as ELF wants, and index 1 is the
	// name table. The caller's section i is therefore header i + 2, which puts .rsrc at index 3 in
	// ElfWithResources.
	std::vector<Shdr> headers(sections.size() + 2);
	// Appends the contents and records where they landed. The offset must be taken before the
	// insert, and the name table must be complete before the first call, since its bytes are
	// copied then.
	auto place = [&](Shdr& header, size_t name, const uint8* data, size_t size) {
		header.sh_name = static_cast<uint32>(name);
		header.sh_type = SHT_PROGBITS;
		header.sh_flags = SHF_ALLOC;
		header.sh_offset = out.size();
		header.sh_size = size;
		header.sh_addralign = 1;
		out.insert(out.end(), data, data + size);
	};
	place(headers[1], nameAt[0], reinterpret_cast<const uint8*>(names.data()), names.size());
	headers[1].sh_type = SHT_STRTAB;
	for (size_t i = 0; i < sections.size(); i++)
		place(headers[i + 2], nameAt[i + 1], sections[i].second.data(), sections[i].second.size());
	// Brings the section header table that follows to a multiple of 8, the alignment its 64-bit
	// fields need.
	while (out.size() % 8 != 0)
		out.push_back(0);

	// The space for the file header was reserved at the start, but it is filled in last, because
	// e_shoff is known once all the contents and the padding are in place.
	Ehdr header{};
	std::memcpy(header.e_ident, ELFMAG, SELFMAG);
	header.e_ident[EI_CLASS] = elfClass;
	header.e_ident[EI_DATA] = ELFDATA2LSB;
	header.e_ident[EI_VERSION] = EV_CURRENT;
	header.e_type = ET_DYN;
	header.e_machine = elfClass == ELFCLASS64 ? EM_X86_64 : EM_386;
	header.e_version = EV_CURRENT;
	header.e_ehsize = sizeof(Ehdr);
	header.e_shentsize = sizeof(Shdr);
	header.e_shnum = static_cast<uint16>(headers.size());
	header.e_shstrndx = 1;
	header.e_shoff = out.size();
	std::memcpy(out.data(), &header, sizeof(header));
	const uint8* table = reinterpret_cast<const uint8*>(headers.data());
	out.insert(out.end(), table, table + headers.size() * sizeof(Shdr));
	return out;
}

Bytes ElfWith(unsigned char elfClass, const std::vector<std::pair<std::string, Bytes>>& sections)
{
	// The class picks the struct layouts and is also stamped into e_ident, so the two agree. A
	// test that wants them to disagree patches the finished bytes.
	return elfClass == ELFCLASS64 ? BuildElf<Elf64_Ehdr, Elf64_Shdr>(elfClass, sections)
								  : BuildElf<Elf32_Ehdr, Elf32_Shdr>(elfClass, sections);
}

Bytes ElfWithResources(unsigned char elfClass, const std::vector<Resource>& resources)
{
	return ElfWith(elfClass, {{".text", Bytes(40, 0x90)}, {".rsrc", ResourceBlock(resources)}});
}

// An in-memory file holding the bytes, for reading through a descriptor.
class MemoryFile {
public:
	// Owns the descriptor until the destructor closes it. A failed write leaves -1, which ReadFrom
	// reports. Empty input skips the write and still gives a valid empty file, which the
	// truncation test needs for length 0. After a write the file offset stands at the end, so a
	// reader has to choose its own position.
	explicit MemoryFile(const Bytes& bytes) : fFd(memfd_create("qk-test", MFD_CLOEXEC))
	{
		if (fFd >= 0 && !bytes.empty() && write(fFd, bytes.data(), bytes.size()) < 0) {
			close(fFd);
			fFd = -1;
		}
	}
	~MemoryFile()
	{
		if (fFd >= 0)
			close(fFd);
	}
	int Fd() const { return fFd; }

private:
	int fFd;
};

status_t ReadFrom(const Bytes& file, type_code type, const char* name, Bytes& data)
{
	MemoryFile memory(file);
	// EXPECT rather than ASSERT, because googletest's ASSERT macros return without a value and
	// can't be used in a function that returns a status.
	EXPECT_GE(memory.Fd(), 0);
	return kits::ReadResource(memory.Fd(), type, name, data);
}

Bytes IconBits(const BBitmap& icon)
{
	Bytes bits;
	// Copies row by row, stepping by BytesPerRow but keeping one byte per pixel of the width, so
	// row padding doesn't reach the comparison. This suits 8-bit bitmaps; a 32-pixel icon gives
	// 1024 bytes.
	const uint8* row = static_cast<const uint8*>(icon.Bits());
	int32 side = icon.Bounds().IntegerWidth() + 1;
	for (int32 y = 0; y <= icon.Bounds().IntegerHeight(); y++, row += icon.BytesPerRow())
		bits.insert(bits.end(), row, row + side);
	return bits;
}

Bytes TypeIconBits()
{
	// A missing icon becomes an empty vector instead of a read through null; the size check in the
	// first TypeIcons test then reports it.
	const uint8* bits = kits::LargeTypeIcon(kElfType);
	return bits == nullptr ? Bytes() : Bytes(bits, bits + 32 * 32);
}

// The file manager's icon for a file: the status and the bitmap's pixels.
status_t TrackerIconOf(const std::string& path, Bytes* bits)
{
	// A failed open isn't checked here: it shows in the status GetTrackerIcon returns. The bitmap
	// is new in each call and its pixels are handed back on failure too, so callers can check that
	// a failed lookup drew nothing. Pass null for bits when the status is enough.
	BFile file(path.c_str(), B_READ_ONLY);
	BNodeInfo info(&file);
	BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
	status_t status = info.GetTrackerIcon(&icon, B_LARGE_ICON);
	if (bits != nullptr)
		*bits = IconBits(icon);
	return status;
}

}  // namespace

TEST(TypeIcons, ElfExecutableIconIsOursWithTransparentSurround)
{
	Bytes icon = TypeIconBits();
	ASSERT_EQ(icon.size(), 1024u);
	// The same type in other letter case must give the same icon. The two calls supply the begin
	// and end of one range, so the lookup has to return the same address both times.
	EXPECT_EQ(icon, Bytes(kits::LargeTypeIcon("Application/X-Vnd.Be-ElfExecutable"),
						kits::LargeTypeIcon("Application/X-Vnd.Be-ElfExecutable") + 1024));
	// The corners and the outer ring show what lies under the icon.
	for (int i = 0; i < 32; i++) {
		EXPECT_EQ(icon[i], B_TRANSPARENT_MAGIC_CMAP8);
		// 31 * 32 = 992 is the index of the first pixel in the bottom row.
		EXPECT_EQ(icon[31 * 32 + i], B_TRANSPARENT_MAGIC_CMAP8);
	}
	// The count includes the transparent index, so at least four visible colours are asked for; a
	// blank or one-colour picture fails.
	std::set<uint8> colours(icon.begin(), icon.end());
	EXPECT_GE(colours.size(), 5u);
	EXPECT_EQ(kits::LargeTypeIcon("text/plain"), nullptr);
	EXPECT_EQ(kits::LargeTypeIcon(nullptr), nullptr);
}

TEST(AddonResources, BuiltAddonCarriesItsTypeAndShowsTheTypeIcon)
{
	BFile file(QK_ADDON_PATH, B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	BNodeInfo info(&file);
	char type[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(info.GetType(type), B_OK);
	EXPECT_STREQ(type, kElfType);
	BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
	// It has no icon of its own: what shows is the icon of its type.
	EXPECT_EQ(info.GetIcon(&icon, B_LARGE_ICON), B_ENTRY_NOT_FOUND);
	ASSERT_EQ(info.GetTrackerIcon(&icon, B_LARGE_ICON), B_OK);
	EXPECT_EQ(IconBits(icon), TypeIconBits());
}

TEST(AddonResources, TypeSurvivesCopyAndStrip)
{
	qktest::ScratchFolder dir;
	std::string copy = dir / "QK_Quaver";
	// Works on a copy because strip rewrites the file in place. strip --strip-all removes symbols
	// and debug data but keeps allocated sections, so the type survives as long as the resources
	// lie in one of those.
	std::filesystem::copy_file(QK_ADDON_PATH, copy);
	Bytes bits;
	EXPECT_EQ(TrackerIconOf(copy, &bits), B_OK);
	EXPECT_EQ(bits, TypeIconBits());
	if (qktest::RunProgram("strip", {"--strip-all", copy}, dir.Path()).status != 0)
		QK_NEED("strip is not installed (binutils)");
	EXPECT_EQ(TrackerIconOf(copy, &bits), B_OK);
	EXPECT_EQ(bits, TypeIconBits());
}

// Which icon shows for files of both ELF classes and various resources.
TEST(TrackerIcon, ChoosesOwnIconThenTypeIcon)
{
	struct Case {
		const char* what;
		std::vector<Resource> resources;
		status_t status;
		Bytes expected;
	};
	const Bytes own = OwnIcon();
	// An expected Bytes(1024, 0) means the bitmap was left as it was created. The 1000-byte icon
	// is short of the 1024 a 32 by 32 icon needs. The case without resources still has a .rsrc
	// section, holding a block that counts no entries.
	const std::vector<Case> cases = {
		{"own icon wins over the type's", {TypeResource(kElfType), IconResource(own)}, B_OK, own},
		{"own icon without a type", {IconResource(own)}, B_OK, own},
		{"type only", {TypeResource(kElfType)}, B_OK, TypeIconBits()},
		{"type in other case", {TypeResource("APPLICATION/x-vnd.be-ELFEXECUTABLE")}, B_OK,
			TypeIconBits()},
		{"type stored without its NUL", {{'MIMS', 2, "BEOS:TYPE", Bytes(kElfType, kElfType + 34)}},
			B_OK, TypeIconBits()},
		{"own icon of the wrong size falls back to the type",
			{TypeResource(kElfType), IconResource(Bytes(1000, 7))}, B_OK, TypeIconBits()},
		{"a type without an icon", {TypeResource("text/plain")}, B_ENTRY_NOT_FOUND, Bytes(1024, 0)},
		{"type under another resource type", {{'CSTR', 2, "BEOS:TYPE", TypeData(kElfType)}},
			B_ENTRY_NOT_FOUND, Bytes(1024, 0)},
		{"no resources at all", {}, B_ENTRY_NOT_FOUND, Bytes(1024, 0)},
	};
	qktest::ScratchFolder dir;
	for (unsigned char elfClass : {ELFCLASS32, ELFCLASS64}) {
		for (const Case& c : cases) {
			SCOPED_TRACE(std::string(c.what) + (elfClass == ELFCLASS64 ? " (ELF64)" : " (ELF32)"));
			std::string path = dir.Write("file", ElfWithResources(elfClass, c.resources));
			Bytes bits;
			EXPECT_EQ(TrackerIconOf(path, &bits), c.status);
			EXPECT_EQ(bits, c.expected);
		}
	}
}

TEST(TrackerIcon, FilesWithoutTypeOrIconGiveNone)
{
	qktest::ScratchFolder dir;
	// The text file holds the type's very name, so finding that string in the contents must not
	// count as a type. The bare ELF file has a valid section table in which no section is called
	// .rsrc.
	const std::vector<std::pair<const char*, std::string>> files = {
		{"plain text", dir.Write("notes.txt", std::string("application/x-vnd.Be-elfexecutable\n"))},
		{"empty file", dir.Write("empty", std::string())},
		{"ELF without a resource section", dir.Write("bare", ElfWith(ELFCLASS64, {{".text", Bytes(8)}}))},
		{"shared library without resources", QK_KITS_PATH},
	};
	for (const auto& [what, path] : files) {
		SCOPED_TRACE(what);
		Bytes bits;
		EXPECT_EQ(TrackerIconOf(path, &bits), B_ENTRY_NOT_FOUND);
		EXPECT_EQ(bits, Bytes(1024, 0));
	}
}

TEST(TrackerIcon, RefusesBitmapsThatCannotHoldTheIcon)
{
	BFile file(QK_ADDON_PATH, B_READ_ONLY);
	BNodeInfo info(&file);
	// The size must match exactly: 16 by 16 is too small, and 33 by 32 is refused although the
	// icon would fit in it. The third bitmap has the right size but the wrong colour space.
	BBitmap small(BRect(0, 0, 15, 15), B_CMAP8);
	BBitmap wide(BRect(0, 0, 32, 31), B_CMAP8);
	BBitmap rgb(BRect(0, 0, 31, 31), B_RGB32);
	EXPECT_EQ(info.GetTrackerIcon(&small, B_LARGE_ICON), B_BAD_VALUE);
	EXPECT_EQ(info.GetTrackerIcon(&wide, B_LARGE_ICON), B_BAD_VALUE);
	EXPECT_EQ(info.GetTrackerIcon(&rgb, B_LARGE_ICON), B_BAD_VALUE);
	EXPECT_EQ(info.GetTrackerIcon(nullptr, B_LARGE_ICON), B_BAD_VALUE);
	// The kits keep no small icons for types.
	EXPECT_EQ(info.GetTrackerIcon(&small, B_MINI_ICON), B_ENTRY_NOT_FOUND);

	// A node info over a file that was never opened, and one given no file at all, both answer
	// B_NO_INIT when asked for an icon, even with a suitable bitmap.
	BFile unset;
	BNodeInfo none(&unset);
	BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
	EXPECT_EQ(none.InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(none.GetTrackerIcon(&icon, B_LARGE_ICON), B_NO_INIT);
	BNodeInfo empty;
	EXPECT_EQ(empty.GetTrackerIcon(&icon, B_LARGE_ICON), B_NO_INIT);
}

TEST(TrackerIcon, SmallOwnIcon)
{
	qktest::ScratchFolder dir;
	// The file gets no type resource, so matching pixels can only come from its own small icon.
	Bytes mini = OwnIcon(16);
	std::string path = dir.Write("file",
		ElfWithResources(ELFCLASS64, {{'MICN', 101, "QK:icon:16", mini}}));
	BFile file(path.c_str(), B_READ_ONLY);
	BNodeInfo info(&file);
	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	ASSERT_EQ(info.GetTrackerIcon(&icon, B_MINI_ICON), B_OK);
	EXPECT_EQ(IconBits(icon), mini);
}

TEST(ResourceBlock, MalformedBlocksAreRejectedWhole)
{
	Bytes good = ResourceBlock({TypeResource(kElfType), IconResource(OwnIcon())});
	// Overwrites one 32-bit field in a fresh copy, so each case has a single fault. The value is
	// copied in the machine's byte order, which must be little-endian to match the block.
	auto with = [&](size_t at, uint32 value) {
		Bytes block = good;
		std::memcpy(block.data() + at, &value, 4);
		return block;
	};
	// Offsets in the block: header 12 bytes, then the first entry's type,
	// id, name length, data length, "BEOS:TYPE\0", then its data.
	const size_t nameLength = 12 + 8, dataLength = 12 + 12, name = 12 + 16;
	Bytes noNul = good;
	noNul[name + 9] = 'X';
	Bytes cut(good.begin(), good.end() - 1);
	const std::vector<std::pair<const char*, Bytes>> cases = {
		{"bad magic", with(0, 0x21525352)},
		{"unknown version", with(4, 2)},
		{"more entries than there are", with(8, 3)},
		{"empty name", with(nameLength, 0)},
		{"name past the end", with(nameLength, 0xfffffff0)},
		{"name without its NUL", noNul},
		{"name cut before its NUL", with(nameLength, 5)},
		{"name with an inner NUL", with(nameLength, 12)},
		{"data past the end", with(dataLength, 0xffffffff)},
		{"last entry cut short", cut},
		{"shorter than a header", Bytes(good.begin(), good.begin() + 11)},
	};
	for (const auto& [what, block] : cases) {
		SCOPED_TRACE(what);
		Bytes data;
		// The entry asked for is the first one, yet a fault in the second, as in the block cut
		// short, must fail the lookup too: the block is checked to its end before anything is
		// returned.
		EXPECT_EQ(ReadFrom(ElfWith(ELFCLASS64, {{".rsrc", block}}), 'MIMS', "BEOS:TYPE", data),
			B_BAD_DATA);
	}
	Bytes data;
	// The undamaged block reads back, so the failures above come from the patches and not from the
	// way the block is built.
	ASSERT_EQ(ReadFrom(ElfWith(ELFCLASS64, {{".rsrc", good}}), 'ICON', "QK:icon:32", data),
		B_OK);
	EXPECT_EQ(data, OwnIcon());
}

TEST(ResourceBlock, FirstOfTwoMatchingEntriesWins)
{
	Bytes block = ResourceBlock({TypeResource("first/type"), TypeResource("second/type")});
	Bytes data;
	ASSERT_EQ(ReadFrom(ElfWith(ELFCLASS32, {{".rsrc", block}}), 'MIMS', "BEOS:TYPE", data), B_OK);
	EXPECT_EQ(data, TypeData("first/type"));
	// A sound block without the name asked for answers B_NAME_NOT_FOUND, which keeps absence apart
	// from the B_BAD_DATA of a damaged block.
	EXPECT_EQ(ReadFrom(ElfWith(ELFCLASS32, {{".rsrc", block}}), 'MIMS', "BEOS:NAME", data),
		B_NAME_NOT_FOUND);
}

// Every shorter prefix of a file loses part of its section table.
TEST(ResourceReader, TruncatedFilesGiveNoResources)
{
	Bytes file = ElfWithResources(ELFCLASS64, {TypeResource(kElfType), IconResource(OwnIcon())});
	for (size_t length = 0; length < file.size(); length++) {
		Bytes data;
		status_t status = ReadFrom(Bytes(file.begin(), file.begin() + length), 'ICON',
			"QK:icon:32", data);
		// Which error comes back depends on where the cut falls, so any failure is accepted here.
		EXPECT_NE(status, B_OK) << "length " << length;
	}

	qktest::ScratchFolder dir;
	std::string copy = dir / "QK_Quaver";
	std::filesystem::copy_file(QK_ADDON_PATH, copy);
	uintmax_t size = std::filesystem::file_size(copy);
	// The lengths must go downwards, because the same copy is cut each time: growing it again
	// would append zeros and not bring back the lost bytes.
	for (uintmax_t length : {size - 1, size - 64, size / 2, uintmax_t(64), uintmax_t(16),
			 uintmax_t(4), uintmax_t(0)}) {
		std::filesystem::resize_file(copy, length);
		EXPECT_EQ(TrackerIconOf(copy, nullptr), B_ENTRY_NOT_FOUND) << "length " << length;
	}
}

// Damage anywhere in a small file: the reader stays inside what it read
// (the sanitizer build checks that) and never hands out more than the file.
TEST(ResourceReader, DamagedFilesNeverReadOutOfBounds)
{
	for (unsigned char elfClass : {ELFCLASS32, ELFCLASS64}) {
		// A 4 by 4 icon keeps the file small, since every byte of it is damaged in four ways and
		// the whole file is read again for each.
		Bytes file = ElfWithResources(elfClass, {TypeResource(kElfType), IconResource(OwnIcon(4))});
		for (size_t at = 0; at < file.size(); at++) {
			for (uint8 value : {uint8(0), uint8(0xff), uint8(file[at] ^ 0x80), uint8(file[at] + 1)}) {
				Bytes damaged = file;
				damaged[at] = value;
				Bytes data;
				status_t status = ReadFrom(damaged, 'MIMS', "BEOS:TYPE", data);
				// Success is allowed, as many bytes, such as those of .text, don't matter to the
				// lookup. What counts is that the data is no longer than the file and that a
				// failure is one of the two known errors.
				if (status == B_OK)
					EXPECT_LE(data.size(), damaged.size());
				else
					EXPECT_TRUE(status == B_BAD_DATA || status == B_NAME_NOT_FOUND) << status;
			}
		}
	}
}

TEST(ResourceReader, HeadersPointingOutsideTheFile)
{
	Bytes file = ElfWithResources(ELFCLASS64, {TypeResource(kElfType)});
	Elf64_Ehdr header;
	std::memcpy(&header, file.data(), sizeof(header));
	// Finds a section header through the e_shoff of the undamaged file, so it still points to the
	// right place in a copy whose own header was changed.
	auto sectionAt = [&](Bytes& bytes, int index) {
		return bytes.data() + header.e_shoff + index * sizeof(Elf64_Shdr);
	};
	auto patch = [&](auto change) {
		Bytes bytes = file;
		change(bytes);
		Bytes data;
		return ReadFrom(bytes, 'MIMS', "BEOS:TYPE", data);
	};
	// Writes 8 bytes, which fits the offset and size fields of the 64-bit structs. Narrower
	// fields, such as e_shentsize and sh_name, are copied by hand below so that their neighbours
	// stay intact.
	auto setField = [](uint8* at, uint64 value) { std::memcpy(at, &value, sizeof(value)); };
	// The table is 4 * 64 = 256 bytes long, so adding that to this offset wraps round 64 bits to
	// 247, which would pass a plain comparison with the file size.
	EXPECT_EQ(patch([&](Bytes& b) { setField(b.data() + offsetof(Elf64_Ehdr, e_shoff), ~0ull - 8); }),
		B_BAD_DATA);
	// An entry size of 8 is smaller than the 64-byte section header the reader has to take from
	// each entry.
	EXPECT_EQ(patch([&](Bytes& b) {
		uint16 tiny = 8;
		std::memcpy(b.data() + offsetof(Elf64_Ehdr, e_shentsize), &tiny, 2);
	}), B_BAD_DATA);
	// The resource section (index 3) reaching past the end, or wrapping.
	EXPECT_EQ(patch([&](Bytes& b) { setField(sectionAt(b, 3) + offsetof(Elf64_Shdr, sh_size), 1 << 20); }),
		B_BAD_DATA);
	// Offset plus size wraps here to size - 1, which looks like a place inside the file unless the
	// check allows for overflow.
	EXPECT_EQ(patch([&](Bytes& b) {
		setField(sectionAt(b, 3) + offsetof(Elf64_Shdr, sh_offset), ~0ull);
	}), B_BAD_DATA);
	// The names table reaching past the end.
	EXPECT_EQ(patch([&](Bytes& b) { setField(sectionAt(b, 1) + offsetof(Elf64_Shdr, sh_size), 1 << 19); }),
		B_BAD_DATA);
	// A name offset past the names table: that section is simply unnamed.
	EXPECT_EQ(patch([&](Bytes& b) {
		uint32 far = 0x7fffffff;
		std::memcpy(sectionAt(b, 3) + offsetof(Elf64_Shdr, sh_name), &far, 4);
	}), B_NAME_NOT_FOUND);
	// A big-endian or unknown-class file carries no resources we can read.
	EXPECT_EQ(patch([](Bytes& b) { b[EI_DATA] = ELFDATA2MSB; }), B_NAME_NOT_FOUND);
	// An unknown class counts as damage, whereas the other byte order above counts as a file
	// without resources.
	EXPECT_EQ(patch([](Bytes& b) { b[EI_CLASS] = 7; }), B_BAD_DATA);
}

TEST(File, SetToReportsWhyItCannotOpen)
{
	qktest::ScratchFolder dir;
	std::string path = dir.Write("file", std::string("contents"));
	struct Case {
		const char* what;
		std::string path;
		status_t status;
	};
	const std::vector<Case> cases = {
		{"a file", path, B_OK},
		{"a missing file", (dir / "missing"), B_ENTRY_NOT_FOUND},
		{"below a file", path + "/below", B_ENTRY_NOT_FOUND},
		{"a folder", dir.Path(), B_IS_A_DIRECTORY},
		{"an empty path", "", B_BAD_VALUE},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		// A new object for each case, so no state carries over. InitCheck must repeat what SetTo
		// returned, and a failed open must leave the file unreadable.
		BFile file;
		EXPECT_EQ(file.SetTo(c.path.c_str(), B_READ_ONLY), c.status);
		EXPECT_EQ(file.InitCheck(), c.status);
		EXPECT_EQ(file.IsReadable(), c.status == B_OK);
		EXPECT_FALSE(file.IsWritable());
	}
	BFile none;
	EXPECT_EQ(none.SetTo(nullptr, B_READ_ONLY), B_BAD_VALUE);
}

TEST(File, ReadOnlyKeepsContentsAndTheOpenNode)
{
	qktest::ScratchFolder dir;
	std::string path = dir.Write("file", std::string("contents"));
	// B_ERASE_FILE together with read-only access must not empty the file; the size of 8 checked
	// below proves that it didn't.
	BFile file(path.c_str(), B_READ_ONLY | B_ERASE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	off_t size = 0;
	ASSERT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 8);
	// The open file stays readable after its name is gone.
	std::filesystem::remove(path);
	// One byte more than is read, and zeroed, so that the 8 characters end in a NUL for
	// EXPECT_STREQ.
	char buffer[9] = {};
	EXPECT_EQ(file.ReadAt(0, buffer, 8), 8);
	EXPECT_STREQ(buffer, "contents");
	EXPECT_EQ(file.Write("x", 1), static_cast<ssize_t>(B_FILE_ERROR));
}

TEST(File, FifoOpensWithoutWaitingAndHasNoResources)
{
	qktest::ScratchFolder dir;
	std::string path = dir / "fifo";
	// Opening a fifo for reading normally blocks until a writer comes. None comes here, so a
	// blocking open would hang the test instead of failing it.
	ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
	Bytes bits;
	EXPECT_EQ(TrackerIconOf(path, &bits), B_ENTRY_NOT_FOUND);
}

// An add-on linked into the program: found by its path without a file to
// load, only its own symbols, and its resources for the file at that path
// in place of what the file holds, so that its preview finds its icon.
TEST(StaticAddOn, LoadsWithoutDlopenAndShowsItsPreview)
{
	qktest::ScratchFolder dir;
	// The file at the registered path is plain text, so a successful load can't have come from the
	// dynamic loader.
	const std::string path = dir.Write("QK_Quaver", "not an add-on file");
	const std::string other = dir.Write("other", "not an add-on file either");
	int32 version = 0;
	ASSERT_EQ(kits::RegisterStaticAddOn({path,
		{{"instantiate_screen_saver", reinterpret_cast<void*>(&instantiate_screen_saver)},
			{"saverVersionID", &version}},
		ResourceBlock({TypeResource(kElfType)})}), B_OK);

	image_id image = load_add_on(path.c_str());
	ASSERT_GT(image, 0);
	void* factory = NULL;
	EXPECT_EQ(get_image_symbol(image, "saverVersionID", B_SYMBOL_TYPE_DATA, &factory), B_OK);
	EXPECT_EQ(factory, &version);
	// A program has a main of its own, but it wasn't registered, so the lookup must not fall back
	// to the program's symbols. The factory is looked up after this, since the same variable is
	// then called as a function.
	EXPECT_EQ(get_image_symbol(image, "main", B_SYMBOL_TYPE_TEXT, &factory), B_MISSING_SYMBOL);
	ASSERT_EQ(get_image_symbol(image, "instantiate_screen_saver", B_SYMBOL_TYPE_TEXT, &factory),
		B_OK);
	image_info info;
	ASSERT_EQ(get_image_info(image, &info), B_OK);
	EXPECT_EQ(std::string(info.name), path);

	BMessage settings;
	BScreenSaver* saver
		= reinterpret_cast<BScreenSaver* (*)(BMessage*, image_id)>(factory)(&settings, image);
	qktest::OffscreenView out(80, 60, B_RGB32);
	ASSERT_EQ(saver->StartSaver(&out.view, true), B_OK);
	saver->Draw(&out.view, 0);
	// 24 = (80 - 32) / 2 and 14 = (60 - 32) / 2, the left and top of a 32 by 32 icon centred in
	// the view.
	qktest::ExpectPreviewPicture(out.raster, 24, 14);
	saver->StopSaver();
	// The saver goes before its image is unloaded, because its code belongs to that image. The
	// second unload must fail, which shows that the first one ended the id.
	delete saver;
	EXPECT_EQ(unload_add_on(image), B_OK);
	EXPECT_EQ(unload_add_on(image), B_BAD_IMAGE_ID);

	// Other files keep what they hold: here, nothing.
	Bytes bits;
	EXPECT_EQ(TrackerIconOf(other, &bits), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(load_add_on((dir / "elsewhere").c_str()), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(kits::RegisterStaticAddOn({"", {}, {}}), B_BAD_VALUE);
}
