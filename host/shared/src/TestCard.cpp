// SPDX-License-Identifier: MIT
#include <shared/TestCard.h>

#include <host/BitmapMemory.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace shared {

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
	return std::clamp(half - distance + 0.5, 0.0, 1.0);
}

class Card {
public:
	Card(int32 width, int32 height)
		: fWidth(width), fHeight(height)
	{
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
		fGridColumn.resize(width);
		for (int32 x = 0; x < width; x++)
			fGridColumn[x] = (x - static_cast<int32>(fCx)) % fCell == 0;
		fSlow.resize(width);
	}

	Color At(int32 x, int32 y) const
	{
		// The frame border: a light edge with a dark one inside it.
		int32 edge = std::min(std::min(x, fWidth - 1 - x), std::min(y, fHeight - 1 - y));
		if (edge < fBorder)
			return {1, 1, 1};
		if (edge < 2 * fBorder)
			return {0, 0, 0};

		Color c = Background(x, y);
		if (((x - static_cast<int32>(fCx)) % fCell == 0) || ((y - static_cast<int32>(fCy)) % fCell == 0))
			c = GridLine(c);

		double px = x + 0.5 - fCx, py = y + 0.5 - fCy;

		// A shape whose cover is surely 0 here is passed over: mixing in
		// nothing leaves the colour exactly as it is.
		static const Color kDiscs[4] = {
			{1.0, 0.55, 0.1}, {0.3, 0.7, 1.0}, {0.6, 1.0, 0.2}, {1.0, 0.45, 0.75}};
		const double discReach = fDisc + fOutline + 0.5 + 1;
		for (int i = 0; i < 4; i++) {
			double dx = x + 0.5 - fWidth * (i % 2 == 0 ? 0.2 : 0.8);
			double dy = y + 0.5 - fHeight * (i < 2 ? 0.25 : 0.75);
			if (dx * dx + dy * dy > discReach * discReach)
				continue;
			double d = std::sqrt(dx * dx + dy * dy);
			c = Mix(c, {0, 0, 0}, Coverage(d, fDisc + fOutline));
			c = Mix(c, kDiscs[i], Coverage(d, fDisc));
		}

		// The ring and the centre cross: white strokes outlined in black.
		double arm = fRing * 0.3;
		const double reach = fLine / 2 + fOutline + 0.5 + 1;
		const double r2 = px * px + py * py;
		const double inner = std::max(fRing - reach, 0.0), outer = fRing + reach;
		if ((r2 < inner * inner || r2 > outer * outer)
			&& (std::abs(py) > reach || std::abs(px) > arm + reach)
			&& (std::abs(px) > reach || std::abs(py) > arm + reach))
			return c;
		double radius = std::sqrt(r2);
		double ring = std::abs(radius - fRing);
		double crossH = std::hypot(std::max(std::abs(px) - arm, 0.0), py);
		double crossV = std::hypot(std::max(std::abs(py) - arm, 0.0), px);
		double stroke = std::min(ring, std::min(crossH, crossV));
		c = Mix(c, {0, 0, 0}, Coverage(stroke, fLine / 2 + fOutline));
		c = Mix(c, {1, 1, 1}, Coverage(stroke, fLine / 2));
		return c;
	}

