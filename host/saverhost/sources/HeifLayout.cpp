// SPDX-License-Identifier: MIT
#include "sources/HeifLayout.h"

#include "core/Failure.h"
#include "core/Quoting.h"
#include "sources/CodedSizes.h"
#include "sources/PictureLimits.h"

#include <map>
#include <vector>

namespace saverhost {

namespace {

// Far above any photo's (a phone's grid has a few hundred tiles).
const uint32 kMaxItems = 65536;

// Being noreturn, it can end a function that owes a value, as at the close of ReadMeta.
[[noreturn]] void Corrupt(const std::string& why)
{
	FailBadInput("corrupt HEIF file: " + why);
}

// The bytes of one box, read with their bounds checked.
class Reader {
public:
	// A Reader borrows its bytes and owns none. A copy has a position of its own, so the functions
	// below that take one by value leave the caller's where it was.
	Reader(const uint8* data, size_t size) : fData(data), fSize(size) {}

	size_t Left() const { return fSize - fAt; }
	bool AtEnd() const { return fAt >= fSize; }
	// Big-endian: the bytes 01 02 give 258. Zero bytes give 0 and move nothing, which
	// ReadLocations relies on for fields its box leaves out.
	uint64 Read(int bytes)
	{
		if (bytes < 0 || size_t(bytes) > Left())
			Corrupt("a box ends early");
		uint64 value = 0;
		for (int i = 0; i < bytes; i++)
			value = value << 8 | fData[fAt++];
		return value;
	}
	uint32 U8() { return uint32(Read(1)); }
	uint32 U16() { return uint32(Read(2)); }
	uint32 U32() { return uint32(Read(4)); }
	std::string Type()
	{
		const uint32 code = U32();
		// The braces make a string of exactly four characters, zero bytes included, so a
		// comparison sees the whole code.
		return {char(code >> 24), char(code >> 16 & 0xff), char(code >> 8 & 0xff), char(code & 0xff)};
	}
	void Skip(uint64 bytes)
	{
		if (bytes > Left())
			Corrupt("a box ends early");
		fAt += size_t(bytes);
	}
	// The next box: its type, and a reader of its contents.
	Reader Box(std::string* type)
	{
		// A box's size counts from here, its own header included.
		const uint64 start = fAt;
		uint64 size = U32();
		*type = Type();
		// Size 1 means that a 64-bit size follows the type; size 0 means that the box fills the
		// rest of this reader.
		if (size == 1)
			size = Read(8);
		else if (size == 0)
			size = fSize - start;
		// 8 bytes, or 16 with the 64-bit size: a box of size 24 with the short header has 16 bytes
		// of contents.
		const uint64 header = fAt - start;
		// The first test keeps size - header from wrapping, as it would for a size of 4 under a
		// header of 8.
		if (size < header || size - header > Left())
			Corrupt("the box " + DoubleQuoted(*type) + " runs past its end");
		Reader inner(fData + fAt, size_t(size - header));
		// Steps over the whole box however little of it the caller reads. Each box takes at least
		// 8 bytes, so the loops that run until AtEnd come to an end.
		fAt += size_t(size - header);
		return inner;
	}
	const uint8* Here() const { return fData + fAt; }

private:
	const uint8* fData;
	size_t fSize;
	size_t fAt = 0;
};

struct Extent {
	uint64 offset = 0, length = 0;
};

struct Item {
	std::string type;
	int method = 0;  // where its data lies: 0 in the file, 1 in the idat box
	std::vector<Extent> extents;
	std::vector<uint32> properties;  // indexes into ipco, from 1
	std::vector<uint32> tiles;       // its 'dimg' references, in order
};

// What the boxes say, gathered before any of it is looked up, so their order does not matter. The
// property readers and idat point into the file's bytes, which must outlive this.
struct Meta {
	uint32 primary = 0;
	std::map<uint32, Item> items;
	// In file order, each with its contents unread; an item's index 1 is element 0 here.
	std::vector<std::pair<std::string, Reader>> properties;
	// Null until an idat box is met; ItemData refuses an item that needs it then.
	const uint8* idat = nullptr;
	size_t idatSize = 0;
};

uint32 Version(Reader& box)
{
	// Takes the flags along with the version, so the box is left at its first field after them.
	return box.U32() >> 24;  // the flags are below
}

void ReadItemInfo(Reader box, Meta& meta)
{
	const uint32 version = Version(box);
	const uint32 count = version == 0 ? box.U16() : box.U32();
	if (count > kMaxItems)
		Corrupt("too many items");
	// A count larger than the entries present ends quietly with the box.
	for (uint32 i = 0; i < count && !box.AtEnd(); i++) {
		std::string type;
		Reader entry = box.Box(&type);
		if (type != "infe")
			continue;
		const uint32 entryVersion = Version(entry);
		if (entryVersion < 2)
			continue;  // no item type before version 2
		const uint32 id = entryVersion == 2 ? entry.U16() : entry.U32();
		entry.U16();  // protection
		// The entry may exist already, made by another box; only its type is set here.
		meta.items[id].type = entry.Type();
	}
}

void ReadLocations(Reader box, Meta& meta)
{
	const uint32 version = Version(box);
	const uint32 sizes = box.U16();
	// Four bits each, from the top: 0x4480 gives offsets of 4 bytes, lengths of 4, bases of 8 and
	// no index.
	const int offsetSize = int(sizes >> 12), lengthSize = int(sizes >> 8 & 15), baseSize = int(sizes >> 4 & 15);
	const int indexSize = version >= 1 ? int(sizes & 15) : 0;
	const uint32 count = version < 2 ? box.U16() : box.U32();
	if (count > kMaxItems)
		Corrupt("too many items");
	for (uint32 i = 0; i < count; i++) {
		const uint32 id = version < 2 ? box.U16() : box.U32();
		Item& item = meta.items[id];
		if (version >= 1)
			item.method = int(box.U16() & 15);
		box.U16();  // data reference
		const uint64 base = box.Read(baseSize);
		const uint32 extents = box.U16();
		if (extents > kMaxItems)
			Corrupt("too many extents");
		// A second entry for the same item replaces its extents, it does not add to them.
		item.extents.clear();
		for (uint32 e = 0; e < extents; e++) {
			// Read only to step past it.
			box.Read(indexSize);
			Extent extent;
			// With a base of 1000 and an offset of 24 the extent starts at 1024; an offset size of
			// 0 leaves the base alone.
			extent.offset = base + box.Read(offsetSize);
			extent.length = box.Read(lengthSize);
			item.extents.push_back(extent);
		}
	}
}

// Version 0 has 16-bit item numbers, later ones 32-bit. References of every type are read, but
// only 'dimg' is kept, and a later one from the same item replaces the earlier.
void ReadReferences(Reader box, Meta& meta)
{
	const uint32 version = Version(box);
	while (!box.AtEnd()) {
		std::string type;
		Reader reference = box.Box(&type);
		const uint32 from = version == 0 ? reference.U16() : reference.U32();
		const uint32 count = reference.U16();
		std::vector<uint32> to;
		for (uint32 i = 0; i < count; i++)
			to.push_back(version == 0 ? reference.U16() : reference.U32());
		if (type == "dimg")
			meta.items[from].tiles = to;
	}
}

// The associations in ipma are stored as plain indexes and checked only when used, so they may
// come before the ipco they point into.
void ReadProperties(Reader box, Meta& meta)
{
	while (!box.AtEnd()) {
		std::string type;
		Reader inner = box.Box(&type);
		if (type == "ipco") {
			while (!inner.AtEnd()) {
				std::string property;
				Reader content = inner.Box(&property);
				meta.properties.emplace_back(property, content);
			}
		} else if (type == "ipma") {
			const uint32 head = inner.U32();
			const uint32 version = head >> 24;
			// The lowest flag bit chooses 15-bit indexes over 7-bit ones.
			const bool wide = (head & 1) != 0;
			const uint32 count = inner.U32();
			if (count > kMaxItems)
				Corrupt("too many items");
			for (uint32 i = 0; i < count; i++) {
				const uint32 id = version < 1 ? inner.U16() : inner.U32();
				const uint32 associations = inner.U8();
				for (uint32 a = 0; a < associations; a++) {
					// The top bit is a flag and not part of the index: 0x83 names property 3.
					const uint32 index = wide ? inner.U16() & 0x7fff : inner.U8() & 0x7f;
					meta.items[id].properties.push_back(index);
				}
			}
		}
	}
}

// The first meta box at the top level decides, and nothing after it is read. The boxes before it
// are passed over by their headers alone.
Meta ReadMeta(const uint8* data, size_t size)
{
	Reader file(data, size);
	while (!file.AtEnd()) {
		std::string type;
		Reader box = file.Box(&type);
		if (type != "meta")
			continue;
		Meta meta;
		// The child boxes start only after the version and flags.
		Version(box);
		while (!box.AtEnd()) {
			std::string child;
			Reader inner = box.Box(&child);
			if (child == "pitm")
				meta.primary = Version(inner) == 0 ? inner.U16() : inner.U32();
			else if (child == "iinf")
				ReadItemInfo(inner, meta);
			else if (child == "iloc")
				ReadLocations(inner, meta);
			else if (child == "iref")
				ReadReferences(inner, meta);
			else if (child == "iprp")
				ReadProperties(inner, meta);
			else if (child == "idat")
				meta.idat = inner.Here(), meta.idatSize = inner.Left();
		}
		return meta;
	}
	Corrupt("no meta box");
}

// The reference points into meta, which must outlive it. An item with no type is one that some
// other box mentioned but no usable infe entry described.
const Item& ItemOf(const Meta& meta, uint32 id)
{
	auto found = meta.items.find(id);
	if (found == meta.items.end() || found->second.type.empty())
		Corrupt("item " + std::to_string(id) + " is not described");
	return found->second;
}

// The item's ispe: what its decoder makes, before any crop or turn.
void ImageSize(const Meta& meta, const Item& item, uint32* width, uint32* height)
{
	// Index 0 and indexes past the list are passed over, and the first ispe found is the one used.
	for (uint32 index : item.properties) {
		if (index == 0 || index > meta.properties.size() || meta.properties[index - 1].first != "ispe")
			continue;
		// A copy, so that the stored reader stays at its start: many tiles may share one ispe.
		Reader ispe = meta.properties[index - 1].second;
		Version(ispe);
		*width = ispe.U32();
		*height = ispe.U32();
		return;
	}
	Corrupt("a picture of no size (no ispe)");
}

// The first bytes of the item's data, from the file or the idat box.
std::vector<uint8> ItemData(const Meta& meta, const Item& item, const uint8* data, size_t size, size_t most)
{
	std::vector<uint8> bytes;
	const uint8* base = item.method == 1 ? meta.idat : data;
	const size_t limit = item.method == 1 ? meta.idatSize : size;
	if (item.method > 1 || base == nullptr)
		Corrupt("an item's data is where libheif does not look");
	for (const Extent& extent : item.extents) {
		// The offset is tested first, so the subtraction cannot wrap, and no sum is formed that
		// could overflow. With a limit of 100, an extent of 20 bytes at 90 is refused, as only 10
		// are left.
		if (extent.offset > limit || extent.length > limit - extent.offset)
			Corrupt("an item's data lies past the end of the file");
		// With most at 12, extents of 8 and 10 bytes give 8 and then 4. The result is shorter than
		// most when the extents hold less.
		const size_t take = size_t(std::min<uint64>(extent.length, most - bytes.size()));
		bytes.insert(bytes.end(), base + extent.offset, base + extent.offset + take);
		if (bytes.size() == most)
			break;
	}
	return bytes;
}

void ReadGrid(const Meta& meta, const Item& grid, const uint8* data, size_t size, HeifLayout& layout)
{
	// 12 bytes is the longest descriptor: four single bytes and two 4-byte sizes. A shorter one
	// than its flag calls for fails in the Reader.
	const std::vector<uint8> bytes = ItemData(meta, grid, data, size, 12);
	Reader descriptor(bytes.data(), bytes.size());
	descriptor.U8();  // version
	const bool wide = (descriptor.U8() & 1) != 0;
	// Stored as one less, so a byte of 7 means 8 rows, and there is always at least one row and
	// one column.
	layout.rows = descriptor.U8() + 1;
	layout.columns = descriptor.U8() + 1;
	layout.outputWidth = uint32(descriptor.Read(wide ? 4 : 2));
	layout.outputHeight = uint32(descriptor.Read(wide ? 4 : 2));
	// The count of references, not rows times columns; CheckHeifLayout compares the two.
	layout.tiles = uint32(grid.tiles.size());
	for (size_t i = 0; i < grid.tiles.size(); i++) {
		uint32 width = 0, height = 0;
		ImageSize(meta, ItemOf(meta, grid.tiles[i]), &width, &height);
		// From the second tile on, the layout holds the size of the tile before. A grid without
		// tiles keeps 0 here and is refused by CheckHeifLayout for its count.
		if (i > 0 && (width != layout.tileWidth || height != layout.tileHeight))
			Corrupt("the tiles of a grid are not of one size");
		layout.tileWidth = width, layout.tileHeight = height;
	}
}

// What the item's codec headers say it decodes: HEVC's sequence parameters
// in its hvcC property; AV1's sequence header among its av1C's OBUs, else at
// the start of its data.
std::optional<CodedSize> ItemCodedSize(const Meta& meta, const Item& item, const uint8* data, size_t size)
{
	// The first hvcC or av1C property among the item's own decides; an item with neither gives
	// nothing.
	for (uint32 index : item.properties) {
		if (index == 0 || index > meta.properties.size())
			continue;
		const auto& [type, box] = meta.properties[index - 1];
		if (type == "hvcC")
			return HevcCodedSize(box.Here(), box.Left());
		if (type == "av1C") {
			// The OBUs follow four bytes of fixed fields; when they hold no sequence header, the
			// first 4096 bytes of the item's data are searched.
			if (box.Left() > 4) {
				if (std::optional<CodedSize> coded = Av1CodedSize(box.Here() + 4, box.Left() - 4))
					return coded;
			}
			const std::vector<uint8> start = ItemData(meta, item, data, size, 4096);
			return Av1CodedSize(start.data(), start.size());
		}
	}
	return std::nullopt;
}

// The largest of what the coded items decode, and the size they claim.
void ReadCodedSizes(const Meta& meta, const std::vector<uint32>& items, const uint8* data, size_t size,
	HeifLayout& layout)
{
	for (uint32 id : items) {
		const Item& item = ItemOf(meta, id);
		const std::optional<CodedSize> coded = ItemCodedSize(meta, item, data, size);
		if (!coded)
			continue;
		// Multiplied in 64 bits, as 65536x65536 does not fit in 32. The claimed size is taken from
		// the same item, so that CheckCodedSize compares two sizes of one picture.
		if (uint64(coded->width) * coded->height > uint64(layout.codedWidth) * layout.codedHeight) {
			layout.codedWidth = coded->width, layout.codedHeight = coded->height;
			ImageSize(meta, item, &layout.claimedWidth, &layout.claimedHeight);
		}
	}
}

std::string SizeWords(uint64 width, uint64 height)
{
	return std::to_string(width) + "x" + std::to_string(height);
}

// A coded picture is padded to its codec's blocks at most, 64 pixels of
// HEVC's largest.
const uint32 kMostPadding = 64;

void CheckCodedSize(const HeifLayout& layout)
{
	// No codec header gave a size, so there is nothing to compare.
	if (layout.codedWidth == 0)
		return;
	CheckPictureSize(layout.codedWidth, layout.codedHeight);
	// A claimed width of 1000 allows a coded one of up to 1064; the sum is made in 64 bits so that
	// a huge claim cannot wrap. A coded size below the claim passes.
	if (layout.codedWidth > uint64(layout.claimedWidth) + kMostPadding
		|| layout.codedHeight > uint64(layout.claimedHeight) + kMostPadding)
		Corrupt("its coded picture is " + SizeWords(layout.codedWidth, layout.codedHeight) + ", its size says "
			+ SizeWords(layout.claimedWidth, layout.claimedHeight));
}

}  // namespace

// Only reads the layout and its consistency; the limits are applied by CheckHeifLayout, which
// DecodeHeif calls on the result before libheif gets the file.
HeifLayout ReadHeifLayout(const uint8* data, size_t size)
{
	const Meta meta = ReadMeta(data, size);
	const Item& primary = ItemOf(meta, meta.primary);
	HeifLayout layout;
	layout.kind = primary.type;
	ImageSize(meta, primary, &layout.width, &layout.height);
	if (layout.kind == "grid")
		ReadGrid(meta, primary, data, size, layout);
	// A grid has no codec headers of its own to read, so its tiles are looked at; another picture
	// is a list of itself.
	ReadCodedSizes(meta, layout.kind == "grid" ? primary.tiles : std::vector<uint32>{meta.primary}, data, size,
		layout);
	return layout;
}

void CheckHeifLayout(const HeifLayout& layout)
{
	if (layout.kind != "hvc1" && layout.kind != "av01" && layout.kind != "grid")
		FailBadInput("unsupported HEIF picture: its primary item is of kind " + DoubleQuoted(layout.kind));
	CheckPictureSize(layout.width, layout.height);
	CheckCodedSize(layout);
	if (layout.kind != "grid")
		return;
	CheckPictureSize(layout.outputWidth, layout.outputHeight);
	if (layout.outputWidth != layout.width || layout.outputHeight != layout.height)
		Corrupt("its grid makes " + SizeWords(layout.outputWidth, layout.outputHeight) + ", its size says "
			+ SizeWords(layout.width, layout.height));
	// In 64 bits, and with rows and columns from 1 to 256 as ReadGrid makes them, so a match also
	// means at least one tile.
	if (layout.tiles != uint64(layout.rows) * layout.columns)
		Corrupt("a grid of " + SizeWords(layout.columns, layout.rows) + " has " + std::to_string(layout.tiles)
			+ " tiles");
	CheckPictureSize(layout.tileWidth, layout.tileHeight);
	// The tiles cover the output, and no tile lies wholly outside it.
	const uint64 across = uint64(layout.tileWidth) * layout.columns, down = uint64(layout.tileHeight) * layout.rows;
	// For an output 4032 wide, 8 columns of 512 reach 4096 and the last starts at 3584, inside it.
	// A ninth would start at 4096, outside, and is refused. The subtractions cannot wrap, as there
	// is at least one row and column.
	if (across < layout.outputWidth || down < layout.outputHeight || across - layout.tileWidth >= layout.outputWidth
		|| down - layout.tileHeight >= layout.outputHeight)
		Corrupt("tiles of " + SizeWords(layout.tileWidth, layout.tileHeight) + " in a grid of "
			+ SizeWords(layout.columns, layout.rows) + " do not make " + SizeWords(layout.outputWidth, layout.outputHeight));
}

}  // namespace saverhost
