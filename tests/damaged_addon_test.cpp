// SPDX-License-Identifier: MIT
// Add-on files as a failed download, a full disk or a wrong build leave
// them: the loader refuses them before the dynamic loader maps them.

#include "SaverhostProcess.h"
#include "image_test_support.h"

#include <image.h>
#include <host/AddonLoadError.h>

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qktest::ScratchFolder;

// Tests damage copies of these bytes in a scratch folder; the built add-on itself is only read.
std::string AddonBytes()
{
	return qktest::ReadAll(QK_ADDON_PATH);
}

// Where the last segment with file contents ends: every byte before it is
// mapped when the file is loaded.
uint64_t SegmentsEnd(const std::string& file)
{
	// Copied out with memcpy because bytes in a string need not be aligned for the ELF structures.
	// The file must be whole: nothing here checks that the headers fit.
	ElfW(Ehdr) header;
	std::memcpy(&header, file.data(), sizeof(header));
	uint64_t end = 0;
	for (unsigned i = 0; i < header.e_phnum; i++) {
		ElfW(Phdr) segment;
		std::memcpy(&segment, file.data() + header.e_phoff + i * sizeof(segment), sizeof(segment));
		// Taking the maximum makes the order of the segments irrelevant. p_filesz counts only
		// bytes stored in the file, not the zero-filled memory that p_memsz may add.
		end = std::max<uint64_t>(end, segment.p_offset + segment.p_filesz);
	}
	return end;
}

// Loads the bytes as an add-on file; the reason when refused, else "".
std::string LoadRefusal(const ScratchFolder& folder, const std::string& bytes)
{
	std::string path = folder.Write("QK_Quaver", bytes);
	image_id image = load_add_on(path.c_str());
	// Unloaded at once, so that the next copy written under the same name does not meet an image
	// still loaded from it.
	if (image >= 0) {
		unload_add_on(image);
		return "";
	}
	// An empty string means the file loaded, so a refusal without a reason needs a text of its
	// own.
	std::string reason = kits::AddonLoadError();
	return reason.empty() ? "(no reason given)" : reason;
}

TEST(DamagedAddon, TruncatedCopiesAreRefusedAtEveryLength)
{
	ScratchFolder folder;
	const std::string whole = AddonBytes();
	ASSERT_GT(whole.size(), 4096u);
	const uint64_t end = SegmentsEnd(whole);
	ASSERT_LE(end, whole.size());

	ElfW(Ehdr) header;
	std::memcpy(&header, whole.data(), sizeof(header));
	// The cuts fall inside the magic, after the identification bytes, just short of and just past
	// the ELF header, one byte short of the full program header table, and then within the
	// segments. With a 64-byte header followed directly by 9 entries of 56 bytes, the table would
	// end at 568 and the cut would be at 567.
	const size_t lengths[] = {0, 3, 16, sizeof(header) - 1, sizeof(header) + 8,
		size_t(header.e_phoff + header.e_phnum * sizeof(ElfW(Phdr)) - 1), 4096, size_t(end / 2),
		size_t(end - 4096), size_t(end - 1)};
	for (size_t length : lengths) {
		SCOPED_TRACE("first " + std::to_string(length) + " bytes");
		EXPECT_NE(LoadRefusal(folder, whole.substr(0, length)), "");
	}
	// The whole file, and one cut after its last segment, still load.
	EXPECT_EQ(LoadRefusal(folder, whole), "");
	// Bytes past the last segment, such as a section header table placed there, are not needed for
	// loading, so this cut is no damage.
	EXPECT_EQ(LoadRefusal(folder, whole.substr(0, end)), "");
}