	// Row y of the card as B_RGB32, the same pixels as At() gives. Most of
	// a row is only its band's background (and the grid), which does not
	// change down the band: that part comes packed from a cache, and At()
	// runs only where a border, a disc, the ring or the cross may reach.
	void PaintRow(int32 y, uint8* out)
	{
		const int32 w = fWidth;
		const bool gridRow = (y - static_cast<int32>(fCy)) % fCell == 0;
		const int32 yEdge = std::min(y, fHeight - 1 - y);
		if (yEdge < 2 * fBorder || w <= 4 * fBorder + 2) {
			for (int32 x = 0; x < w; x++)
				Pack(At(x, y), out + static_cast<size_t>(x) * 4);
			return;
		}

		// The band's background, packed, with the grid where it runs.
		const std::vector<uint32>& cached = BandRow(y, gridRow);
		std::memcpy(out, cached.data(), static_cast<size_t>(w) * 4);
		if (fSide > 0) {
			const Color left = Background(0, y), right = Background(w - 1, y);
			const uint32 sides[2][2] = {{Packed(left), Packed(GridLine(left))},
				{Packed(right), Packed(GridLine(right))}};
			uint32* row = reinterpret_cast<uint32*>(out);
			for (int32 x = 0; x < fSide; x++)
				row[x] = sides[0][gridRow || fGridColumn[x]];
			for (int32 x = w - fSide; x < w; x++)
				row[x] = sides[1][gridRow || fGridColumn[x]];
		}

		// Where a shape may cover part of a pixel, with a pixel to spare.
		std::fill(fSlow.begin(), fSlow.end(), 0);
		auto mark = [&](double fromX, double toX) {
			const int32 from = std::max<int32>(0, static_cast<int32>(std::floor(fromX)) - 1);
			const int32 to = std::min<int32>(w - 1, static_cast<int32>(std::ceil(toX)) + 1);
			for (int32 x = from; x <= to; x++)
				fSlow[x] = 1;
		};
		mark(0, 2 * fBorder);
		mark(w - 1 - 2 * fBorder, w - 1);
		const double py = y + 0.5 - fCy;
		const double discReach = fDisc + fOutline + 0.5 + 1;
		for (int i = 0; i < 4; i++) {
			const double cx = fWidth * (i % 2 == 0 ? 0.2 : 0.8);
			const double dy = y + 0.5 - fHeight * (i < 2 ? 0.25 : 0.75);
			if (std::abs(dy) <= discReach) {
				const double half = std::sqrt(discReach * discReach - dy * dy);
				mark(cx - 0.5 - half, cx - 0.5 + half);
			}
		}
		const double strokeReach = fLine / 2 + fOutline + 0.5 + 1;
		const double outer = fRing + strokeReach, inner = fRing - strokeReach;
		if (std::abs(py) <= outer) {
			const double wo = std::sqrt(outer * outer - py * py);
			const double wi = inner > 0 && std::abs(py) < inner ? std::sqrt(inner * inner - py * py) : 0;
			mark(fCx - 0.5 - wo, fCx - 0.5 - wi);
			mark(fCx - 0.5 + wi, fCx - 0.5 + wo);
		}
		const double arm = fRing * 0.3;
		if (std::abs(py) <= strokeReach)
			mark(fCx - 0.5 - arm - strokeReach, fCx - 0.5 + arm + strokeReach);
		if (std::abs(py) <= arm + strokeReach)
			mark(fCx - 0.5 - strokeReach, fCx - 0.5 + strokeReach);

		for (int32 x = 0; x < w; x++) {
			if (fSlow[x])
				Pack(At(x, y), out + static_cast<size_t>(x) * 4);
		}
	}

private:
	static void Pack(Color c, uint8* p)
	{
		p[0] = Channel(c.b);
		p[1] = Channel(c.g);
		p[2] = Channel(c.r);
		p[3] = 255;
	}

	static uint32 Packed(Color c)
	{
		uint8 p[4];
		Pack(c, p);
		return static_cast<uint32>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<uint32>(p[3]) << 24;
	}

	// The inner part of a row of the band that row y lies in (the sides are
	// filled per row), made once per band and grid.
	const std::vector<uint32>& BandRow(int32 y, bool gridRow)
	{
		const double v = (y + 0.5) / fHeight;
		const int band = v < 0.55 ? 0 : v < 0.65 ? 1 : v < 0.75 ? 2 : v < 0.87 ? 3 : 4;
		std::vector<uint32>& row = fBands[band][gridRow];
		if (row.empty()) {
			row.resize(fWidth);
			for (int32 x = fSide; x < fWidth - fSide; x++) {
				const Color c = Background(x, y);
				row[x] = Packed(gridRow || fGridColumn[x] ? GridLine(c) : c);
			}
		}
		return row;
	}

	Color Background(int32 x, int32 y) const
	{
		double v = (y + 0.5) / fHeight;
		if (x < fSide)
			return Mix({0, 0, 0}, {1, 1, 1}, v);
		if (x >= fWidth - fSide)
			return Hue(std::min(v, 0.999));

		int32 inner = fWidth - 2 * fSide;
		int32 ix = x - fSide;
		double u = (ix + 0.5) / inner;
		if (v < 0.55) {
			static const Color kBars[8] = {{0.75, 0.75, 0.75}, {0.75, 0.75, 0}, {0, 0.75, 0.75},
				{0, 0.75, 0}, {0.75, 0, 0.75}, {0.75, 0, 0}, {0, 0, 0.75}, {0.08, 0.08, 0.08}};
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
			double level = 0.5 + 0.5 * std::cos(2 * M_PI * ix / kPeriods[group]);
			return Mix({0.1, 0.1, 0.1}, {0.9, 0.9, 0.9}, level);
		}
		double step = std::min(7, static_cast<int>(u * 8)) / 7.0;
		return {step, step, step};
	}

	// Grid lines stay visible on light and dark ground alike.
	static Color GridLine(Color c)
	{
		double luma = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
		return luma > 0.5 ? Mix(c, {0, 0, 0}, 0.45) : Mix(c, {1, 1, 1}, 0.45);
	}

	// The nearest of 0..255 to v * 255, halves away from zero, as lround
	// gives it: the fraction of a double is exact.
	static uint8 Channel(double v)
	{
		const double scaled = std::clamp(v, 0.0, 1.0) * 255.0;
		int32 whole = static_cast<int32>(scaled);
		if (scaled - whole >= 0.5)
			whole++;
		return static_cast<uint8>(whole);
	}

	int32 fWidth, fHeight;
	double fCx, fCy;
	int32 fSide, fCell, fBorder;
	double fRing, fLine, fOutline, fDisc;
	std::vector<uint8> fGridColumn;  // whether a grid line runs down column x
	std::vector<uint8> fSlow;        // row scratch: pixels that need At()
	std::vector<uint32> fBands[5][2];
};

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
	for (int32 y = 0; y < height; y++, row += card->BytesPerRow())
		painter.PaintRow(y, row);
	return card;
}

}  // namespace shared
