// SPDX-License-Identifier: MIT
// The view hierarchy and the window that holds it: parents and children,
// geometry before and after attaching, deletion, the attach hooks, drawing
// into the window's raster, and where the window sends mouse and keys.

#include "WindowFixture.h"

#include <View.h>
#include <Window.h>
#include <host/Pixels.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Logs its hooks into a shared journal as "name:hook".
class LoggingView : public BView {
public:
	LoggingView(BRect frame, const char* name, std::vector<std::string>* journal,
		uint32 flags = B_WILL_DRAW)
		: BView(frame, name, B_FOLLOW_NONE, flags), fJournal(journal)
	{
	}
	~LoggingView() override { Log("deleted"); }
	void AttachedToWindow() override
	{
		Log("attached");
		attachedWindow = Window();
	}
	void DetachedFromWindow() override { Log("detached"); }
	void MouseDown(BPoint where) override { Log("down " + Where(where)); }
	void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
	{
		Log("moved " + Where(where) + " " + std::to_string(transit));
	}
	void MouseUp(BPoint where) override { Log("up " + Where(where)); }
	void KeyDown(const char* bytes, int32) override { Log(std::string("key ") + bytes); }

	BWindow* attachedWindow = nullptr;

private:
	static std::string Where(BPoint p)
	{
		return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
	}
	void Log(const std::string& what) { fJournal->push_back(std::string(Name()) + ":" + what); }
	std::vector<std::string>* fJournal;
};

}  // namespace

TEST(ViewTree, ParentsChildrenAndFindView)
{
	BView root(BRect(0, 0, 99, 99), "root", 0, 0);
	BView* a = new BView(BRect(0, 0, 9, 9), "a", 0, 0);
	BView* b = new BView(BRect(0, 0, 9, 9), "b", 0, 0);
	BView* deep = new BView(BRect(0, 0, 1, 1), "deep", 0, 0);
	root.AddChild(a);
	root.AddChild(b);
	b->AddChild(deep);

	EXPECT_EQ(a->Parent(), &root);
	EXPECT_EQ(deep->Parent(), b);
	EXPECT_EQ(root.CountChildren(), 2);
	EXPECT_EQ(root.ChildAt(0), a);
	EXPECT_EQ(root.ChildAt(1), b);
	EXPECT_EQ(root.FindView("deep"), deep);
	EXPECT_EQ(root.FindView("b"), b);
	EXPECT_EQ(root.FindView("none"), nullptr);
	EXPECT_EQ(root.Window(), nullptr);

	// A view has one parent: adding it elsewhere is refused.
	a->AddChild(deep);
	EXPECT_EQ(deep->Parent(), b);
	EXPECT_TRUE(b->RemoveChild(deep));
	EXPECT_EQ(deep->Parent(), nullptr);
	EXPECT_FALSE(b->RemoveChild(deep));
	delete deep;
}

TEST(ViewTree, BoundsAreTheFrameAtTheOriginBeforeAndAfterAttaching)
{
	qktest::RunningWindow w(200, 200);
	BView* parent = new BView(BRect(10, 20, 110, 70), "parent", 0, 0);
	BView* child = new BView(BRect(5, 6, 15, 26), "child", 0, 0);
	parent->AddChild(child);
	EXPECT_EQ(parent->Bounds(), BRect(0, 0, 100, 50));
	EXPECT_EQ(child->Bounds(), BRect(0, 0, 10, 20));
	w.Add(parent);
	w.Locked([&] {
		EXPECT_EQ(parent->Frame(), BRect(10, 20, 110, 70));
		EXPECT_EQ(parent->Bounds(), BRect(0, 0, 100, 50));
		EXPECT_EQ(child->Bounds(), BRect(0, 0, 10, 20));
		EXPECT_EQ(child->ConvertToWindow(BPoint(1, 2)), BPoint(16, 28));
		EXPECT_EQ(child->ConvertFromWindow(BPoint(16, 28)), BPoint(1, 2));
	});
}

TEST(ViewTree, AttachHooksRunWhenATreeJoinsOrLeavesAWindow)
{
	std::vector<std::string> journal;
	qktest::RunningWindow w(100, 100);
	LoggingView* parent = new LoggingView(BRect(0, 0, 50, 50), "parent", &journal);
	LoggingView* child = new LoggingView(BRect(0, 0, 10, 10), "child", &journal);
	parent->AddChild(child);
	EXPECT_TRUE(journal.empty());  // no window yet

	w.Add(parent);
	EXPECT_EQ(journal, (std::vector<std::string>{"parent:attached", "child:attached"}));
	EXPECT_EQ(parent->attachedWindow, w.window);
	EXPECT_EQ(child->attachedWindow, w.window);
	EXPECT_EQ(child->Looper(), w.window);

	// A child added to a tree that is in a window hears of it at once.
	LoggingView* late = new LoggingView(BRect(0, 0, 5, 5), "late", &journal);
	w.Locked([&] { child->AddChild(late); });
	EXPECT_EQ(journal.back(), "late:attached");

	journal.clear();
	w.Locked([&] { w.window->RemoveChild(parent); });
	EXPECT_EQ(journal, (std::vector<std::string>{"late:detached", "child:detached", "parent:detached"}));
	EXPECT_EQ(child->Window(), nullptr);
	EXPECT_EQ(child->Looper(), nullptr);

	// Children go with their parent.
	journal.clear();
	delete parent;
	EXPECT_EQ(journal.size(), 3u);
	EXPECT_EQ(std::count(journal.begin(), journal.end(), "late:deleted"), 1);
	EXPECT_EQ(std::count(journal.begin(), journal.end(), "child:deleted"), 1);
}

