// SPDX-License-Identifier: MIT
// The widgets the panel is built from: the slider, the tab view and the text
// view, as they draw and as the mouse and keys move them.

#include "WindowFixture.h"

#include <Font.h>
#include <Slider.h>
#include <TabView.h>
#include <TextView.h>
#include <host/Pixels.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const rgb_color kBlue = {0, 0, 255, 255};

// A view that takes messages in the window: what came, and the sender's value then.
class Target : public BView {
public:
	Target() : BView(BRect(0, 0, 0, 0), "target", 0, 0) {}
	void MessageReceived(BMessage* message) override
	{
		codes.push_back(message->what);
		void* source = NULL;
		message->FindPointer("source", &source);
		values.push_back(source != NULL ? static_cast<BControl*>(source)->Value() : -1);
	}
	std::vector<uint32> codes;
	std::vector<int32> values;
};

bool IsDark(rgb_color c)
{
	return c.red < 110 && c.green < 110 && c.blue < 110;
}

// The box of dark pixels of a raster inside a rectangle (window coordinates).
BRect DarkBox(const BBitmap& raster, BRect area)
{
	BRect box(1e9, 1e9, -1, -1);
	for (int32 y = static_cast<int32>(area.top); y <= area.bottom; y++) {
		for (int32 x = static_cast<int32>(area.left); x <= area.right; x++) {
			if (IsDark(kits::PixelAt(raster, x, y)))
				box = BRect(std::min<float>(box.left, x), std::min<float>(box.top, y),
					std::max<float>(box.right, x), std::max<float>(box.bottom, y));
		}
	}
	return box;
}

// A slider over [0, 20] with a target, in a running window.
struct SliderRig {
	SliderRig()
		: w(240, 80),
		  slider(new BSlider(BRect(20, 10, 219, 50), "s", "Label:", new BMessage('sldr'), 0, 20,
			  B_TRIANGLE_THUMB)),
		  target(new Target)
	{
		w.Add(target);
		w.Add(slider);
		w.Locked([&] { slider->SetTarget(target); });
	}
	// A point on the bar at a fraction of its length, in window coordinates.
	BPoint OnBar(float fraction)
	{
		BRect bar;
		w.Locked([&] { bar = slider->BarFrame(); });
		return BPoint(20 + bar.left + fraction * (bar.right - bar.left), 10 + (bar.top + bar.bottom) / 2);
	}
	qktest::RunningWindow w;
	BSlider* slider;
	Target* target;
};

}  // namespace

TEST(Slider, ValuesStayWithinTheLimits)
{
	BSlider slider(BRect(0, 0, 100, 40), "s", "Label", NULL, 1, 30, B_TRIANGLE_THUMB);
	EXPECT_EQ(slider.Value(), 1);  // the lower limit when 0 is outside
	const int32 cases[][2] = {{15, 15}, {1, 1}, {30, 30}, {0, 1}, {-7, 1}, {31, 30}, {1000, 30}};
	for (const auto& c : cases) {
		slider.SetValue(c[0]);
		EXPECT_EQ(slider.Value(), c[1]) << "SetValue(" << c[0] << ")";
	}
	slider.SetValue(1);
	EXPECT_FLOAT_EQ(slider.Position(), 0);
	slider.SetValue(30);
	EXPECT_FLOAT_EQ(slider.Position(), 1);
	slider.SetLimits(1, 20);
	EXPECT_EQ(slider.Value(), 20);
	EXPECT_EQ(slider.Style(), B_TRIANGLE_THUMB);
	EXPECT_STREQ(slider.Label(), "Label");
	EXPECT_EQ(slider.Orientation(), B_HORIZONTAL);

	BRect bar = slider.BarFrame();
	EXPECT_EQ(slider.ValueForPoint(BPoint(bar.left, 0)), 1);
	EXPECT_EQ(slider.ValueForPoint(BPoint(bar.left - 50, 0)), 1);
	EXPECT_EQ(slider.ValueForPoint(BPoint(bar.right, 0)), 20);
	EXPECT_EQ(slider.ValueForPoint(BPoint(bar.right + 50, 0)), 20);
}

