// SPDX-License-Identifier: MIT
// saverhost preview as a user runs it: the built add-on, or a copy of it
// elsewhere, drawn into the preview view and written as a PNG.

#include "io/PngFile.h"
#include "PreviewPicture.h"
#include "SaverhostProcess.h"
#include "TestRules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A copy of the built add-on, without its resources: it loads and makes a
// saver, but its file has neither an icon nor a type.
bool CopyWithoutResources(const std::string& to)
{
	std::filesystem::copy_file(QK_ADDON_PATH, to);
	const std::string folder = std::filesystem::path(to).parent_path().string();
	return qktest::RunProgram("objcopy", {"--remove-section=.rsrc", to}, folder).status == 0;
}

}  // namespace

// The picture is checked pixel for pixel after saverhost has also drawn the
// later frames, so a later frame that drew anything else would show.
TEST(SaverhostPreview, WritesTheIconCentredOnBlue)
{
	struct Case {
		const char* what;
		bool copied;              // the add-on copied to another folder first
		std::vector<std::string> options;
		const char* png;          // the file the picture lands in
		int32 width, height;
		int32 x0, y0;             // the icon's top-left pixel
		const char* said;         // what saverhost says on standard error
	};
	const Case cases[] = {
		// (79 * 0.5 - 16, 59 * 0.5 - 16) = (23.5, 13.5) lands on (24, 14).
		{"built add-on, default file", false, {}, "QK_Quaver-preview.png", 80, 60, 24, 14,
			"saverhost: wrote the preview to HERE/QK_Quaver-preview.png\n"},
		{"copy elsewhere, --out", true, {"--out", "shots/p.PNG"}, "shots/p.PNG", 80, 60, 24, 14, ""},
		// (33.5, 8.5) lands on (34, 9); (-5, -3.5) on (-5, -3), cut off.
		{"copy, --size 100x50", true, {"--size", "100x50", "--out", "p.png"}, "p.png", 100, 50,
			34, 9, ""},
		{"built add-on, --size 23x26", false, {"--size", "23x26", "--out", "p.png"}, "p.png", 23,
			26, -5, -3, ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		qktest::ScratchFolder scratch;
		std::filesystem::create_directory(scratch / "shots");
		std::string addon = QK_ADDON_PATH;
		if (c.copied) {
			std::filesystem::create_directory(scratch / "elsewhere");
			addon = scratch / "elsewhere/QK_Quaver";
			std::filesystem::copy_file(QK_ADDON_PATH, addon);
		}
		std::vector<std::string> args = {"preview", addon};
		args.insert(args.end(), c.options.begin(), c.options.end());
		qktest::ProcessResult result =
			qktest::RunSaverhost(args, scratch.Path(), {{"XDG_CONFIG_HOME", scratch / "config"}});
		ASSERT_EQ(result.status, 0) << result.err;
		std::string said = c.said;
		if (said.find("HERE") != std::string::npos)
			said.replace(said.find("HERE"), 4, std::filesystem::canonical(scratch.Path()).string());
		EXPECT_EQ(result.err, said);

		std::unique_ptr<BBitmap> picture = saverhost::ReadPng(scratch / c.png);
		ASSERT_NE(picture, nullptr);
		EXPECT_EQ(picture->Bounds(), BRect(0, 0, c.width - 1, c.height - 1));
		qktest::ExpectPreviewPicture(*picture, c.x0, c.y0);
	}
}

// A start the add-on refuses, or an add-on that cannot be loaded: status 1,
// one line saying why, and the picture already there kept as it was.
TEST(SaverhostPreview, FilesWithoutIconOrTypeShowNoPreview)
{
	qktest::ScratchFolder scratch;
	if (!CopyWithoutResources(scratch / "QK_Quaver"))
		QK_NEED("objcopy is not installed (binutils)");
	qktest::WriteAll(scratch / "notes.txt", "not a program\n");
	struct Case {
		const char* addon;
		const char* said;
	};
	const Case cases[] = {
		{"QK_Quaver", "saverhost: QK_Quaver could not show its preview"},
		{"notes.txt", "saverhost: notes.txt: cannot load the add-on"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.addon);
		qktest::WriteAll(scratch / "old.png", "the picture from before");
		qktest::ProcessResult result = qktest::RunSaverhost(
			{"preview", c.addon, "--out", "old.png"}, scratch.Path(),
			{{"XDG_CONFIG_HOME", scratch / "config"}});
		EXPECT_EQ(result.status, 1);
		EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err));
		EXPECT_EQ(result.err.rfind(c.said, 0), 0u) << result.err;
		EXPECT_EQ(qktest::ReadAll(scratch / "old.png"), "the picture from before");
		// Nor is the default picture written.
		EXPECT_FALSE(std::filesystem::exists(scratch / "QK_Quaver-preview.png"));
	}
	EXPECT_EQ(qktest::NamesIn(scratch.Path()),
		(std::vector<std::string>{"QK_Quaver", "notes.txt", "old.png"}));
}

TEST(SaverhostPreview, OutputMustBeAPngFile)
{
	qktest::ScratchFolder scratch;
	for (const char* out : {"p.gif", "frames/", "none"}) {
		SCOPED_TRACE(out);
		qktest::ProcessResult result = qktest::RunSaverhost(
			{"preview", QK_ADDON_PATH, "--out", out}, scratch.Path(),
			{{"XDG_CONFIG_HOME", scratch / "config"}});
		EXPECT_EQ(result.status, 2);
		EXPECT_TRUE(qktest::IsOneSaverhostLine(result.err));
		EXPECT_NE(result.err.find(out), std::string::npos) << result.err;
	}
	EXPECT_TRUE(qktest::NamesIn(scratch.Path()).empty());
}
