// SPDX-License-Identifier: MIT
#include "files/ColorQuantizer.h"

#include <host/Pixels.h>

#include <algorithm>
#include <array>
#include <climits>

namespace saverhost {

namespace {

const int kBins = 32768;
const size_t kMaxColors = 256;

struct Bin {
	uint64 count = 0;
	uint64 sum[3] = {0, 0, 0};
};

int Channel(int bin, int axis)
{
	return (bin >> (10 - 5 * axis)) & 31;
}

// A box of occupied bins, [begin, end) of the bin list, with the squared
// error of replacing all its pixels by their mean.
struct Box {
	size_t begin, end;
	double error;
};

double ErrorOf(const std::vector<Bin>& bins, const std::vector<int>& order, size_t begin, size_t end)
{
	double count = 0, sum[3] = {0, 0, 0}, squares = 0;
	for (size_t i = begin; i < end; i++) {
		const Bin& bin = bins[order[i]];
		for (int axis = 0; axis < 3; axis++) {
			// Bin means stand in for their pixels; the spread inside one 5-5-5
			// bin is too small to matter here.
			double mean = double(bin.sum[axis]) / bin.count;
			sum[axis] += bin.sum[axis];
			squares += mean * mean * bin.count;
		}
		count += bin.count;
	}
	return squares - (sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]) / count;
}

// Cuts a box in two along its widest channel where the two halves leave the
// least squared error. Returns the position of the cut in the bin list.
size_t Cut(const std::vector<Bin>& bins, std::vector<int>& order, const Box& box)
{
	int low[3] = {31, 31, 31}, high[3] = {0, 0, 0};
	for (size_t i = box.begin; i < box.end; i++) {
		for (int axis = 0; axis < 3; axis++) {
			low[axis] = std::min(low[axis], Channel(order[i], axis));
			high[axis] = std::max(high[axis], Channel(order[i], axis));
		}
	}
	int axis = 0;
	for (int a = 1; a < 3; a++) {
		if (high[a] - low[a] > high[axis] - low[axis])
			axis = a;
	}
	std::sort(order.begin() + box.begin, order.begin() + box.end,
		[axis](int a, int b) { return Channel(a, axis) < Channel(b, axis); });

	// Prefix sums along the channel give each cut's error in one pass.
	double totalCount = 0, totalSum[3] = {0, 0, 0};
	for (size_t i = box.begin; i < box.end; i++) {
		const Bin& bin = bins[order[i]];
		totalCount += bin.count;
		for (int a = 0; a < 3; a++)
			totalSum[a] += bin.sum[a];
	}
	double count = 0, sum[3] = {0, 0, 0};
	double best = -1;
	size_t bestCut = box.begin + 1;
	for (size_t i = box.begin; i + 1 < box.end; i++) {
		const Bin& bin = bins[order[i]];
		count += bin.count;
		for (int a = 0; a < 3; a++)
			sum[a] += bin.sum[a];
		// Only cut between different values of the channel.
		if (Channel(order[i], axis) == Channel(order[i + 1], axis))
			continue;
		// Minimising the halves' error is maximising this.
		double rest = totalCount - count;
		double gain = 0;
		for (int a = 0; a < 3; a++) {
			double r = totalSum[a] - sum[a];
			gain += sum[a] * sum[a] / count + r * r / rest;
		}
		if (gain > best) {
			best = gain;
			bestCut = i + 1;
		}
	}
	return bestCut;
}

// How many pixels of the picture fall in each 5-5-5 bin, and their sums.
std::vector<Bin> BinsOf(const BBitmap& picture)
{
	std::vector<Bin> bins(kBins);
	if (picture.IsValid()) {
		int32 width = kits::WidthOf(picture);
		int32 height = kits::HeightOf(picture);
		for (int32 y = 0; y < height; y++) {
			for (int32 x = 0; x < width; x++) {
				rgb_color c = kits::PixelAt(picture, x, y);
				Bin& bin = bins[(c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3];
				bin.count++;
				bin.sum[0] += c.red;
				bin.sum[1] += c.green;
				bin.sum[2] += c.blue;
			}
		}
	}
	return bins;
}

// Splits the occupied bins (in order) into at most kMaxColors boxes, the
// box that errs most first.
std::vector<Box> SplitIntoBoxes(const std::vector<Bin>& bins, std::vector<int>& order)
{
	std::vector<Box> boxes;
	boxes.push_back({0, order.size(), ErrorOf(bins, order, 0, order.size())});
	while (boxes.size() < kMaxColors) {
		size_t worst = boxes.size();
		for (size_t i = 0; i < boxes.size(); i++) {
			if (boxes[i].end - boxes[i].begin > 1 && (worst == boxes.size() || boxes[i].error > boxes[worst].error))
				worst = i;
		}
		if (worst == boxes.size())
			break;
		Box box = boxes[worst];
		size_t cut = Cut(bins, order, box);
		boxes[worst] = {box.begin, cut, ErrorOf(bins, order, box.begin, cut)};
		boxes.push_back({cut, box.end, ErrorOf(bins, order, cut, box.end)});
	}
	return boxes;
}

// Every 5-5-5 colour to its nearest entry: occupied bins by their mean,
// the rest (colours the picture lacks) by their centre.
std::vector<uint8> NearestEntries(const std::vector<Bin>& bins, const std::vector<rgb_color>& colors)
{
	std::vector<uint8> lookup(kBins, 0);
	for (int i = 0; i < kBins; i++) {
		int c[3];
		for (int a = 0; a < 3; a++) {
			if (bins[i].count > 0) {
				c[a] = int((bins[i].sum[a] + bins[i].count / 2) / bins[i].count);
			} else {
				int v = Channel(i, a);
				c[a] = v << 3 | v >> 2;
			}
		}
		int best = 0, bestDistance = INT_MAX;
		for (size_t k = 0; k < colors.size(); k++) {
			int dr = colors[k].red - c[0], dg = colors[k].green - c[1], db = colors[k].blue - c[2];
			int distance = dr * dr + dg * dg + db * db;
			if (distance < bestDistance) {
				bestDistance = distance;
				best = int(k);
			}
		}
		lookup[i] = uint8(best);
	}
	return lookup;
}

}  // namespace

ColorQuantizer::ColorQuantizer(const BBitmap& picture)
	: fLookup(kBins, 0)
{
	const std::vector<Bin> bins = BinsOf(picture);
	std::vector<int> order;
	for (int i = 0; i < kBins; i++) {
		if (bins[i].count > 0)
			order.push_back(i);
	}
	if (order.empty()) {
		fColors.push_back({0, 0, 0, 255});
		return;
	}

	for (const Box& box : SplitIntoBoxes(bins, order)) {
		uint64 count = 0, sum[3] = {0, 0, 0};
		for (size_t i = box.begin; i < box.end; i++) {
			const Bin& bin = bins[order[i]];
			count += bin.count;
			for (int a = 0; a < 3; a++)
				sum[a] += bin.sum[a];
		}
		fColors.push_back({uint8((sum[0] + count / 2) / count), uint8((sum[1] + count / 2) / count),
			uint8((sum[2] + count / 2) / count), 255});
	}

	fLookup = NearestEntries(bins, fColors);
}

}  // namespace saverhost