// Left of the thumb the bar is in the fill colour, right of it in the bar
// colour; the triangle hangs from the bar at the value; the label is above.
TEST(Slider, DrawsLabelFillBarAndThumb)
{
	SliderRig rig;
	BRect bar, thumb;
	rgb_color barColor;
	rig.w.Locked([&] {
		rig.slider->UseFillColor(true, &kBlue);
		rig.slider->SetValue(5);
		bar = rig.slider->BarFrame().OffsetByCopy(20, 10);
		thumb = rig.slider->ThumbFrame().OffsetByCopy(20, 10);
		barColor = rig.slider->BarColor();
	});
	const BBitmap& raster = rig.w.Render();
	const int32 mid = static_cast<int32>((bar.top + bar.bottom) / 2);
	const float thumbX = (thumb.left + thumb.right) / 2;
	EXPECT_NEAR(thumbX, bar.left + 0.25 * (bar.right - bar.left), 1);
	for (int32 x = static_cast<int32>(bar.left); x <= bar.right; x++) {
		rgb_color c = kits::PixelAt(raster, x, mid);
		if (x < thumbX - 1) {
			EXPECT_EQ(c, kBlue) << "x " << x;
		} else if (x > thumbX + 1) {
			EXPECT_EQ(c, barColor) << "x " << x;
		}
	}
	// The thumb: below the bar, centred on the value, pointing up.
	EXPECT_GE(thumb.top, bar.bottom - 1);
	BRect ink = DarkBox(raster, BRect(thumb.left - 2, bar.bottom + 1, thumb.right + 2, thumb.bottom + 2));
	EXPECT_NEAR(ink.left, thumb.left, 1);
	EXPECT_NEAR(ink.right, thumb.right, 1);
	EXPECT_NEAR(ink.bottom, thumb.bottom, 1);
	// The label's ink sits above the bar, from its left end.
	BRect label = DarkBox(raster, BRect(20, 10, 219, bar.top - 2));
	ASSERT_TRUE(label.IsValid());
	EXPECT_NEAR(label.left, bar.left, 3);
	BFont font;
	EXPECT_NEAR(label.right - label.left, font.StringWidth("Label:"), 3);

	// Without the fill colour the whole bar is in the bar colour.
	rig.w.Locked([&] { rig.slider->UseFillColor(false); });
	EXPECT_EQ(kits::PixelAt(rig.w.Render(), static_cast<int32>(bar.left + 2), mid), barColor);
}

// Dragging moves the thumb with the mouse and sends the message once, when
// the button is released at a new value; the modification message follows
// every change on the way.
TEST(Slider, DraggingSendsTheMessageOnRelease)
{
	SliderRig rig;
	rig.w.Locked([&] { rig.slider->SetModificationMessage(new BMessage('modi')); });
	rig.w.Drag(rig.OnBar(0), rig.OnBar(0.75));
	rig.w.Wait();
	ASSERT_FALSE(rig.target->codes.empty());
	EXPECT_EQ(rig.target->codes.back(), 'sldr');
	EXPECT_EQ(std::count(rig.target->codes.begin(), rig.target->codes.end(), 'sldr'), 1);
	EXPECT_GE(std::count(rig.target->codes.begin(), rig.target->codes.end(), 'modi'), 2);
	EXPECT_EQ(rig.target->values.back(), 15);

	// Past the end of the bar the value stops at the limit.
	rig.target->codes.clear();
	rig.w.Drag(rig.OnBar(0.75), BPoint(rig.OnBar(1).x + 40, rig.OnBar(1).y + 30));
	rig.w.Wait();
	rig.w.Locked([&] { EXPECT_EQ(rig.slider->Value(), 20); });

	// A press and release that change nothing send nothing.
	rig.target->codes.clear();
	rig.w.Drag(rig.OnBar(1), rig.OnBar(1));
	rig.w.Wait();
	EXPECT_TRUE(rig.target->codes.empty());
}

TEST(Slider, AClickOnTheBarMovesTheThumbThere)
{
	SliderRig rig;
	rig.w.Mouse(B_MOUSE_DOWN, rig.OnBar(0.5));
	rig.w.Mouse(B_MOUSE_UP, rig.OnBar(0.5));
	rig.w.Wait();
	EXPECT_EQ(rig.target->codes, (std::vector<uint32>{'sldr'}));
	EXPECT_EQ(rig.target->values, (std::vector<int32>{10}));
	rig.w.Locked([&] { EXPECT_TRUE(rig.slider->IsFocus()); });
}

