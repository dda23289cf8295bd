// SPDX-License-Identifier: MIT
#include "sources/CodedSizes.h"

#include <vector>

namespace saverhost {

namespace {

// Bits read most significant first, over the end as zeros: a header cut
// short reads as nonsense sizes, which the limits then refuse.
class Bits {
public:
	Bits(const uint8* data, size_t size) : fData(data), fSize(size) {}

	bool Ended() const { return fAt >= fSize * 8; }
	uint32 Read(int count)
	{
		uint32 value = 0;
		for (int i = 0; i < count; i++, fAt++) {
			const uint32 bit = fAt < fSize * 8 ? (fData[fAt / 8] >> (7 - fAt % 8)) & 1 : 0;
			value = value << 1 | bit;
		}
		return value;
	}
	void Skip(size_t count) { fAt += count; }
	// Exp-Golomb, as HEVC writes its counts and sizes; past 31 leading zeros
	// it is no size of ours.
	uint32 Golomb()
	{
		int zeros = 0;
		while (Read(1) == 0 && !Ended()) {
			if (++zeros > 31)
				return UINT32_MAX;
		}
		return uint32((uint64(1) << zeros) - 1 + Read(zeros));
	}
	// AV1's variable-length count.
	uint32 Uvlc()
	{
		int zeros = 0;
		while (Read(1) == 0 && !Ended()) {
			if (++zeros >= 32)
				return UINT32_MAX;
		}
		return uint32((uint64(1) << zeros) - 1 + Read(zeros));
	}

private:
	const uint8* fData;
	size_t fSize;
	size_t fAt = 0;
};

// The NAL unit's payload without its emulation prevention bytes.
std::vector<uint8> Payload(const uint8* nal, size_t size)
{
	std::vector<uint8> bytes;
	int zeros = 0;
	for (size_t i = 0; i < size; i++) {
		if (zeros >= 2 && nal[i] == 3) {
			zeros = 0;
			continue;
		}
		zeros = nal[i] == 0 ? zeros + 1 : 0;
		bytes.push_back(nal[i]);
	}
	return bytes;
}

std::optional<CodedSize> SpsSize(const uint8* nal, size_t size)
{
	const std::vector<uint8> rbsp = Payload(nal, size);
	Bits bits(rbsp.data(), rbsp.size());
	bits.Skip(16);  // the NAL unit's header
	bits.Skip(4);   // the video parameter set's id
	const uint32 subLayers = bits.Read(3);
	bits.Skip(1);
	// profile_tier_level: the general profile and level, then each sub-layer's.
	bits.Skip(96);
	std::vector<bool> profiles, levels;
	for (uint32 i = 0; i < subLayers; i++) {
		profiles.push_back(bits.Read(1) != 0);
		levels.push_back(bits.Read(1) != 0);
	}
	if (subLayers > 0)
		bits.Skip(2 * (8 - subLayers));
	for (uint32 i = 0; i < subLayers; i++)
		bits.Skip((profiles[i] ? 88 : 0) + (levels[i] ? 8 : 0));
	bits.Golomb();  // the parameter set's id
	if (bits.Golomb() == 3)
		bits.Skip(1);  // separate colour planes
	CodedSize coded;
	coded.width = bits.Golomb();
	coded.height = bits.Golomb();
	if (bits.Ended())
		return std::nullopt;
	return coded;
}

// AV1's sequence header, from its payload.
std::optional<CodedSize> SequenceHeaderSize(const uint8* payload, size_t size)
{
	Bits bits(payload, size);
	bits.Skip(3);  // seq_profile
	bits.Skip(1);  // still_picture
	if (bits.Read(1) != 0) {
		bits.Skip(5);  // the one level of a reduced header
	} else {
		const bool timing = bits.Read(1) != 0;
		bool decoderModel = false;
		uint32 bufferDelayBits = 0;
		if (timing) {
			bits.Skip(64);  // units in a display tick, time scale
			if (bits.Read(1) != 0)
				bits.Uvlc();  // ticks a picture
			decoderModel = bits.Read(1) != 0;
			if (decoderModel) {
				bufferDelayBits = bits.Read(5) + 1;
				bits.Skip(32 + 5 + 5);
			}
		}
		const bool displayDelay = bits.Read(1) != 0;
		const uint32 points = bits.Read(5) + 1;
		for (uint32 i = 0; i < points; i++) {
			bits.Skip(12);  // operating_point_idc
			if (bits.Read(5) > 7)
				bits.Skip(1);  // tier
			if (decoderModel && bits.Read(1) != 0)
				bits.Skip(2 * bufferDelayBits + 1);
			if (displayDelay && bits.Read(1) != 0)
				bits.Skip(4);
		}
	}
	const int widthBits = int(bits.Read(4)) + 1, heightBits = int(bits.Read(4)) + 1;
	CodedSize coded;
	coded.width = bits.Read(widthBits) + 1;
	coded.height = bits.Read(heightBits) + 1;
	if (bits.Ended())
		return std::nullopt;
	return coded;
}

}  // namespace

std::optional<CodedSize> HevcCodedSize(const uint8* hvcc, size_t size)
{
	// 22 bytes of profile and format, then arrays of NAL units by type.
	if (size < 23)
		return std::nullopt;
	size_t at = 22;
	const uint32 arrays = hvcc[at++];
	for (uint32 a = 0; a < arrays && at + 3 <= size; a++) {
		const uint32 type = hvcc[at] & 0x3f;
		const uint32 count = uint32(hvcc[at + 1]) << 8 | hvcc[at + 2];
		at += 3;
		for (uint32 n = 0; n < count && at + 2 <= size; n++) {
			const size_t length = size_t(hvcc[at]) << 8 | hvcc[at + 1];
			at += 2;
			if (length > size - at)
				return std::nullopt;
			if (type == 33)
				return SpsSize(hvcc + at, length);
			at += length;
		}
	}
	return std::nullopt;
}

std::optional<CodedSize> Av1CodedSize(const uint8* obus, size_t size)
{
	size_t at = 0;
	while (at < size) {
		const uint8 header = obus[at++];
		const uint32 type = header >> 3 & 15;
		if ((header & 4) != 0)
			at++;  // the extension byte
		uint64 length = size - std::min(at, size);
		if ((header & 2) != 0) {
			length = 0;
			for (int i = 0; i < 8 && at < size; i++) {
				const uint8 byte = obus[at++];
				length |= uint64(byte & 0x7f) << (7 * i);
				if ((byte & 0x80) == 0)
					break;
			}
		}
		if (at > size || length > size - at)
			return std::nullopt;
		if (type == 1)
			return SequenceHeaderSize(obus + at, size_t(length));
		at += size_t(length);
	}
	return std::nullopt;
}

}  // namespace saverhost
