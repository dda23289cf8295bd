// SPDX-License-Identifier: MIT
// The MP4 and WebM files saverhost writes, as browsers play them from a
// plain static server (web/tools/play.mjs): in headless Chromium and Firefox
// each one loads at its length and size, plays to its end, and shows its
// first frame in the colours of the run's PNG frame.

#include "SaverhostProcess.h"
#include "TestRules.h"
#include "io/PngFile.h"

#include <host/Pixels.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kWeb = QK_SOURCE_DIR "/web";

// Why a browser cannot play the files here, or empty.
std::string MissingForTheBrowser(const std::string& program)
{
	if (std::string(QK_NODE).empty() || !std::filesystem::exists(QK_NODE))
		return "node is not installed (bash scripts/setup browser)";
	if (!std::filesystem::exists(kWeb + "/node_modules/puppeteer-core"))
		return "puppeteer-core is not installed (npm ci in web/, or bash scripts/setup browser)";
	if (!std::filesystem::exists(program))
		return program + " is not installed (bash scripts/setup browser)";
	return "";
}

// Centres of flat areas of the drawn frame (all of their 9x9 neighbours
// alike), spread over it: away from edges, where 4:2:0 blurs the colour.
std::vector<std::pair<int32, int32>> FlatPoints(const BBitmap& frame)
{
	std::vector<std::pair<int32, int32>> points;
	const int32 width = kits::WidthOf(frame), height = kits::HeightOf(frame);
	for (int32 y = 8; y + 8 < height; y += 6) {
		for (int32 x = 8; x + 8 < width; x += 6) {
			const rgb_color c = kits::PixelAt(frame, x, y);
			bool flat = true;
			for (int32 dy = -4; dy <= 4 && flat; dy++) {
				for (int32 dx = -4; dx <= 4 && flat; dx++) {
					const rgb_color n = kits::PixelAt(frame, x + dx, y + dy);
					flat = n.red == c.red && n.green == c.green && n.blue == c.blue;
				}
			}
			if (flat)
				points.push_back({x, y});
		}
	}
	// At most 24, from all over.
	std::vector<std::pair<int32, int32>> spread;
	for (size_t i = 0; i < points.size(); i += points.size() / 24 + 1)
		spread.push_back(points[i]);
	return spread;
}

class WebVideo : public ::testing::TestWithParam<std::string> {};

TEST_P(WebVideo, PlaysInTheBrowserInTheRunsColours)
{
	const std::string browser = GetParam();
	const std::string program = browser == "firefox" ? "/usr/bin/firefox-esr" : "/usr/bin/chromium";
	QK_NEED(MissingForTheBrowser(program));

	qktest::ScratchFolder dir;
	const std::vector<std::string> run = {"run", "--size", "320x180", "--frames", "30", "--settings",
		dir / "none.settings"};
	// Good enough that what is off is the browser's reading of the colours.
	for (const std::string out : {"frames/", "run.mp4", "run.webm"}) {
		std::vector<std::string> args = run;
		args.insert(args.end(), {"--out", dir / out});
		if (out != "frames/")
			args.insert(args.end(), {"--quality", "10"});
		const qktest::ProcessResult made = qktest::RunSaverhost(args, dir.Path());
		ASSERT_EQ(made.status, 0) << made.err;
	}
	const auto drawn = saverhost::ReadPng(dir / "frames/frame-00000.png");
	const auto points = FlatPoints(*drawn);
	ASSERT_GE(points.size(), 8u);
	std::string at;
	for (const auto& [x, y] : points) {
		if (!at.empty())
			at.push_back(';');
		at.append(std::to_string(x)).append(",").append(std::to_string(y));
	}

	const qktest::ProcessResult played = qktest::RunProgram(QK_NODE,
		{kWeb + "/tools/play.mjs", "--browser", browser, "--points", at, dir / "run.mp4", dir / "run.webm"},
		dir.Path());
	ASSERT_EQ(played.status, 0) << played.err << played.out;
	for (const char* name : {"run.mp4", "run.webm"}) {
		SCOPED_TRACE(name);
		const size_t line = played.out.find(std::string("{\"name\":\"") + name + "\"");
		ASSERT_NE(line, std::string::npos) << played.out;
		const std::string seen = played.out.substr(line, played.out.find('\n', line) - line);
		double duration = 0;
		int width = 0, height = 0;
		ASSERT_EQ(std::sscanf(seen.c_str() + seen.find("\"duration\""),
			"\"duration\":%lf,\"size\":[%d,%d],\"ended\":true", &duration, &width, &height), 3) << seen;
		EXPECT_NEAR(duration, 0.3, 0.011) << seen;
		EXPECT_EQ(width, 320);
		EXPECT_EQ(height, 180);
		// Both browsers' own conversions put a channel up to 9 levels off, 13
		// at one point (measured, at this near-lossless quality). Read in
		// BT.601's matrix the test card's green is 32 levels off, read at full
		// range its light green 19.
		const char* colours = seen.c_str() + seen.find("\"colours\":[") + 11;
		for (const auto& [x, y] : points) {
			int r = 0, g = 0, b = 0, used = 0;
			ASSERT_EQ(std::sscanf(colours, "[%d,%d,%d]%n", &r, &g, &b, &used), 3) << seen;
			colours += used + 1;
			const rgb_color want = kits::PixelAt(*drawn, x, y);
			EXPECT_LE(std::max({std::abs(r - want.red), std::abs(g - want.green), std::abs(b - want.blue)}), 14)
				<< "at " << x << "," << y << ": " << r << "," << g << "," << b << " for " << int(want.red) << ","
				<< int(want.green) << "," << int(want.blue);
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Browsers, WebVideo, ::testing::Values("chromium", "firefox"),
	[](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
