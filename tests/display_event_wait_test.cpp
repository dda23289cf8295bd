// SPDX-License-Identifier: MIT
// The wait between frames: one poll on our connection and SDL's until the
// tick or an event. Events the caller takes quietly (the presenter's
// completions) do not end it, any other does, and so does anything to read
// on the other connection; a window of ours is pumped once a frame when
// nothing happens, and at once when something does.

#include "XvfbDisplay.h"

#include "display/OwnWindowSink.h"
#include "x11/ConnectionWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace qktest;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A client message to a window, sent on another connection.
void Poke(Display* from, Window to, long what)
{
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = to;
	event.xclient.format = 32;
	event.xclient.data.l[0] = what;
	XSendEvent(from, to, False, NoEventMask, &event);
	XFlush(from);
}

TEST(DisplayConnectionWait, WakesForWhatIsNotTakenQuietlyOrForTheOtherConnection)
{
	QK_START_XVFB(server, 64, 48, 24);
	Display* ours = XOpenDisplay(server.Name().c_str());
	Display* other = XOpenDisplay(server.Name().c_str());
	ASSERT_NE(ours, nullptr);
	ASSERT_NE(other, nullptr);
	const Window window = XCreateSimpleWindow(ours, DefaultRootWindow(ours), 0, 0, 8, 8, 0, 0, 0);
	XSync(ours, False);
	int taken = 0;
	auto quietFor = [&](long what) {
		return [&taken, what](const XEvent& event) {
			const bool quiet = event.type == ClientMessage && event.xclient.data.l[0] == what;
			taken += quiet ? 1 : 0;
			return quiet;
		};
	};

	// Nothing comes: it waits its time out, however many quiet events come.
	std::thread poker([&] {
		Display* poking = XOpenDisplay(server.Name().c_str());
		for (int i = 0; i < 3; i++) {
			std::this_thread::sleep_for(20ms);
			Poke(poking, window, 1);
		}
		XCloseDisplay(poking);
	});
	Clock::time_point until = Clock::now() + 300ms;
	EXPECT_FALSE(saverhost::WaitForConnections(ours, quietFor(1), other, until));
	EXPECT_GE(Clock::now(), until);
	poker.join();
	EXPECT_EQ(taken, 3);

	// An event it does not take ends it, and stays for the pump.
	Poke(other, window, 2);
	until = Clock::now() + 20s;
	EXPECT_TRUE(saverhost::WaitForConnections(ours, quietFor(1), other, until));
	EXPECT_LT(Clock::now(), until - 10s);
	EXPECT_EQ(XPending(ours), 1);
	XEvent event;
	XNextEvent(ours, &event);

	// So does anything to read on the other connection, left unread there.
	const Window otherWindow = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 8, 8, 0, 0, 0);
	XSelectInput(other, otherWindow, StructureNotifyMask);
	XMapWindow(other, otherWindow);
	XFlush(other);
	until = Clock::now() + 20s;
	EXPECT_TRUE(saverhost::WaitForConnections(ours, quietFor(1), other, until));
	EXPECT_LT(Clock::now(), until - 10s);
	XSync(other, False);
	EXPECT_GT(XPending(other), 0);

	XCloseDisplay(other);
	XCloseDisplay(ours);
}

// A window whose events the test gives: the sink's looks and waits counted.
class CountedWindow : public saverhost::OwnWindow {
public:
	void Show() override {}
	void Hide() override {}
	bool FullScreen() const override { return false; }
	bool Present(const BBitmap&) override { return true; }
	std::unique_ptr<BBitmap> MakeSharedPicture(color_space) override { return nullptr; }
	void AwaitPicture(int32) override {}
	std::optional<saverhost::ScreenPoint> PointerOnScreen() override { return std::nullopt; }
	void PollEvents(const std::function<void(const saverhost::WindowEvent&)>& handle, int) override
	{
		polls++;
		if (keyDue.exchange(false)) {
			saverhost::WindowEvent key{};
			key.kind = saverhost::WindowEvent::kKeyDown;
			handle(key);
		}
	}
	bool WaitForEvent(Clock::time_point until) override
	{
		waits++;
		while (Clock::now() < until) {
			if (keyDue)
				return true;
			std::this_thread::sleep_for(1ms);
		}
		return false;
	}

	std::atomic<int> polls{0}, waits{0};
	std::atomic<bool> keyDue{false};
};

TEST(DisplayOwnWindowSink, LooksOnceAFrameWhenQuietAndAtOnceWhenAKeyComes)
{
	auto owned = std::make_unique<CountedWindow>();
	CountedWindow& window = *owned;
	saverhost::OwnWindowSink sink(std::move(owned), {16, 16});
	BBitmap raster(BRect(0, 0, 15, 15), B_RGB32);
	sink.Begin(raster, 10000);
	const int before = window.polls;
	for (int frame = 0; frame < 5; frame++) {
		sink.WaitUntil(Clock::now() + 10ms);
		EXPECT_FALSE(sink.EndRequested());
		sink.Put(raster, frame);
	}
	EXPECT_EQ(window.polls - before, 5);

	std::thread key([&] {
		std::this_thread::sleep_for(50ms);
		window.keyDue = true;
	});
	const Clock::time_point until = Clock::now() + 20s;
	sink.WaitUntil(until);
	EXPECT_LT(Clock::now(), until - 10s);
	key.join();
	EXPECT_TRUE(sink.EndRequested());
}

}  // namespace
