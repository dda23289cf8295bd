// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_HEIF_FORGERY_H
#define QK_TESTS_HEIF_FORGERY_H

// HEIF and AVIF files whose boxes claim what their coded picture is not: a
// file libheif encoded, taken apart into its coded picture and codec
// properties, and put together again as a single picture or a grid of
// tiles, each with the size (ispe), crop (clap) and grid the case asks for.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qktest {

struct HeifForgery {
	uint32_t width = 0, height = 0;  // the primary's ispe
	std::optional<std::pair<uint32_t, uint32_t>> crop;  // a clap property on the primary
	bool grid = false;
	uint32_t rows = 1, columns = 1;
	uint32_t outputWidth = 0, outputHeight = 0;  // the grid's own
	uint32_t tileWidth = 0, tileHeight = 0;      // each tile's ispe
	int tiles = -1;                              // the grid's references; rows x columns when negative
};

// A single picture that says it is width x height.
inline HeifForgery Sized(uint32_t width, uint32_t height)
{
	HeifForgery forgery;
	forgery.width = width, forgery.height = height;
	return forgery;
}

namespace heifforgery {

inline uint32_t Big(const std::string& bytes, size_t at, int size)
{
	uint32_t value = 0;
	for (int i = 0; i < size; i++)
		value = value << 8 | uint8_t(bytes[at + size_t(i)]);
	return value;
}

inline std::string Be(uint64_t value, int size)
{
	std::string out;
	for (int i = size - 1; i >= 0; i--)
		out += char(value >> (8 * i) & 0xff);
	return out;
}

inline std::string Box(const std::string& type, const std::string& content)
{
	return Be(content.size() + 8, 4) + type + content;
}

inline std::string FullBox(const std::string& type, int version, uint32_t flags, const std::string& content)
{
	return Box(type, Be((uint32_t(version) << 24) | flags, 4) + content);
}

// The boxes of [from, to): type, start of contents, end.
struct Found {
	std::string type;
	size_t start, end;
};

inline std::vector<Found> Children(const std::string& bytes, size_t from, size_t to)
{
	std::vector<Found> boxes;
	while (from + 8 <= to) {
		const uint32_t size = Big(bytes, from, 4);
		boxes.push_back({bytes.substr(from + 4, 4), from + 8, from + size});
		from += size;
	}
	return boxes;
}

// What a single-picture file of libheif's is made of.
struct Parts {
	std::string ftyp, hdlr, itemType, data;
	std::vector<std::string> codecProperties;  // whole boxes: hvcC or av1C, colr, pixi
};

inline Parts TakeApart(const std::string& file)
{
	Parts parts;
	for (const Found& top : Children(file, 0, file.size())) {
		if (top.type == "ftyp")
			parts.ftyp = file.substr(top.start - 8, top.end - top.start + 8);
		if (top.type != "meta")
			continue;
		for (const Found& box : Children(file, top.start + 4, top.end)) {
			const std::string whole = file.substr(box.start - 8, box.end - box.start + 8);
			if (box.type == "hdlr")
				parts.hdlr = whole;
			if (box.type == "iinf")  // version 0: a 16-bit count, then one infe of version 2
				parts.itemType = file.substr(box.start + 6 + 8 + 8, 4);
			if (box.type == "iloc") {  // version 0, one item of one extent
				const uint32_t sizes = Big(file, box.start + 4, 1), baseSize = Big(file, box.start + 5, 1) >> 4;
				const int offsetSize = int(sizes >> 4), lengthSize = int(sizes & 15);
				size_t at = box.start + 12;  // past the count, the item's id and data reference
				const uint32_t base = Big(file, at, int(baseSize));
				at += baseSize + 2;  // and the extents' count
				const uint32_t offset = base + Big(file, at, offsetSize);
				parts.data = file.substr(offset, Big(file, at + size_t(offsetSize), lengthSize));
			}
			if (box.type == "iprp") {
				for (const Found& ipco : Children(file, box.start, box.end)) {
					if (ipco.type != "ipco")
						continue;
					for (const Found& property : Children(file, ipco.start, ipco.end)) {
						if (property.type != "ispe")
							parts.codecProperties.push_back(
								file.substr(property.start - 8, property.end - property.start + 8));
					}
				}
			}
		}
	}
	return parts;
}

inline std::string Ispe(uint32_t width, uint32_t height)
{
	return FullBox("ispe", 0, 0, Be(width, 4) + Be(height, 4));
}

inline std::string Clap(uint32_t width, uint32_t height)
{
	return Box("clap", Be(width, 4) + Be(1, 4) + Be(height, 4) + Be(1, 4) + Be(0, 4) + Be(1, 4) + Be(0, 4) + Be(1, 4));
}

}  // namespace heifforgery

