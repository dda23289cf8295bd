// SPDX-License-Identifier: MIT
// The saver's preview: the add-on file's icon on a light blue field.

#include "PreviewPicture.h"
#include "QK_Quaver.h"
#include "SaverFixture.h"
#include "image_test_support.h"

#include <Bitmap.h>
#include <View.h>
#include <host/Pixels.h>
#include <image.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using qktest::ExpectPreviewPicture;
const rgb_color kBlue = qktest::kPreviewBlue;
const char* const kElfType = qktest::kElfExecutableType;

// A copy of the built add-on, loaded, so that a test may remove or replace
// the file the image came from.
class LoadedCopy {
public:
	LoadedCopy()
	{
		fPath = fDir / "QK_Quaver";
		std::filesystem::copy_file(QK_ADDON_PATH, fPath);
		fImage = load_add_on(fPath.c_str());
	}
	~LoadedCopy()
	{
		if (fImage > 0)
			unload_add_on(fImage);
	}
	image_id Image() const { return fImage; }
	const std::string& Path() const { return fPath; }
	const qktest::ScratchFolder& Dir() const { return fDir; }

private:
	qktest::ScratchFolder fDir;
	std::string fPath;
	image_id fImage = -1;
};

std::vector<uint8> BytesOf(const BBitmap& raster)
{
	const uint8* bits = static_cast<const uint8*>(raster.Bits());
	return std::vector<uint8>(bits, bits + raster.BitsLength());
}

}  // namespace

TEST(ImageInfo, NameIsThePathOfTheLoadedFile)
{
	LoadedCopy copy;
	ASSERT_GT(copy.Image(), 0);
	image_info info;
	ASSERT_EQ(get_image_info(copy.Image(), &info), B_OK);
	EXPECT_EQ(std::string(info.name), std::filesystem::canonical(copy.Path()).string());
	EXPECT_EQ(info.id, copy.Image());
	EXPECT_EQ(info.type, B_ADD_ON_IMAGE);
	EXPECT_EQ(get_image_info(copy.Image() + 1000, &info), B_BAD_IMAGE_ID);
}

TEST(ImageInfo, PathsTooLongForTheRecordAreNotLoaded)
{
	qktest::ScratchFolder dir;
	std::filesystem::path deep = dir.Path();
	while (deep.string().size() < B_IMAGE_PATH_LENGTH)
		deep /= std::string(200, 'd');
	std::filesystem::create_directories(deep);
	std::string path = (deep / "QK_Quaver").string();
	std::filesystem::copy_file(QK_ADDON_PATH, path);
	EXPECT_EQ(load_add_on(path.c_str()), B_NAME_TOO_LONG);
}

TEST(SaverPreview, StartLoadsTheFileIconAndLeavesTheViewAlone)
{
	LoadedCopy copy;
	BMessage archive;
	QK_SS saver(&archive, copy.Image());
	qktest::OffscreenView preview(80, 60, B_RGB32);
	std::vector<uint8> before = BytesOf(preview.raster);
	ASSERT_EQ(saver.StartSaver(&preview.view, true), B_OK);
	EXPECT_TRUE(saver.preview);
	ASSERT_NE(saver.icon, nullptr);
	EXPECT_EQ(saver.icon->ColorSpace(), B_CMAP8);
	EXPECT_EQ(saver.icon->Bounds(), BRect(0, 0, 31, 31));
	EXPECT_EQ(std::memcmp(saver.icon->Bits(), kits::LargeTypeIcon(kElfType), 32 * 32), 0);
	EXPECT_EQ(saver.TickSize(), 1000000);
	EXPECT_EQ(BytesOf(preview.raster), before);
	saver.StopSaver();
	EXPECT_EQ(saver.icon, nullptr);
}

// Frame 0 paints the field and the icon over it; later frames change
// nothing, in every colour space. A view still in the mode an earlier
// preview left it in (B_OP_OVER) is filled all the same.
TEST(SaverPreview, DrawsIconCentredOnBlueAndKeepsIt)
{
	struct Case {
		color_space space;
		int32 width, height;
		int32 x0, y0;  // where the icon's top-left pixel lands
		drawing_mode startMode;
	};
	const Case cases[] = {
		// (79 * 0.5 - 16, 59 * 0.5 - 16) = (23.5, 13.5) rounds to (24, 14).
		{B_RGB32, 80, 60, 24, 14, B_OP_COPY},
		{B_CMAP8, 81, 61, 24, 14, B_OP_OVER},  // padded rows
		{B_RGB16, 79, 59, 23, 13, B_OP_OVER},  // padded rows
		// (-1.5, -6.5): the icon is cut off at the top-left.
		{B_RGB15, 30, 20, -1, -6, B_OP_COPY},
	};
	LoadedCopy copy;
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
		BMessage archive;
		QK_SS saver(&archive, copy.Image());
		qktest::OffscreenView preview(c.width, c.height, c.space);
		preview.view.SetDrawingMode(c.startMode);
		ASSERT_EQ(saver.StartSaver(&preview.view, true), B_OK);
		saver.Draw(&preview.view, 0);
		ExpectPreviewPicture(preview.raster, c.x0, c.y0);
		// A mark on the picture shows that later frames draw nothing at all.
		kits::SetPixelAt(preview.raster, 0, 0, rgb_color{255, 0, 0, 255});
		std::vector<uint8> first = BytesOf(preview.raster);
		for (int32 frame = 1; frame <= 5; frame++)
			saver.Draw(&preview.view, frame);
		EXPECT_EQ(BytesOf(preview.raster), first);
		EXPECT_EQ(preview.view.HighColor(), (rgb_color{102, 203, 255, 0}));
		EXPECT_EQ(preview.view.DrawingMode(), B_OP_OVER);
		saver.StopSaver();
	}
}

