// SPDX-License-Identifier: MIT
#include <host/TypeIcons.h>

#include <GraphicsDefs.h>

#include <array>
#include <strings.h>

namespace {

// The icon for executables and add-ons: a program window with a gear. One
// letter per pixel; '.' is transparent, the others name palette colours.
const char kProgramArt[32][33] = {
	"................................",
	"................................",
	"................................",
	"..KKKKKKKKKKKKKKKKKKKKKKKKKKKK..",
	"..KBBBBBBBBBBBBBBBBBBBBBBBBBBKD.",
	"..KBbbbbbbbbbbbbbbbbbbbWWbWWBKD.",
	"..KBbbbbbbbbbbbbbbbbbbbWWbWWBKD.",
	"..KBbbbbbbbbbbbbbbbbbbbWWbWWBKD.",
	"..KBBBBBBBBBBBBBBBBBBBBBBBBBBKD.",
	"..KKKKKKKKKKKKKKKKKKKKKKKKKKKKD.",
	"..KWWWWWWWWWWWWWWWWWWWWWWWWWWKD.",
	"..KWLLLLLLLLLLOOOOLLLLLLLLLLGKD.",
	"..KWLLLLLLLLLLOYYOLLLLLLLLLLGKD.",
	"..KWLLLLLLOOLOOYYOOLOOLLLLLLGKD.",
	"..KWLLLLLLOYOOYYYYOOYOLLLLLLGKD.",
	"..KWLLLLLLLOYYYYYYYYOLLLLLLLGKD.",
	"..KWLLLLLLOOYYYOOYYYOOLLLLLLGKD.",
	"..KWLLLLOOOYYYOLLOYYYOOOLLLLGKD.",
	"..KWLLLLOYYYYOLLLLOYYYYOLLLLGKD.",
	"..KWLLLLOYYYYOLLLLOYYYYOLLLLGKD.",
	"..KWLLLLOOOYYYOLLOYYYOOOLLLLGKD.",
	"..KWLLLLLLOOYYYOOYYYOOLLLLLLGKD.",
	"..KWLLLLLLLOYYYYYYYYOLLLLLLLGKD.",
	"..KWLLLLLLOYOOYYYYOOYOLLLLLLGKD.",
	"..KWLLLLLLOOLOOYYOOLOOLLLLLLGKD.",
	"..KWLLLLLLLLLLOYYOLLLLLLLLLLGKD.",
	"..KWLLLLLLLLLLOOOOLLLLLLLLLLGKD.",
	"..KWGGGGGGGGGGGGGGGGGGGGGGGGGKD.",
	"..KKKKKKKKKKKKKKKKKKKKKKKKKKKKD.",
	"...DDDDDDDDDDDDDDDDDDDDDDDDDDDD.",
	"................................",
	"................................",
};

uint8 IndexForLetter(char c)
{
	// Indices of the system palette's colour cube: 36 * r + 6 * g + b, each
	// channel in steps of 51.
	switch (c) {
		case 'K': return 0;  // black
		case 'B': return 9;  // dark blue (0, 51, 153)
		case 'b': return 52;  // blue (51, 102, 204)
		case 'D': return 86;  // dark grey (102, 102, 102), the shadow
		case 'G': return 129;  // grey (153, 153, 153)
		case 'O': return 156;  // orange (204, 102, 0)
		case 'L': return 172;  // light grey (204, 204, 204)
		case 'Y': return 204;  // gold (255, 204, 0)
		case 'W': return 215;  // white
		default: return B_TRANSPARENT_MAGIC_CMAP8;
	}
}

std::array<uint8, 32 * 32> MakeIcon(const char (&art)[32][33])
{
	std::array<uint8, 32 * 32> bits{};
	for (int y = 0; y < 32; y++) {
		for (int x = 0; x < 32; x++)
			bits[y * 32 + x] = IndexForLetter(art[y][x]);
	}
	return bits;
}

struct TypeIcon {
	const char* type;
	const std::array<uint8, 32 * 32>& (*bits)();
};

const std::array<uint8, 32 * 32>& ProgramIcon()
{
	static const std::array<uint8, 32 * 32> bits = MakeIcon(kProgramArt);
	return bits;
}

const TypeIcon kTypeIcons[] = {
	{"application/x-vnd.Be-elfexecutable", ProgramIcon},
};

}  // namespace

namespace kits {

const uint8* LargeTypeIcon(const char* mimeType)
{
	if (mimeType == NULL)
		return NULL;
	for (const TypeIcon& icon : kTypeIcons) {
		if (strcasecmp(icon.type, mimeType) == 0)
			return icon.bits().data();
	}
	return NULL;
}

}  // namespace kits
