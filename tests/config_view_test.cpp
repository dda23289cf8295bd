// SPDX-License-Identifier: MIT
// The add-on's configuration panel: how StartConfig fills the host's view,
// what each page holds and shows, and how the sliders reach the settings.

#include "ConfigRig.h"
#include "FailureOf.h"
#include "WindowFixture.h"

#include <Font.h>
#include <host/LooperSync.h>
#include <host/Pixels.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

namespace {

const rgb_color kBlue = {0, 0, 255, 255};

struct ExpectedSlider {
	const char* name;
	const char* label;
	uint32 code;
	int32 minimum, maximum;
	BRect frame;  // in the settings page, for a 300x200 host view
};

const ExpectedSlider kSliders[] = {
	{"amplitude", "Amplitude:", 'mAmp', 1, 30, BRect(5, 10, 285, 50)},
	{"frequency", "Frequency:", 'mFeq', 1, 30, BRect(5, 60, 285, 100)},
	{"pause", "Pause:", 'mPau', 1, 20, BRect(5, 110, 285, 140)},
};

// Says when it is deleted.
class Sentinel : public BView {
public:
	explicit Sentinel(bool* gone) : BView(BRect(0, 0, 1, 1), "sentinel", 0, 0), fGone(gone) {}
	~Sentinel() override { *fGone = true; }

private:
	bool* fGone;
};

int32 Saved(const QK_SS& saver, const char* key)
{
	BMessage archive;
	EXPECT_EQ(saver.SaveState(&archive), B_OK);
	int32 value = -1;
	archive.FindInt32(key, &value);
	return value;
}

}  // namespace

// StartConfig adds one panel over the view's bounds: two pages, the credits
// shown first, and on the second the three sliders a host finds by name,
// each labelled, ranged as its setting and sending its own message.
TEST(ConfigView, StartConfigOffersTheCreditsAndTheThreeSliders)
{
	BMessage archive;
	QK_SS saver(&archive, -1);
	BView host(BRect(0, 0, 300, 200), "host", 0, B_WILL_DRAW);
	saver.StartConfig(&host);
	ASSERT_EQ(host.CountChildren(), 1);
	qktest::PanelParts parts(&host);
	ASSERT_NE(parts.panel, nullptr);
	ASSERT_NE(parts.tabs, nullptr);
	ASSERT_NE(parts.credits, nullptr);
	ASSERT_NE(parts.page, nullptr);
	EXPECT_EQ(parts.panel->Frame(), host.Bounds());
	EXPECT_EQ(parts.tabs->Frame(), host.Bounds());
	ASSERT_EQ(parts.tabs->CountTabs(), 2);
	EXPECT_STREQ(parts.tabs->TabAt(0)->Label(), "Credits");
	EXPECT_STREQ(parts.tabs->TabAt(1)->Label(), "Config");
	EXPECT_EQ(parts.tabs->Selection(), 0);
	EXPECT_STREQ(parts.credits->Name(), "credits");

	ASSERT_EQ(parts.page->CountChildren(), 3);
	for (int32 i = 0; i < 3; i++) {
		const ExpectedSlider& expected = kSliders[i];
		SCOPED_TRACE(expected.name);
		BSlider* slider = parts.Slider(i);
		ASSERT_NE(slider, nullptr);
		EXPECT_STREQ(slider->Name(), expected.name);
		EXPECT_STREQ(slider->Label(), expected.label);
		ASSERT_NE(slider->Message(), nullptr);
		EXPECT_EQ(slider->Message()->what, expected.code);
		int32 minimum, maximum;
		slider->GetLimits(&minimum, &maximum);
		EXPECT_EQ(minimum, expected.minimum);
		EXPECT_EQ(maximum, expected.maximum);
	}
}

TEST(ConfigView, GeometryForA300By200HostView)
{
	BMessage archive;
	QK_SS saver(&archive, -1);
	BView host(BRect(0, 0, 300, 200), "host", 0, B_WILL_DRAW);
	saver.StartConfig(&host);
	qktest::PanelParts parts(&host);
	const float t = parts.tabs->TabHeight();
	EXPECT_GT(t, 0);
	const BRect inner(5, 5, 295, 195 - t);
	EXPECT_EQ(parts.credits->Frame(), inner);
	EXPECT_EQ(parts.page->Frame(), inner);
	EXPECT_EQ(parts.credits->TextRect(), inner);  // in the text view's own coordinates
	EXPECT_EQ(parts.page->Bounds(), BRect(0, 0, 290, 190 - t));
	for (int32 i = 0; i < 3; i++)
		EXPECT_EQ(parts.Slider(i)->Frame(), kSliders[i].frame) << kSliders[i].name;
}