// Through the transparent pixels of the icon the blue shows, while its
// other pixels are drawn: a close look at the icon's top-left corner.
TEST(SaverPreview, TransparentIconPixelsShowTheBlue)
{
	LoadedCopy copy;
	BMessage archive;
	QK_SS saver(&archive, copy.Image());
	qktest::OffscreenView preview(80, 60, B_RGB32);
	ASSERT_EQ(saver.StartSaver(&preview.view, true), B_OK);
	saver.Draw(&preview.view, 0);
	const uint8* icon = kits::LargeTypeIcon(kElfType);
	// The icon's (0, 0) is transparent and its (2, 3) is its black outline.
	ASSERT_EQ(icon[0], B_TRANSPARENT_MAGIC_CMAP8);
	ASSERT_EQ(system_colors()->color_list[icon[3 * 32 + 2]], (rgb_color{0, 0, 0, 255}));
	EXPECT_EQ(kits::PixelAt(preview.raster, 24, 14), kBlue);
	EXPECT_EQ(kits::PixelAt(preview.raster, 25, 16), kBlue);
	EXPECT_EQ(kits::PixelAt(preview.raster, 26, 17), (rgb_color{0, 0, 0, 255}));
	EXPECT_EQ(kits::PixelAt(preview.raster, 23, 13), kBlue);
	saver.StopSaver();
}

// A preview start that cannot have the icon: B_ERROR, no icon, and
// `preview` as it was, both on a fresh saver and on one that previewed.
TEST(SaverPreview, FailedStartHoldsNoIconAndKeepsPreviewFlag)
{
	struct Case {
		const char* what;
		std::function<void(LoadedCopy&, QK_SS&)> spoil;
	};
	const Case cases[] = {
		{"add-on file removed after loading",
			[](LoadedCopy& copy, QK_SS&) { std::filesystem::remove(copy.Path()); }},
		{"file replaced by plain text",
			[](LoadedCopy& copy, QK_SS&) {
				std::filesystem::remove(copy.Path());
				copy.Dir().Write("QK_Quaver", std::string("not a program\n"));
			}},
		{"file replaced by a folder",
			[](LoadedCopy& copy, QK_SS&) {
				std::filesystem::remove(copy.Path());
				std::filesystem::create_directory(copy.Path());
			}},
		{"image of a shared library without resources",
			[](LoadedCopy&, QK_SS& saver) { saver.imageId = load_add_on(QK_KITS_PATH); }},
		{"unknown image", [](LoadedCopy&, QK_SS& saver) { saver.imageId = 999999; }},
	};
	for (const Case& c : cases) {
		for (bool previewedBefore : {false, true}) {
			SCOPED_TRACE(std::string(c.what) + (previewedBefore ? ", after a preview" : ""));
			LoadedCopy copy;
			BMessage archive;
			QK_SS saver(&archive, copy.Image());
			qktest::OffscreenView preview(80, 60, B_RGB32);
			if (previewedBefore) {
				ASSERT_EQ(saver.StartSaver(&preview.view, true), B_OK);
			}
			bigtime_t tick = saver.TickSize();
			c.spoil(copy, saver);
			EXPECT_EQ(saver.StartSaver(&preview.view, true), B_ERROR);
			EXPECT_EQ(saver.icon, nullptr);
			EXPECT_EQ(saver.preview, previewedBefore);
			EXPECT_EQ(saver.TickSize(), tick);
			// A Draw that should never come draws no released icon, nor anything else.
			std::vector<uint8> before = BytesOf(preview.raster);
			saver.Draw(&preview.view, 0);
			EXPECT_EQ(BytesOf(preview.raster), before);
			if (saver.imageId != copy.Image() && saver.imageId != 999999)
				unload_add_on(saver.imageId);
		}
	}
}

TEST(SaverPreview, DrawAfterStopDrawsNothingAndARestartWorks)
{
	LoadedCopy copy;
	BMessage archive;
	QK_SS saver(&archive, copy.Image());
	qktest::OffscreenView preview(80, 60, B_RGB32);
	ASSERT_EQ(saver.StartSaver(&preview.view, true), B_OK);
	saver.StopSaver();
	EXPECT_TRUE(saver.preview);
	saver.Draw(&preview.view, 0);
	EXPECT_EQ(BytesOf(preview.raster), std::vector<uint8>(preview.raster.BitsLength(), 0));

	// Two starts in a row hold one icon (the sanitizer build finds a leak).
	ASSERT_EQ(saver.StartSaver(&preview.view, true), B_OK);
	ASSERT_EQ(saver.StartSaver(&preview.view, true), B_OK);
	saver.Draw(&preview.view, 0);
	ExpectPreviewPicture(preview.raster, 24, 14);
	saver.StopSaver();
}
