// SPDX-License-Identifier: MIT
// The system fonts and text drawing: real DejaVu faces through fontconfig and
// FreeType, anti-aliased, in the view's high colour.

#include "SaverFixture.h"

#include <Font.h>
#include <View.h>
#include <host/DesktopFonts.h>
#include <host/FontBackend.h>
#include <host/Fonts.h>
#include <host/Pixels.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Ink {
	int32 left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
	int32 full = 0;     // pixels in the text colour itself
	int32 partial = 0;  // pixels between it and the background
	bool Any() const { return right >= 0; }
};

// Where a raster differs from white, and how.
Ink InkOf(const BBitmap& raster, int32 fromX = 0, int32 toX = 1 << 30)
{
	Ink ink;
	for (int32 y = 0; y <= raster.Bounds().IntegerHeight(); y++) {
		for (int32 x = fromX; x <= std::min(toX, raster.Bounds().IntegerWidth()); x++) {
			rgb_color c = kits::PixelAt(raster, x, y);
			if (c.red == 255 && c.green == 255 && c.blue == 255)
				continue;
			ink.left = std::min(ink.left, x);
			ink.right = std::max(ink.right, x);
			ink.top = std::min(ink.top, y);
			ink.bottom = std::max(ink.bottom, y);
			if (c.red == 255 && c.green == 0 && c.blue == 0)
				ink.full++;
			else
				ink.partial++;
		}
	}
	return ink;
}

void Clear(BView& view)
{
	view.SetHighColor(255, 255, 255);
	view.FillRect(view.Bounds());
}

}  // namespace

TEST(Fonts, SystemFontsAreDejaVuBookAndBold)
{
	struct Case {
		const BFont* font;
		const char* family;
		const char* style;
		const char* file;
	};
	const Case cases[] = {
		{be_plain_font, "DejaVu Sans", "Book", "DejaVuSans.ttf"},
		{be_bold_font, "DejaVu Sans", "Bold", "DejaVuSans-Bold.ttf"},
	};
	std::string error;
	ASSERT_TRUE(kits::CheckSystemFonts(&error)) << error;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.style);
		font_family family;
		font_style style;
		c.font->GetFamilyAndStyle(&family, &style);
		EXPECT_STREQ(family, c.family);
		EXPECT_STREQ(style, c.style);
		std::string file;
		ASSERT_TRUE(kits::FindFontFile(family, style, &file, &error)) << error;
		EXPECT_EQ(file.substr(file.rfind('/') + 1), c.file);
	}
	EXPECT_EQ(be_bold_font->Face(), B_BOLD_FACE);
	EXPECT_EQ(be_plain_font->Face(), B_REGULAR_FACE);
}

TEST(Fonts, ANameThatIsNotInstalledIsRefused)
{
	BFont font;
	EXPECT_EQ(font.SetFamilyAndStyle("No Such Family", "Book"), B_NAME_NOT_FOUND);
	EXPECT_EQ(font.SetFamilyAndStyle("DejaVu Sans", "No Such Style"), B_NAME_NOT_FOUND);
	EXPECT_EQ(font.StringWidth("text"), 0);  // and it measures nothing
	std::string file, error;
	EXPECT_FALSE(kits::FindFontFile("No Such Family", "Book", &file, &error));
	EXPECT_NE(error.find("No Such Family Book"), std::string::npos) << error;
	EXPECT_EQ(font.SetFamilyAndStyle("DejaVu Sans", "Bold"), B_OK);
}

TEST(Fonts, MeasuresFollowTheSizeAndTheFace)
{
	BFont small(be_plain_font), large(be_plain_font), bold(be_bold_font);
	small.SetSize(10);
	large.SetSize(20);
	bold.SetSize(20);
	const char text[] = "QK Quaver v1.0";
	EXPECT_NEAR(large.StringWidth(text), 2 * small.StringWidth(text), 2);
	EXPECT_GT(bold.StringWidth(text), large.StringWidth(text));
	EXPECT_FLOAT_EQ(large.StringWidth(text, 2), large.StringWidth("QK"));
	EXPECT_EQ(large.StringWidth(""), 0);
	font_height height;
	large.GetHeight(&height);
	// DejaVu Sans: ascent 0.928 em, descent 0.236 em.
	EXPECT_NEAR(height.ascent, 18.6, 1);
	EXPECT_NEAR(height.descent, 4.7, 1);
}