TEST(ConfigView, SlidersStartAtTheSaversSettings)
{
	struct Case {
		int32 amplitude, frequency, pause;
		float positions[3];
	};
	const Case cases[] = {
		{30, 1, 20, {1, 0, 1}},  // right, left, right ends
		{1, 30, 1, {0, 1, 0}},
		{24, 8, 5, {23.0f / 29, 7.0f / 29, 4.0f / 19}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.amplitude);
		BMessage archive = qktest::Archive(c.amplitude, c.frequency, c.pause);
		QK_SS saver(&archive, -1);
		BView host(BRect(0, 0, 300, 200), "host", 0, B_WILL_DRAW);
		saver.StartConfig(&host);
		qktest::PanelParts parts(&host);
		const int32 values[] = {c.amplitude, c.frequency, c.pause};
		for (int32 i = 0; i < 3; i++) {
			EXPECT_EQ(parts.Slider(i)->Value(), values[i]);
			EXPECT_FLOAT_EQ(parts.Slider(i)->Position(), c.positions[i]);
		}
	}
}

// On joining the window the panel takes its parent's colour and becomes the
// target of every slider.
TEST(ConfigView, AttachedToWindowTakesTheParentsColourAndTargetsThePanel)
{
	qktest::ConfigRig rig(BMessage(), 400, 220);
	rig.Locked([&] {
		qktest::PanelParts parts = rig.Parts();
		EXPECT_EQ(parts.panel->ViewColor(), rig.window.HostView()->ViewColor());
		for (int32 i = 0; i < 3; i++) {
			BLooper* looper = NULL;
			EXPECT_EQ(parts.Slider(i)->Target(&looper), parts.panel);
			EXPECT_EQ(looper, rig.window.Window());
		}
	});
}

// A slider's message, delivered by the window's own thread, writes its value
// into the saver; SaveState stores it with the other two unchanged.
TEST(ConfigView, MovingFrequencyTo12IsWhatSaveStateStores)
{
	qktest::ConfigRig rig(qktest::Archive(17, 8, 9), 400, 220);
	rig.window.MoveControl("frequency", 12, "--set frequency");
	EXPECT_EQ(rig.saver.frequency, 12);
	BMessage archive;
	ASSERT_EQ(rig.saver.SaveState(&archive), B_OK);
	int32 amplitude = 0, frequency = 0, pause = 0;
	EXPECT_EQ(archive.FindInt32("amplitude", &amplitude), B_OK);
	EXPECT_EQ(archive.FindInt32("frequency", &frequency), B_OK);
	EXPECT_EQ(archive.FindInt32("pause", &pause), B_OK);
	EXPECT_EQ(amplitude, 17);
	EXPECT_EQ(frequency, 12);
	EXPECT_EQ(pause, 9);

	// Out of range, the slider clamps it first.
	rig.window.MoveControl("pause", 99, "--set pause");
	rig.window.MoveControl("amplitude", -4, "--set amplitude");
	EXPECT_EQ(Saved(rig.saver, "pause"), 20);
	EXPECT_EQ(Saved(rig.saver, "amplitude"), 1);
}

// The handler writes on the window's thread and under the saver's lock: while
// either is held elsewhere, a posted move does not reach the setting.
TEST(ConfigView, TheHandlerRunsOnTheWindowThreadUnderTheSaversLock)
{
	qktest::ConfigRig rig(BMessage(), 400, 220);
	BWindow* window = rig.window.Window();
	auto post = [&](int32 value) {
		window->Lock();
		BSlider* slider = rig.Parts().panel->frequencySlider;
		slider->SetValue(value);
		slider->Invoke();
		window->Unlock();
	};
	auto frequency = [&] {
		rig.saver.Lock();
		int32 value = rig.saver.frequency;
		rig.saver.Unlock();
		return value;
	};

	// The window's lock before the saver's, in the order the window thread
	// takes them.
	window->Lock();
	post(20);
	rig.saver.Lock();
	window->Unlock();
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(rig.saver.frequency, 8);  // the window thread waits for the lock
	rig.saver.Unlock();
	ASSERT_TRUE(kits::WaitForLooper(window));
	EXPECT_EQ(frequency(), 20);

	window->Lock();
	post(21);
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(frequency(), 20);  // nothing delivers while the window is locked
	window->Unlock();
	ASSERT_TRUE(kits::WaitForLooper(window));
	EXPECT_EQ(frequency(), 21);
}