// The forged file, from one libheif wrote (EncodeHeif); empty when it is
// not of the layout libheif writes.
inline std::string ForgeHeif(const std::string& encoded, const HeifForgery& forgery)
{
	using namespace heifforgery;
	const Parts parts = TakeApart(encoded);
	if (parts.ftyp.empty() || parts.hdlr.empty() || parts.itemType.size() != 4 || parts.data.empty())
		return std::string();
	const int tiles = !forgery.grid ? 0 : forgery.tiles >= 0 ? forgery.tiles : int(forgery.rows * forgery.columns);
	const std::string grid = std::string(1, '\0') + char(1) + char(forgery.rows - 1) + char(forgery.columns - 1)
		+ Be(forgery.outputWidth, 4) + Be(forgery.outputHeight, 4);

	// Properties, numbered from 1: the codec's, the primary's size, the
	// tiles' size, the crop.
	std::string properties;
	for (const std::string& property : parts.codecProperties)
		properties += property;
	const uint32_t codec = uint32_t(parts.codecProperties.size());
	properties += Ispe(forgery.width, forgery.height) + Ispe(forgery.tileWidth, forgery.tileHeight);
	if (forgery.crop)
		properties += Clap(forgery.crop->first, forgery.crop->second);
	const auto associations = [&](uint32_t id, bool coded, uint32_t size, bool crop) {
		std::string list;
		if (coded) {
			for (uint32_t i = 1; i <= codec; i++)
				list += char(0x80 | i);
		}
		list += char(size);
		if (crop)
			list += char(0x80 | (codec + 3));
		return Be(id, 2) + char(list.size()) + list;
	};
	std::string ipma = associations(1, !forgery.grid, codec + 1, forgery.crop.has_value());
	for (int t = 0; t < tiles; t++)
		ipma += associations(uint32_t(2 + t), true, codec + 2, false);
	const std::string iprp = Box("iprp", Box("ipco", properties) + FullBox("ipma", 0, 0, Be(1 + tiles, 4) + ipma));

	std::string infe = FullBox("infe", 2, 0, Be(1, 2) + Be(0, 2) + (forgery.grid ? "grid" : parts.itemType) + '\0');
	for (int t = 0; t < tiles; t++)
		infe += FullBox("infe", 2, 1, Be(uint32_t(2 + t), 2) + Be(0, 2) + parts.itemType + '\0');
	const std::string iinf = FullBox("iinf", 0, 0, Be(1 + tiles, 2) + infe);
	std::string iref;
	if (forgery.grid) {
		std::string to;
		for (int t = 0; t < tiles; t++)
			to += Be(uint32_t(2 + t), 2);
		iref = FullBox("iref", 0, 0, Box("dimg", Be(1, 2) + Be(uint32_t(tiles), 2) + to));
	}
	// Locations: the primary's data (the grid's description, or the coded
	// picture) first in mdat, then the coded picture the tiles share.
	const auto meta = [&](uint64_t mdat) {
		const std::string first = forgery.grid ? grid : parts.data;
		std::string entries = Be(1, 2) + Be(0, 2) + Be(1, 2) + Be(mdat, 4) + Be(first.size(), 4);
		for (int t = 0; t < tiles; t++)
			entries += Be(uint32_t(2 + t), 2) + Be(0, 2) + Be(1, 2) + Be(mdat + first.size(), 4)
				+ Be(parts.data.size(), 4);
		const std::string iloc = FullBox("iloc", 0, 0, std::string("\x44\x00", 2) + Be(1 + tiles, 2) + entries);
		return FullBox("meta", 0, 0, parts.hdlr + FullBox("pitm", 0, 0, Be(1, 2)) + iloc + iinf + iref + iprp);
	};
	const size_t mdatStart = parts.ftyp.size() + meta(0).size() + 8;
	const std::string payload = (forgery.grid ? grid + parts.data : parts.data);
	return parts.ftyp + meta(mdatStart) + Box("mdat", payload);
}

}  // namespace qktest

#endif
