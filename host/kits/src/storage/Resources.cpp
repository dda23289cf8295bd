// SPDX-License-Identifier: MIT
#include <host/Resources.h>

#include "../kernel/StaticAddOnTable.h"
#include "../support/FileRange.h"

#include <elf.h>
#include <sys/stat.h>

#include <bit>
#include <algorithm>
#include <cstring>

// Section headers and the block are read straight into native structures.
static_assert(std::endian::native == std::endian::little);

namespace {

// Files are outside input: cap what one section may make us allocate.
const uint64 kMaxNamesSize = 1 << 20;
const uint64 kMaxBlockSize = 16 << 20;

struct Span {
	uint64 offset;
	uint64 size;
};

// The file span of the named section, for either ELF class.
template <class Ehdr, class Shdr>
status_t FindSection(int fd, uint64 fileSize, const char* wanted, Span* found)
{
	Ehdr header;
	if (fileSize < sizeof(header))
		return B_BAD_DATA;
	status_t status = kits::ReadExactly(fd, 0, &header, sizeof(header));
	if (status != B_OK)
		return status;
	uint64 count = header.e_shnum, entrySize = header.e_shentsize;
	// Files with extended section numbering carry no resources of ours.
	if (count == 0 || header.e_shstrndx == SHN_UNDEF || header.e_shstrndx >= count)
		return B_NAME_NOT_FOUND;
	if (entrySize < sizeof(Shdr) || !kits::InsideFile(header.e_shoff, count * entrySize, fileSize))
		return B_BAD_DATA;

	auto readSection = [&](uint64 index, Shdr* section) {
		return kits::ReadExactly(fd, header.e_shoff + index * entrySize, section, sizeof(*section));
	};
	Shdr namesSection;
	if ((status = readSection(header.e_shstrndx, &namesSection)) != B_OK)
		return status;
	if (namesSection.sh_type == SHT_NOBITS || namesSection.sh_size > kMaxNamesSize
		|| !kits::InsideFile(namesSection.sh_offset, namesSection.sh_size, fileSize))
		return B_BAD_DATA;
	std::vector<char> names(namesSection.sh_size);
	if (!names.empty()
		&& (status = kits::ReadExactly(fd, namesSection.sh_offset, names.data(), names.size())) != B_OK)
		return status;

	size_t wantedLength = std::strlen(wanted);
	for (uint64 i = 0; i < count; i++) {
		Shdr section;
		if ((status = readSection(i, &section)) != B_OK)
			return status;
		uint64 at = section.sh_name;
		if (at >= names.size() || names.size() - at <= wantedLength
			|| std::memcmp(names.data() + at, wanted, wantedLength + 1) != 0)
			continue;
		if (section.sh_type == SHT_NOBITS
			|| !kits::InsideFile(section.sh_offset, section.sh_size, fileSize))
			return B_BAD_DATA;
		found->offset = section.sh_offset;
		found->size = section.sh_size;
		return B_OK;
	}
	return B_NAME_NOT_FOUND;
}

uint32 ReadU32(const uint8* p)
{
	uint32 v;
	std::memcpy(&v, p, sizeof(v));
	return v;
}

// The data of the first matching entry of a resource block.
status_t FindEntry(const std::vector<uint8>& block, type_code type, const char* name,
	std::vector<uint8>& data)
{
	const size_t headerSize = 12, entryHeaderSize = 16;
	if (block.size() < headerSize || std::memcmp(block.data(), kits::kResourceMagic, 4) != 0
		|| ReadU32(block.data() + 4) != kits::kResourceVersion)
		return B_BAD_DATA;
	uint64 count = ReadU32(block.data() + 8);
	const uint8* match = NULL;
	size_t matchLength = 0;
	size_t at = headerSize;
	// Every entry is checked, not only those before a match: a block that
	// breaks the format anywhere is rejected whole.
	for (uint64 i = 0; i < count; i++) {
		if (block.size() - at < entryHeaderSize)
			return B_BAD_DATA;
		const uint8* entry = block.data() + at;
		uint32 entryType = ReadU32(entry);
		uint64 nameLength = ReadU32(entry + 8), dataLength = ReadU32(entry + 12);
		at += entryHeaderSize;
		if (nameLength == 0 || nameLength > block.size() - at)
			return B_BAD_DATA;
		const char* entryName = reinterpret_cast<const char*>(block.data() + at);
		if (std::memchr(entryName, '\0', nameLength) != entryName + nameLength - 1)
			return B_BAD_DATA;
		at += nameLength;
		if (dataLength > block.size() - at)
			return B_BAD_DATA;
		if (match == NULL && entryType == type && std::strcmp(entryName, name) == 0) {
			match = block.data() + at;
			matchLength = dataLength;
		}
		at += dataLength;
		// The last entry's padding may lie past the end of the block.
		at = std::min(block.size(), (at + 3) & ~static_cast<size_t>(3));
	}
	if (match == NULL)
		return B_NAME_NOT_FOUND;
	data.assign(match, match + matchLength);
	return B_OK;
}

}  // namespace

namespace kits {

status_t ReadResource(int fd, type_code type, const char* name, std::vector<uint8>& data)
{
	if (fd < 0 || name == NULL)
		return B_BAD_VALUE;
	struct stat st;
	if (fstat(fd, &st) != 0)
		return B_FILE_ERROR;
	if (!S_ISREG(st.st_mode))
		return B_NAME_NOT_FOUND;
	// An add-on linked into the program brings its resources with it.
	if (auto builtIn = StaticAddOnOfFile(fd))
		return FindEntry(builtIn->resources, type, name, data);
	uint64 fileSize = static_cast<uint64>(st.st_size);

	unsigned char ident[EI_NIDENT];
	if (fileSize < sizeof(ident) || ReadExactly(fd, 0, ident, sizeof(ident)) != B_OK
		|| std::memcmp(ident, ELFMAG, SELFMAG) != 0)
		return B_NAME_NOT_FOUND;
	if (ident[EI_DATA] != ELFDATA2LSB)
		return B_NAME_NOT_FOUND;
	Span span;
	status_t status;
	if (ident[EI_CLASS] == ELFCLASS64)
		status = FindSection<Elf64_Ehdr, Elf64_Shdr>(fd, fileSize, kResourceSection, &span);
	else if (ident[EI_CLASS] == ELFCLASS32)
		status = FindSection<Elf32_Ehdr, Elf32_Shdr>(fd, fileSize, kResourceSection, &span);
	else
		return B_BAD_DATA;
	if (status != B_OK)
		return status;
	if (span.size > kMaxBlockSize)
		return B_BAD_DATA;
	std::vector<uint8> block(span.size);
	if (!block.empty() && (status = ReadExactly(fd, span.offset, block.data(), block.size())) != B_OK)
		return status;
	return FindEntry(block, type, name, data);
}

}  // namespace kits