// Another code goes to BView's handler; a slider code takes the slider's
// value, never what the message carries.
TEST(ConfigView, OtherCodesGoToTheBaseAndTouchNoSetting)
{
	qktest::ConfigRig rig(qktest::Archive(3, 4, 5), 400, 220);
	BWindow* window = rig.window.Window();
	QK_SSConfigView* panel = rig.Parts().panel;
	for (uint32 code : {uint32('abcd'), uint32('mamp'), uint32(0), uint32(B_MOUSE_DOWN)}) {
		BMessage message(code);
		message.AddInt32("be:value", 29);
		window->PostMessage(&message, panel);
	}
	BMessage forged('mFeq');
	forged.AddInt32("be:value", 29);
	window->PostMessage(&forged, panel);
	ASSERT_TRUE(kits::WaitForLooper(window));
	rig.Locked([&] { EXPECT_EQ(panel->UnhandledCount(), 4); });
	EXPECT_EQ(Saved(rig.saver, "amplitude"), 3);
	EXPECT_EQ(Saved(rig.saver, "frequency"), 4);
	EXPECT_EQ(Saved(rig.saver, "pause"), 5);
}

TEST(ConfigView, ClosingTheHostViewDeletesThePanelTheSaverKeepsTheValues)
{
	// In a window: closing it deletes the host view with everything in it.
	{
		qktest::ConfigRig rig(BMessage(), 400, 220);
		bool inPanel = false, inPage = false;
		rig.Locked([&] {
			qktest::PanelParts parts = rig.Parts();
			parts.panel->AddChild(new Sentinel(&inPanel));
			parts.page->AddChild(new Sentinel(&inPage));
		});
		rig.window.MoveControl("amplitude", 3, "--set amplitude");
		rig.window.MoveControl("pause", 11, "--set pause");
		rig.window.Close();
		EXPECT_TRUE(inPanel);
		EXPECT_TRUE(inPage);
		EXPECT_EQ(Saved(rig.saver, "amplitude"), 3);
		EXPECT_EQ(Saved(rig.saver, "frequency"), 8);
		EXPECT_EQ(Saved(rig.saver, "pause"), 11);
	}
	// And a host view deleted by itself.
	BMessage archive;
	QK_SS saver(&archive, -1);
	BView* host = new BView(BRect(0, 0, 300, 200), "host", 0, B_WILL_DRAW);
	saver.StartConfig(host);
	bool gone = false;
	qktest::PanelParts(host).tabs->AddChild(new Sentinel(&gone));
	delete host;
	EXPECT_TRUE(gone);
	EXPECT_EQ(Saved(saver, "amplitude"), 24);
}

TEST(ConfigView, TheCreditsPageHoldsTheTitleAndCreditsInTheirFonts)
{
	const std::string title = "\nQK Quaver v1.0\n";
	const std::string lines = "by the QK Quaver developers\n\nquaver@example.org\nhttps://example.org/quaver";
	BMessage archive;
	QK_SS saver(&archive, -1);
	BView host(BRect(0, 0, 300, 200), "host", 0, B_WILL_DRAW);
	saver.StartConfig(&host);
	BTextView* credits = qktest::PanelParts(&host).credits;
	EXPECT_EQ(std::string(credits->Text()), title + lines);
	EXPECT_FALSE(credits->IsEditable());
	EXPECT_FALSE(credits->IsSelectable());
	EXPECT_TRUE(credits->IsStylable());
	EXPECT_EQ(credits->Alignment(), B_ALIGN_CENTER);
	EXPECT_EQ(credits->CountLines(), 6);

	BFont bold(be_bold_font), plain(be_plain_font);
	bold.SetSize(20);
	plain.SetSize(14);
	const int32 titleLength = static_cast<int32>(title.size());
	for (int32 offset = 0; offset < credits->TextLength(); offset++) {
		BFont font;
		credits->GetFontAndColor(offset, &font, NULL);
		EXPECT_EQ(font, offset < titleLength ? bold : plain) << "offset " << offset;
	}
}

namespace {

// The box of dark pixels in a band of rows of a raster, between the tab
// view's frame lines.
BRect InkBox(const BBitmap& raster, int32 top, int32 bottom)
{
	BRect box(1e9, 1e9, -1, -1);
	for (int32 y = std::max(0, top); y <= std::min(bottom, raster.Bounds().IntegerHeight()); y++) {
		for (int32 x = 3; x <= raster.Bounds().IntegerWidth() - 3; x++) {
			rgb_color c = kits::PixelAt(raster, x, y);
			if (c.red < 128 && c.green < 128 && c.blue < 128)
				box = BRect(std::min<float>(box.left, x), std::min<float>(box.top, y),
					std::max<float>(box.right, x), std::max<float>(box.bottom, y));
		}
	}
	return box;
}

}  // namespace