// The focused slider steps with the arrow keys and jumps with Home and End,
// sending its message for every change, none at a limit.
TEST(Slider, KeysStepTheFocusedSlider)
{
	SliderRig rig;
	rig.w.Locked([&] {
		rig.slider->SetValue(10);
		rig.slider->MakeFocus(true);
	});
	// One key at a time: the handler reads the value when its message comes.
	for (char key : {B_RIGHT_ARROW, B_UP_ARROW, B_LEFT_ARROW, B_END, B_RIGHT_ARROW, B_HOME,
			 B_DOWN_ARROW}) {
		rig.w.Key(key);
		rig.w.Wait();
	}
	EXPECT_EQ(rig.target->values, (std::vector<int32>{11, 12, 11, 20, 0}));

	// A disabled slider does not move.
	rig.target->values.clear();
	rig.w.Locked([&] { rig.slider->SetEnabled(false); });
	rig.w.Key(B_END);
	rig.w.Drag(rig.OnBar(0), rig.OnBar(1));
	rig.w.Wait();
	EXPECT_TRUE(rig.target->values.empty());
	rig.w.Locked([&] { EXPECT_EQ(rig.slider->Value(), 0); });
}

namespace {

// A tab view of two pages, the first red, the second green.
struct TabRig {
	TabRig()
		: w(300, 200), tabs(new BTabView(BRect(0, 0, 299, 199), "tabs"))
	{
		BRect inner(5, 5, 294, 194 - tabs->TabHeight());
		first = new BView(inner, "first", 0, B_WILL_DRAW);
		first->SetViewColor(255, 0, 0);
		second = new BView(inner, "second", 0, B_WILL_DRAW);
		second->SetViewColor(0, 255, 0);
		BTab* tab = new BTab(NULL);
		tabs->AddTab(first, tab);
		tab->SetLabel("One");
		tab = new BTab(NULL);
		tabs->AddTab(second, tab);
		tab->SetLabel("Two");
		w.Add(tabs);
	}
	BPoint TabCentre(int32 index)
	{
		BRect frame;
		w.Locked([&] { frame = tabs->TabFrame(index); });
		return BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
	}
	qktest::RunningWindow w;
	BTabView* tabs;
	BView* first;
	BView* second;
};

}  // namespace

TEST(TabView, TheFirstPageShowsUntilAnotherIsSelected)
{
	TabRig rig;
	rig.w.Locked([&] {
		EXPECT_EQ(rig.tabs->CountTabs(), 2);
		EXPECT_EQ(rig.tabs->Selection(), 0);
		EXPECT_FALSE(rig.first->IsHidden());
		EXPECT_TRUE(rig.second->IsHidden());
		EXPECT_STREQ(rig.tabs->TabAt(1)->Label(), "Two");
		EXPECT_EQ(rig.tabs->ViewForTab(1), rig.second);
		// The pages keep their frames, under the strip.
		float t = rig.tabs->TabHeight();
		EXPECT_GT(t, 10);
		EXPECT_EQ(rig.first->Frame(), BRect(5, 5, 294, 194 - t));
		EXPECT_EQ(rig.first->Parent()->Frame(), BRect(0, t, 299, 199));
		EXPECT_EQ(rig.first->ConvertToWindow(BPoint(0, 0)), BPoint(5, 5 + t));
	});
	rgb_color red = {255, 0, 0, 255}, green = {0, 255, 0, 255};
	EXPECT_EQ(kits::PixelAt(rig.w.Render(), 150, 100), red);
	rig.w.Locked([&] { rig.tabs->Select(1); });
	EXPECT_EQ(kits::PixelAt(rig.w.Render(), 150, 100), green);
	rig.w.Locked([&] {
		EXPECT_TRUE(rig.first->IsHidden());
		EXPECT_FALSE(rig.second->IsHidden());
	});
}

TEST(TabView, ClicksAndArrowKeysChooseThePage)
{
	TabRig rig;
	rig.w.Mouse(B_MOUSE_DOWN, rig.TabCentre(1));
	rig.w.Mouse(B_MOUSE_UP, rig.TabCentre(1));
	rig.w.Wait();
	rig.w.Locked([&] {
		EXPECT_EQ(rig.tabs->Selection(), 1);
		rig.tabs->MakeFocus(true);
	});
	rig.w.Key(B_LEFT_ARROW);
	rig.w.Wait();
	rig.w.Locked([&] { EXPECT_EQ(rig.tabs->Selection(), 0); });
	rig.w.Key(B_LEFT_ARROW);  // round to the last
	rig.w.Wait();
	rig.w.Locked([&] { EXPECT_EQ(rig.tabs->Selection(), 1); });
	// A click below the strip chooses nothing.
	rig.w.Mouse(B_MOUSE_DOWN, BPoint(rig.TabCentre(0).x, 150));
	rig.w.Wait();
	rig.w.Locked([&] { EXPECT_EQ(rig.tabs->Selection(), 1); });
}

