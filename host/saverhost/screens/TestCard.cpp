/*
 * Paints a test card pixel by pixel, with no drawing calls. MakeTestCard asks the painter for the
 * colour at each position, which starts from a background of bars, ramps and stripes and lays the
 * grid, discs, ring and cross over it in that order. Strokes and discs scale with the shorter
 * side, so the card keeps its look from size to size.
 */
#include "screens/TestCard.h"

#include <host/BitmapMemory.h>

#include <algorithm>
#include <cmath>

namespace saverhost {

namespace {

struct Color {
	double r, g, b;
};

Color Mix(Color a, Color b, double t)
{
	return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Fully saturated colour of a hue in [0, 1).
Color Hue(double h)
{
	// The whole part picks one of six sectors, the fraction the place in it: 0.25 gives 1.5, so
	// sector 1 halfway, {0.5, 1, 0}.
	double s = h * 6.0;
	int sector = std::clamp(static_cast<int>(s), 0, 5);
	double f = s - sector;
	switch (sector) {
		case 0: return {1, f, 0};
		case 1: return {1 - f, 1, 0};
		case 2: return {0, 1, f};
		case 3: return {0, 1 - f, 1};
		case 4: return {f, 0, 1};
		default: return {1, 0, 1 - f};
	}
}

// How much of a pixel a band of half-width `half` around distance 0 covers,
// for soft edges that stay put from one size to the next.
double Coverage(double distance, double half)
{
	// The edge fades over one pixel: with half 2, distance 1.5 is covered fully, 2 by half and 2.5
	// not at all.
	return std::clamp(half - distance + 0.5, 0.0, 1.0);
}

class Card {
public:
	Card(int32 width, int32 height)
		: fWidth(width), fHeight(height)
	{
		// For 1920x1080 m is 1080: side strips of 120, grid cells of 67, a border of 6, a ring
		// radius of 410.4 and discs of radius 90. The lower bounds keep lines visible and the cell
		// size above zero on tiny cards.
		double m = std::min(width, height);
		fCx = width / 2.0;
		fCy = height / 2.0;
		fSide = width >= 16 ? width / 16 : 0;
		fCell = std::max<int32>(8, static_cast<int32>(m / 16));
		fBorder = std::max<int32>(1, static_cast<int32>(m / 180));
		fRing = m * 0.38;
		fLine = std::max(1.5, m / 120.0);
		fOutline = std::max(1.0, m / 360.0);
		fDisc = m / 12.0;
	}

	Color At(int32 x, int32 y) const
	{
		// The frame border: a light edge with a dark one inside it.
		int32 edge = std::min(std::min(x, fWidth - 1 - x), std::min(y, fHeight - 1 - y));
		// With a border of 6, pixels 0 to 5 from the edge are white and 6 to 11 black; returning
		// here keeps the later layers off both.
		if (edge < fBorder)
			return {1, 1, 1};
		if (edge < 2 * fBorder)
			return {0, 0, 0};

		Color c = Background(x, y);
		// Counted from the centre, so a line runs through it whatever the size. Left of it the
		// remainders are negative, but still 0 on a line.
		if (((x - static_cast<int32>(fCx)) % fCell == 0) || ((y - static_cast<int32>(fCy)) % fCell == 0))
			c = GridLine(c);

		double px = x + 0.5 - fCx, py = y + 0.5 - fCy;
		double radius = std::sqrt(px * px + py * py);

		static const Color kDiscs[4] = {
			{1.0, 0.55, 0.1}, {0.3, 0.7, 1.0}, {0.6, 1.0, 0.2}, {1.0, 0.45, 0.75}};
		for (int i = 0; i < 4; i++) {
			double dx = x + 0.5 - fWidth * (i % 2 == 0 ? 0.2 : 0.8);
			double dy = y + 0.5 - fHeight * (i < 2 ? 0.25 : 0.75);
			double d = std::sqrt(dx * dx + dy * dy);
			// A slightly larger black disc goes first; what the coloured one leaves uncovered is
			// its outline.
			c = Mix(c, {0, 0, 0}, Coverage(d, fDisc + fOutline));
			c = Mix(c, kDiscs[i], Coverage(d, fDisc));
		}

		// The ring and the centre cross: white strokes outlined in black.
		double ring = std::abs(radius - fRing);
		double arm = fRing * 0.3;
		// Distance to a line segment: along the arm only the offset across it counts, past its end
		// the distance to the end point, which rounds the tip.
		double crossH = std::hypot(std::max(std::abs(px) - arm, 0.0), py);
		double crossV = std::hypot(std::max(std::abs(py) - arm, 0.0), px);
		double stroke = std::min(ring, std::min(crossH, crossV));
		c = Mix(c, {0, 0, 0}, Coverage(stroke, fLine / 2 + fOutline));
		c = Mix(c, {1, 1, 1}, Coverage(stroke, fLine / 2));
		return c;
	}

private:
	Color Background(int32 x, int32 y) const
	{
		double v = (y + 0.5) / fHeight;
		if (x < fSide)
			return Mix({0, 0, 0}, {1, 1, 1}, v);
		if (x >= fWidth - fSide)
			return Hue(std::min(v, 0.999));

		// Stays above zero, since the two strips together take at most an eighth of the width.
		int32 inner = fWidth - 2 * fSide;
		int32 ix = x - fSide;
		double u = (ix + 0.5) / inner;
		if (v < 0.55) {
			static const Color kBars[8] = {{0.75, 0.75, 0.75}, {0.75, 0.75, 0}, {0, 0.75, 0.75},
				{0, 0.75, 0}, {0.75, 0, 0.75}, {0.75, 0, 0}, {0, 0, 0.75}, {0.08, 0.08, 0.08}};
			// Widened to 64 bits so the product cannot overflow. With inner 1680 each bar is 210
			// wide: ix 209 gives bar 0, ix 210 bar 1.
			return kBars[std::min<int32>(7, static_cast<int32>(static_cast<int64>(ix) * 8 / inner))];
		}
		if (v < 0.65)
			return Hue(std::min(u, 0.999));
		if (v < 0.75)
			return Mix({0, 0, 0}, {1, 1, 1}, u);
		if (v < 0.87) {
			// Bursts of stripes, finer from left to right.
			static const double kPeriods[6] = {24, 16, 10, 6, 4, 2};
			int group = std::min(5, static_cast<int>(u * 6));
			// At period 2 the cosine flips between 1 and -1, so single columns alternate light and
			// dark.
			double level = 0.5 + 0.5 * std::cos(2 * M_PI * ix / kPeriods[group]);
			return Mix({0.1, 0.1, 0.1}, {0.9, 0.9, 0.9}, level);
		}
		// Eight even grey steps from black to white; u of 0.5 gives step 4, a level of 4/7.
		double step = std::min(7, static_cast<int>(u * 8)) / 7.0;
		return {step, step, step};
	}

	// Grid lines stay visible on light and dark ground alike.
	static Color GridLine(Color c)
	{
		double luma = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
		return luma > 0.5 ? Mix(c, {0, 0, 0}, 0.45) : Mix(c, {1, 1, 1}, 0.45);
	}

	int32 fWidth, fHeight;
	double fCx, fCy;
	int32 fSide, fCell, fBorder;
	double fRing, fLine, fOutline, fDisc;
};

uint8 Channel(double v)
{
	return static_cast<uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

std::unique_ptr<BBitmap> MakeTestCard(int32 width, int32 height)
{
	if (width <= 0 || height <= 0)
		return nullptr;
	std::unique_ptr<BBitmap> card;
	{
		// Every pixel is painted below.
		kits::BitmapMemoryScope unzeroed(kits::UnzeroedBitmapMemory());
		card = std::make_unique<BBitmap>(BRect(0, 0, width - 1, height - 1), B_RGB32);
	}
	if (!card->IsValid())
		return nullptr;
	Card painter(width, height);
	uint8* row = static_cast<uint8*>(card->Bits());
	// Rows advance by BytesPerRow, which may exceed width * 4; B_RGB32 stores blue first.
	for (int32 y = 0; y < height; y++, row += card->BytesPerRow()) {
		for (int32 x = 0; x < width; x++) {
			Color c = painter.At(x, y);
			uint8* p = row + static_cast<size_t>(x) * 4;
			p[0] = Channel(c.b);
			p[1] = Channel(c.g);
			p[2] = Channel(c.r);
			p[3] = 255;
		}
	}
	return card;
}

}  // namespace saverhost