// The title in bold 20 under a blank line, then the credits lines in plain
// 14, each centred 5 units right of the page's middle.
TEST(ConfigView, TheCreditsAreDrawnCentredInTheirFonts)
{
	qktest::ConfigRig rig(BMessage(), 301, 201);
	float t = 0;
	rig.Locked([&] { t = rig.Parts().tabs->TabHeight(); });
	std::unique_ptr<BBitmap> picture = rig.window.Render();

	BFont bold(be_bold_font), plain(be_plain_font);
	bold.SetSize(20);
	plain.SetSize(14);
	font_height b, p;
	bold.GetHeight(&b);
	plain.GetHeight(&p);
	const float boldLine = b.ascent + b.descent + b.leading;
	const float plainLine = p.ascent + p.descent + p.leading;
	// The page starts at (5, t + 5) in the window, the text 5 further in.
	const float top = t + 10;
	const float centre = 5 + (5 + 295) / 2.0f;
	struct Line {
		const char* text;
		const BFont& font;
		float top;
		float height;
	};
	const Line lines[] = {
		{"", bold, top, boldLine},
		{"QK Quaver v1.0", bold, top + boldLine, boldLine},
		{"by the QK Quaver developers", plain, top + 2 * boldLine, plainLine},
		{"", plain, top + 2 * boldLine + plainLine, plainLine},
		{"quaver@example.org", plain, top + 2 * boldLine + 2 * plainLine, plainLine},
		{"https://example.org/quaver", plain, top + 2 * boldLine + 3 * plainLine, plainLine},
	};
	for (const Line& line : lines) {
		SCOPED_TRACE(line.text);
		BRect ink = InkBox(*picture, static_cast<int32>(std::ceil(line.top)),
			static_cast<int32>(std::floor(line.top + line.height - 1)));
		if (line.text[0] == '\0') {
			EXPECT_FALSE(ink.IsValid());
			continue;
		}
		ASSERT_TRUE(ink.IsValid());
		EXPECT_NEAR((ink.left + ink.right) / 2, centre, 2);
		EXPECT_NEAR(ink.right - ink.left + 1, line.font.StringWidth(line.text), 4);
	}
	// The title's capitals stand taller than any credits line's.
	BRect title = InkBox(*picture, static_cast<int32>(top + boldLine), static_cast<int32>(top + 2 * boldLine - 1));
	BRect byline = InkBox(*picture, static_cast<int32>(top + 2 * boldLine),
		static_cast<int32>(top + 2 * boldLine + plainLine - 1));
	EXPECT_GT(title.Height(), byline.Height() + 2);
}

// The settings page: each bar is blue up to its thumb, in proportion to the
// value.
TEST(ConfigView, TheSettingsPageShowsEachValueAsBlueFill)
{
	qktest::ConfigRig rig(qktest::Archive(30, 1, 10), 400, 220);
	rig.window.ShowPage(1, "--tab 1");
	BRect bars[3];
	float positions[3];
	rig.Locked([&] {
		qktest::PanelParts parts = rig.Parts();
		for (int32 i = 0; i < 3; i++) {
			BSlider* slider = parts.Slider(i);
			BPoint origin = slider->ConvertToWindow(BPoint(0, 0));
			bars[i] = slider->BarFrame().OffsetByCopy(origin.x, origin.y);
			positions[i] = slider->Position();
		}
	});
	std::unique_ptr<BBitmap> picture = rig.window.Render();
	for (int32 i = 0; i < 3; i++) {
		SCOPED_TRACE(kSliders[i].name);
		int32 y = static_cast<int32>((bars[i].top + bars[i].bottom) / 2), blue = 0;
		for (int32 x = static_cast<int32>(bars[i].left); x <= bars[i].right; x++)
			blue += kits::PixelAt(*picture, x, y) == kBlue;
		EXPECT_NEAR(blue, positions[i] * bars[i].Width(), 3);
	}
	const std::string error = qktest::FailureOf([&]() { rig.window.ShowPage(2, "--tab 2"); });
	EXPECT_NE(error.find("0 to 1"), std::string::npos) << error;
}

TEST(ConfigView, MovingAControlThatIsNotThereSaysWhichThereAre)
{
	qktest::ConfigRig rig(BMessage(), 400, 220);
	const std::string error = qktest::FailureOf([&]() { rig.window.MoveControl("speed", 3, "--set speed"); });
	EXPECT_EQ(error.rfind("--set speed: ", 0), 0u) << error;
	EXPECT_NE(error.find("\"speed\""), std::string::npos) << error;
	EXPECT_NE(error.find("amplitude, frequency, pause"), std::string::npos) << error;
	// A view, not a control.
	EXPECT_NE(qktest::FailureOf([&]() { rig.window.MoveControl("tab_view", 1, "--set tab_view"); }), "");
	EXPECT_EQ(Saved(rig.saver, "frequency"), 8);
}