// Each tab shows its label, centred on the tab, on the strip above the page.
TEST(TabView, DrawsTheLabelsOnTheStrip)
{
	TabRig rig;
	const BBitmap& raster = rig.w.Render();
	for (int32 i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		BRect frame;
		rig.w.Locked([&] { frame = rig.tabs->TabFrame(i); });
		BRect ink = DarkBox(raster, frame.InsetByCopy(3, 3));
		ASSERT_TRUE(ink.IsValid());
		EXPECT_NEAR((ink.left + ink.right) / 2, (frame.left + frame.right) / 2, 2);
		BFont font;
		EXPECT_NEAR(ink.right - ink.left, font.StringWidth(i == 0 ? "One" : "Two"), 3);
		EXPECT_LT(ink.bottom, frame.bottom);
	}
}

TEST(TabView, PagesGoWithTheTabView)
{
	struct Page : BView {
		explicit Page(bool* gone) : BView(BRect(0, 0, 9, 9), "page", 0, 0), fGone(gone) {}
		~Page() override { *fGone = true; }
		bool* fGone;
	};
	bool firstGone = false, secondGone = false;
	BTabView* tabs = new BTabView(BRect(0, 0, 99, 99), "tabs");
	tabs->AddTab(new Page(&firstGone));
	tabs->AddTab(new Page(&secondGone));
	delete tabs;
	EXPECT_TRUE(firstGone);
	EXPECT_TRUE(secondGone);
}

TEST(TextView, InsertedTextTakesTheFontSetLast)
{
	BTextView text(BRect(0, 0, 199, 99), "text", BRect(0, 0, 199, 99), 0, B_WILL_DRAW);
	EXPECT_TRUE(text.IsEditable());
	text.MakeEditable(false);
	text.MakeSelectable(false);
	text.SetStylable(true);
	EXPECT_FALSE(text.IsEditable());
	EXPECT_FALSE(text.IsSelectable());
	EXPECT_TRUE(text.IsStylable());

	BFont bold(be_bold_font), plain(be_plain_font);
	bold.SetSize(20);
	plain.SetSize(14);
	text.SetFontAndColor(&bold, B_FONT_ALL, NULL);
	text.Insert("ab\n", 3, NULL);
	text.SetFontAndColor(&plain, B_FONT_ALL, NULL);
	text.Insert("cd", 2, NULL);
	EXPECT_STREQ(text.Text(), "ab\ncd");
	BFont got;
	rgb_color color;
	for (int32 offset : {0, 1, 2}) {
		text.GetFontAndColor(offset, &got, &color);
		EXPECT_EQ(got, bold) << offset;
	}
	text.GetFontAndColor(4, &got, &color);
	EXPECT_EQ(got, plain);
	EXPECT_EQ(color, (rgb_color{0, 0, 0, 255}));
	EXPECT_EQ(text.CountLines(), 2);
	EXPECT_NEAR(text.LineWidth(0), bold.StringWidth("ab"), 0.01);

	// Without styles a font applies to all the text.
	text.SetStylable(false);
	text.SetFontAndColor(&plain, B_FONT_ALL, NULL);
	text.GetFontAndColor(0, &got, NULL);
	EXPECT_EQ(got, plain);
}

// Centred lines are centred in the text rectangle, which is in the view's
// own coordinates and may reach past the view.
TEST(TextView, CentredLinesSitInTheTextRectangle)
{
	qktest::RunningWindow w(200, 100);
	BTextView* text = new BTextView(BRect(0, 0, 199, 99), "text", BRect(20, 10, 219, 109), 0,
		B_WILL_DRAW);
	text->SetViewColor(255, 255, 255);
	text->SetAlignment(B_ALIGN_CENTER);
	BFont font(be_plain_font);
	font.SetSize(14);
	text->SetFontAndColor(&font);
	text->Insert("Centre\nA much longer line");
	w.Add(text);
	const BBitmap& raster = w.Render();
	font_height height;
	font.GetHeight(&height);
	const float lineHeight = height.ascent + height.descent + height.leading;
	BRect first = DarkBox(raster, BRect(0, 10, 199, 10 + lineHeight - 1));
	BRect second = DarkBox(raster, BRect(0, 10 + lineHeight, 199, 99));
	ASSERT_TRUE(first.IsValid());
	ASSERT_TRUE(second.IsValid());
	EXPECT_NEAR((first.left + first.right) / 2, 119.5, 2);
	EXPECT_NEAR((second.left + second.right) / 2, 119.5, 2);
	EXPECT_NEAR(first.top, 10 + height.ascent - 10, 2);  // the cap height of "C" below the top
}
