// SPDX-License-Identifier: MIT
#include "AddonFileCheck.h"

#include "../support/FileRange.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kits {

namespace {

#if defined(__x86_64__)
// Decides from the headers alone whether a file can be handed to the dynamic loader.
// CheckAddonFile() opens the file and CheckOpenFile() tests the descriptor in stages, each relying
// on the one before: identification bytes, ELF header, program header table, then each segment's
// range. The first failed test sets the reason and ends the check. The constants here describe the
// running program, which an add-on must match.
const unsigned kMachine = EM_X86_64;
#elif defined(__aarch64__)
const unsigned kMachine = EM_AARCH64;
#elif defined(__i386__)
const unsigned kMachine = EM_386;
#elif defined(__arm__)
const unsigned kMachine = EM_ARM;
#elif defined(__riscv)
const unsigned kMachine = EM_RISCV;
#elif defined(__powerpc64__)
const unsigned kMachine = EM_PPC64;
#elif defined(__s390x__)
const unsigned kMachine = EM_S390;
#else
const unsigned kMachine = EM_NONE;  // unknown here: any machine passes
#endif

const unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
const unsigned char kData = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// Program headers are read into memory only up to this many; real files
// have about a dozen.
const unsigned kMaxSegments = 4096;

// Returns false so that a failed test can set its reason and leave in one statement.
bool Fail(std::string* reason, const char* text)
{
	*reason = text;
	return false;
}

bool CheckOpenFile(int fd, std::string* reason)
{
	struct stat st;
	if (fstat(fd, &st) != 0)
		return Fail(reason, "cannot read the file");
	if (!S_ISREG(st.st_mode))
		return Fail(reason, "not a regular file");
	const uint64_t fileSize = static_cast<uint64_t>(st.st_size);

	// The identification bytes come first because class and byte order decide how the rest of the
	// header must be read.
	unsigned char ident[EI_NIDENT];
	// A 3-byte file is reported as too short; a 10-byte one passes SELFMAG (4) but not EI_NIDENT
	// (16), so it is reported as not ELF.
	if (fileSize < sizeof(ident) || ReadExactly(fd, 0, ident, sizeof(ident)) != B_OK
		|| std::memcmp(ident, ELFMAG, SELFMAG) != 0)
		return Fail(reason, fileSize < SELFMAG ? "too short to be a shared object"
			: "not an ELF file");
	if (ident[EI_CLASS] != kClass)
		return Fail(reason, sizeof(void*) == 8 ? "not a 64-bit ELF file" : "not a 32-bit ELF file");
	if (ident[EI_DATA] != kData)
		return Fail(reason, "an ELF file of the other byte order");
	if (ident[EI_VERSION] != EV_CURRENT)
		return Fail(reason, "an ELF file of an unknown version");

	ElfW(Ehdr) header;
	if (fileSize < sizeof(header) || ReadExactly(fd, 0, &header, sizeof(header)) != B_OK)
		return Fail(reason, "truncated: the ELF header is incomplete");
	if (header.e_type != ET_DYN)
		return Fail(reason, "not a shared object");
	if (kMachine != EM_NONE && header.e_machine != kMachine)
		return Fail(reason, "built for another machine");
	// PN_XNUM is no count: it says that the real number is stored in a section header.
	if (header.e_phnum == 0 || header.e_phnum == PN_XNUM || header.e_phnum > kMaxSegments)
		return Fail(reason, "no usable program headers");
	// The table is read straight into an array of ElfW(Phdr), so the file's entry size must equal
	// the struct's.
	if (header.e_phentsize != sizeof(ElfW(Phdr)))
		return Fail(reason, "program headers of the wrong size");
	const uint64_t tableSize = uint64_t(header.e_phnum) * sizeof(ElfW(Phdr));
	if (!InsideFile(header.e_phoff, tableSize, fileSize))
		return Fail(reason, "truncated: the program headers end past the end of the file");

	std::vector<ElfW(Phdr)> segments(header.e_phnum);
	if (ReadExactly(fd, header.e_phoff, segments.data(), tableSize) != B_OK)
		return Fail(reason, "cannot read the program headers");
	bool loadable = false;
	for (const ElfW(Phdr)& segment : segments) {
		if (segment.p_type == PT_LOAD) {
			loadable = true;
			if (segment.p_filesz > segment.p_memsz)
				return Fail(reason, "a loadable segment is larger in the file than in memory");
		}
		// A segment without file bytes, such as one of zeroed data only, has no range to check, so
		// its offset is ignored.
		if (segment.p_filesz > 0 && !InsideFile(segment.p_offset, segment.p_filesz, fileSize))
			return Fail(reason, segment.p_type == PT_LOAD
				? "truncated: a loadable segment ends past the end of the file"
				: "truncated: a segment ends past the end of the file");
	}
	if (!loadable)
		return Fail(reason, "no loadable segment");
	return true;
}

}  // namespace

bool CheckAddonFile(const char* path, std::string* reason)
{
	// O_NONBLOCK keeps open() from waiting for a writer when the path is a FIFO; the regular file
	// test then refuses it.
	int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (fd < 0) {
		*reason = std::strerror(errno);
		return false;
	}
	bool whole = CheckOpenFile(fd, reason);
	// CheckOpenFile() returns from many places, so the descriptor is closed here, once for all of
	// them.
	close(fd);
	return whole;
}

}  // namespace kits