// Each case overwrites one header field in an otherwise whole file, so the expected reason can
// only come from that field.
TEST(DamagedAddon, HeadersForAnotherMachineOrKindAreRefused)
{
	ScratchFolder folder;
	const std::string whole = AddonBytes();
	struct Case {
		const char* what;
		size_t offset;
		std::string bytes;
		const char* reason;
	};
	// Gives the two bytes in this machine's order, which is also the order of an add-on built for
	// it.
	auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
	// The magic is written as two literals because E is a hex digit and would otherwise be read as
	// part of the \x7f escape. The last case claims 4000 program headers; at 56 bytes each the
	// table would take 224000 bytes, and the loader should find the file too short for it.
	const Case cases[] = {
		{"no ELF magic", 0, "\x7f" "ELG", "not an ELF file"},
		{"the other class", EI_CLASS, std::string(1, char(ELFCLASS32)), "64-bit"},
		{"the other byte order", EI_DATA, std::string(1, char(ELFDATA2MSB)), "byte order"},
		{"an executable", offsetof(ElfW(Ehdr), e_type), u16(ET_EXEC), "not a shared object"},
		{"a relocatable object", offsetof(ElfW(Ehdr), e_type), u16(ET_REL), "not a shared object"},
		{"another machine", offsetof(ElfW(Ehdr), e_machine), u16(EM_SPARC), "another machine"},
		{"odd program header size", offsetof(ElfW(Ehdr), e_phentsize), u16(12), "wrong size"},
		{"no program headers", offsetof(ElfW(Ehdr), e_phnum), u16(0), "no usable program headers"},
		{"too many program headers", offsetof(ElfW(Ehdr), e_phnum), u16(4000), "truncated"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::string bytes = whole;
		// The replacement is as long as what it replaces, so the file keeps its size and all other
		// offsets stay valid.
		bytes.replace(c.offset, c.bytes.size(), c.bytes);
		// If the copy loads, the result is "" and the search fails, so this also checks that it
		// was refused. The second load, for the message, happens only on failure.
		EXPECT_NE(LoadRefusal(folder, bytes).find(c.reason), std::string::npos)
			<< LoadRefusal(folder, bytes);
	}
}

// These fixtures load without complaint; the mismatch shows only when a symbol is looked up with a
// kind.
TEST(DamagedAddon, SymbolsOfTheWrongKindAreRefused)
{
	struct Case {
		const char* fixture;
		const char* symbol;
		int32 kind;
		status_t expected;
	};
	// The same symbol is asked for with different kinds: DataFactory's factory is refused as text
	// but found as any, and CodeVersion's version is refused as data but found as text.
	const Case cases[] = {
		{"DataFactory", "instantiate_screen_saver", B_SYMBOL_TYPE_TEXT, B_BAD_TYPE},
		{"DataFactory", "instantiate_screen_saver", B_SYMBOL_TYPE_ANY, B_OK},
		{"DataFactory", "saverVersionID", B_SYMBOL_TYPE_DATA, B_OK},
		{"CodeVersion", "saverVersionID", B_SYMBOL_TYPE_DATA, B_BAD_TYPE},
		{"CodeVersion", "saverVersionID", B_SYMBOL_TYPE_TEXT, B_OK},
		{"CodeVersion", "instantiate_screen_saver", B_SYMBOL_TYPE_TEXT, B_OK},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.fixture) + " " + c.symbol);
		image_id image = load_add_on((std::string(QK_FIXTURE_DIR) + "/" + c.fixture).c_str());
		ASSERT_GE(image, 0) << kits::AddonLoadError();
		void* symbol = NULL;
		EXPECT_EQ(get_image_symbol(image, c.symbol, c.kind, &symbol), c.expected);
		// The pointer starts as NULL and must still be NULL after a refused lookup, so a caller
		// never gets an address of the wrong kind.
		EXPECT_EQ(symbol != NULL, c.expected == B_OK);
		unload_add_on(image);
	}
}

TEST(DamagedAddon, SaverhostRefusesEachWithOneLineAndStatus1)
{
	ScratchFolder folder;
	const std::string whole = AddonBytes();
	// Half of the mapped length leaves the start of the file readable, so the complaint is about
	// truncation and not about a file too short to be ELF.
	const std::string cut = folder.Write("Cut", whole.substr(0, SegmentsEnd(whole) / 2));
	struct Case {
		std::string addon;
		const char* says;
	};
	const Case cases[] = {
		{cut, "truncated"},
		{folder.Write("Empty", ""), "too short"},
		{std::string(QK_FIXTURE_DIR) + "/DataFactory", "a data symbol, not a function"},
		{std::string(QK_FIXTURE_DIR) + "/CodeVersion", "a function, not a data symbol"},
	};
	for (const Case& c : cases) {
		// Four add-ons under three commands make twelve runs, since each command must refuse a bad
		// add-on in the same way.
		for (const char* command : {"run", "preview", "config"}) {
			SCOPED_TRACE(std::string(command) + " " + c.addon);
			// Only "run" begins with r, so it gets a .gif output and the other two a .png.
			std::vector<std::string> args = {command, c.addon, "--settings", folder / "none.settings",
				"--out", folder / (std::string(command) + (command[0] == 'r' ? ".gif" : ".png"))};
			qktest::ProcessResult result = qktest::RunSaverhost(args, folder.Path());
			EXPECT_EQ(result.status, 1);
			EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err));
			EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
		}
	}
}

}  // namespace