// Text lands with its baseline at the pen and its left edge near it, in the
// high colour with softened edges, and moves the pen by its width.
TEST(Fonts, DrawStringIsAntiAliasedInTheHighColour)
{
	qktest::OffscreenView out(200, 40, B_RGB32);
	Clear(out.view);
	BFont font(be_bold_font);
	font.SetSize(20);
	out.view.SetFont(&font);
	out.view.SetHighColor(255, 0, 0);
	out.view.DrawString("Hamburg", BPoint(10, 25));
	Ink ink = InkOf(out.raster);
	ASSERT_TRUE(ink.Any());
	EXPECT_GT(ink.full, 50);
	EXPECT_GT(ink.partial, 20);
	EXPECT_NEAR(ink.left, 10, 3);
	EXPECT_NEAR(ink.right, 10 + font.StringWidth("Hamburg"), 4);
	EXPECT_NEAR(ink.top, 25 - 15, 2);     // the cap height of "H"
	EXPECT_NEAR(ink.bottom, 25 + 4, 2);   // the tail of "g"
	EXPECT_FLOAT_EQ(out.view.PenLocation().x, 10 + font.StringWidth("Hamburg"));
	EXPECT_FLOAT_EQ(out.view.PenLocation().y, 25);
}

// A child view's text stops at its edges.
TEST(Fonts, TextIsClippedToTheView)
{
	qktest::OffscreenView out(200, 40, B_RGB32);
	Clear(out.view);
	BView* child = new BView(BRect(20, 0, 59, 39), "child", 0, B_WILL_DRAW);
	out.view.AddChild(child);
	child->SetHighColor(255, 0, 0);
	child->DrawString("WWWWWWWWWW", BPoint(-10, 25));
	Ink ink = InkOf(out.raster);
	ASSERT_TRUE(ink.Any());
	EXPECT_EQ(ink.left, 20);
	EXPECT_EQ(ink.right, 59);
}

namespace {

// Each glyph a solid square of the size's width, so what the kits do with
// a back-end's answers can be seen exactly.
class SquareFonts : public kits::FontBackend {
public:
	bool Check(const char* family, const char*, float, std::string* error) override
	{
		if (std::string(family) == "Square")
			return true;
		*error = std::string("no square font ") + family;
		return false;
	}
	float StringWidth(const char*, const char*, float size, const char*, int32 length) override
	{
		lengths.push_back(length);
		return size * static_cast<float>(length);
	}
	font_height Height(const char*, const char*, float size) override
	{
		return font_height{size, 0, 0};
	}
	void Render(const char*, const char*, float size, const char*, int32 length, int32 x,
		int32 baseline, const std::function<void(int32, int32, uint8)>& sink) override
	{
		const int32 side = static_cast<int32>(size);
		for (int32 y = baseline - side; y < baseline; y++) {
			for (int32 px = x; px < x + side * length; px++)
				sink(px, y, 255);
		}
	}
	std::vector<int32> lengths;
};

// Puts a back-end in place for one test and the desktop's back again after.
class BackendScope {
public:
	explicit BackendScope(kits::FontBackend* backend) { kits::SetFontBackend(backend); }
	~BackendScope() { kits::UseDesktopFonts(); }
	BackendScope(const BackendScope&) = delete;
	BackendScope& operator=(const BackendScope&) = delete;
};

}  // namespace

// Fonts and views reach text only through the back-end in use: what it
// measures and covers is what the kits report and draw, clipped to the view,
// with texts cut at their length or NUL.
TEST(FontBackend, TextGoesThroughTheBackendInUse)
{
	SquareFonts squares;
	BackendScope scope(&squares);
	BFont font(be_plain_font);
	font.SetSize(4);
	EXPECT_FLOAT_EQ(font.StringWidth("abc"), 12);
	EXPECT_FLOAT_EQ(font.StringWidth("abcdef", 2), 8);
	EXPECT_FLOAT_EQ(font.StringWidth(std::string("ab\0cd", 5).c_str(), 5), 8);
	EXPECT_EQ(squares.lengths, (std::vector<int32>{3, 2, 2}));
	font_height height;
	font.GetHeight(&height);
	EXPECT_FLOAT_EQ(height.ascent, 4);

	qktest::OffscreenView out(20, 10, B_RGB32);
	Clear(out.view);
	out.view.SetFont(&font);
	out.view.SetHighColor(255, 0, 0);
	out.view.DrawString("abcdefgh", BPoint(2, 6));
	Ink ink = InkOf(out.raster);
	EXPECT_EQ(ink.left, 2);
	EXPECT_EQ(ink.right, 19);  // cut at the view's edge
	EXPECT_EQ(ink.top, 2);
	EXPECT_EQ(ink.bottom, 5);
	EXPECT_EQ(ink.partial, 0);

	std::string error;
	EXPECT_FALSE(kits::CheckSystemFonts(&error));
	EXPECT_NE(error.find("DejaVu Sans"), std::string::npos) << error;
}

TEST(FontBackend, WithoutOneTextIsNothing)
{
	BackendScope scope(nullptr);
	EXPECT_EQ(be_plain_font->StringWidth("text"), 0);
	qktest::OffscreenView out(40, 20, B_RGB32);
	Clear(out.view);
	out.view.SetHighColor(255, 0, 0);
	out.view.DrawString("text", BPoint(2, 15));
	EXPECT_FALSE(InkOf(out.raster).Any());
	std::string error;
	EXPECT_FALSE(kits::CheckSystemFonts(&error));
	EXPECT_FALSE(error.empty());
}