TEST(ViewTree, ClosingTheWindowDeletesEveryView)
{
	std::vector<std::string> journal;
	qktest::RunningWindow w(100, 100);
	LoggingView* parent = new LoggingView(BRect(0, 0, 50, 50), "parent", &journal);
	parent->AddChild(new LoggingView(BRect(0, 0, 10, 10), "child", &journal));
	w.Add(parent);
	journal.clear();
	w.Close();
	EXPECT_EQ(std::count(journal.begin(), journal.end(), "parent:deleted"), 1);
	EXPECT_EQ(std::count(journal.begin(), journal.end(), "child:deleted"), 1);
}

// Each view paints its view colour over its bounds, children over parents and
// inside them; a hidden view and its children draw nothing.
TEST(Window, DrawsTheTreeIntoItsRaster)
{
	qktest::RunningWindow w(60, 40);
	BView* left = new BView(BRect(0, 0, 29, 39), "left", 0, B_WILL_DRAW);
	left->SetViewColor(255, 0, 0);
	BView* inner = new BView(BRect(10, 10, 49, 19), "inner", 0, B_WILL_DRAW);  // past left's edge
	inner->SetViewColor(0, 255, 0);
	left->AddChild(inner);
	BView* hidden = new BView(BRect(30, 0, 59, 39), "hidden", 0, B_WILL_DRAW);
	hidden->SetViewColor(0, 0, 255);
	hidden->Hide();
	w.Add(left);
	w.Add(hidden);

	const BBitmap& raster = w.Render();
	auto at = [&](int32 x, int32 y) {
		rgb_color c = kits::PixelAt(raster, x, y);
		return std::vector<int>{c.red, c.green, c.blue};
	};
	EXPECT_EQ(at(0, 0), (std::vector<int>{255, 0, 0}));
	EXPECT_EQ(at(15, 15), (std::vector<int>{0, 255, 0}));
	EXPECT_EQ(at(29, 15), (std::vector<int>{0, 255, 0}));
	EXPECT_EQ(at(30, 15), (std::vector<int>{216, 216, 216}));  // clipped to left, and hidden is not drawn
	EXPECT_EQ(at(45, 30), (std::vector<int>{216, 216, 216}));
}

// The button goes down in the view under it; moves go to that view until the
// button is released, even outside it; keys go to the focus, Tab moves it.
TEST(Window, MouseAndKeysReachTheRightView)
{
	std::vector<std::string> journal;
	qktest::RunningWindow w(100, 100);
	LoggingView* a = new LoggingView(BRect(10, 10, 39, 39), "a", &journal, B_WILL_DRAW | B_NAVIGABLE);
	LoggingView* b = new LoggingView(BRect(50, 10, 79, 39), "b", &journal, B_WILL_DRAW | B_NAVIGABLE);
	w.Add(a);
	w.Add(b);
	journal.clear();

	w.Mouse(B_MOUSE_DOWN, BPoint(15, 20));
	w.Mouse(B_MOUSE_MOVED, BPoint(60, 20));
	w.Mouse(B_MOUSE_UP, BPoint(60, 20));
	w.Mouse(B_MOUSE_DOWN, BPoint(95, 95));  // on the window's own top view
	w.Mouse(B_MOUSE_UP, BPoint(95, 95));
	w.Wait();
	EXPECT_EQ(journal, (std::vector<std::string>{"a:down 5,10",
						   "a:moved 50,10 " + std::to_string(B_OUTSIDE_VIEW), "a:up 50,10"}));

	journal.clear();
	w.Key('x');  // no focus yet: nobody
	w.Key(B_TAB);
	w.Key('y');
	w.Key(B_TAB);
	w.Key('z');
	w.Key(B_TAB, B_SHIFT_KEY);
	w.Key('w');
	w.Wait();
	EXPECT_EQ(journal, (std::vector<std::string>{"a:key y", "b:key z", "a:key w"}));
	w.Locked([&] {
		EXPECT_TRUE(a->IsFocus());
		EXPECT_FALSE(b->IsFocus());
		EXPECT_EQ(w.window->CurrentFocus(), a);
	});
}
