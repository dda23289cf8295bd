// SPDX-License-Identifier: MIT
// Message delivery: loopers with a thread and a queue of their own, handlers
// and the targets that controls send to.

#include "WindowFixture.h"

#include <Control.h>
#include <Invoker.h>
#include <Looper.h>
#include <Message.h>
#include <host/LooperSync.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

namespace {

// Records what reached it, on which thread and whether its looper was locked.
class Recorder : public BHandler {
public:
	explicit Recorder(const char* name = "recorder") : BHandler(name) {}
	void MessageReceived(BMessage* message) override
	{
		codes.push_back(message->what);
		threads.push_back(pthread_self());
		locked.push_back(Looper() != NULL && Looper()->IsLocked());
		void* source = NULL;
		message->FindPointer("source", &source);
		sources.push_back(source);
	}
	std::vector<uint32> codes;
	std::vector<pthread_t> threads;
	std::vector<bool> locked;
	std::vector<void*> sources;
};

// A looper that says when it is gone.
class WatchedLooper : public BLooper {
public:
	explicit WatchedLooper(std::promise<void>* gone) : BLooper("watched"), fGone(gone) {}
	~WatchedLooper() override { fGone->set_value(); }

private:
	std::promise<void>* fGone;
};

}  // namespace

TEST(Looper, DeliversInOrderOnItsOwnThreadWithTheLooperLocked)
{
	BLooper* looper = new BLooper("worker");
	Recorder recorder;
	looper->Lock();
	looper->AddHandler(&recorder);
	looper->Unlock();
	looper->Run();
	for (uint32 code = 1; code <= 20; code++) {
		BMessage message(code);
		ASSERT_EQ(looper->PostMessage(&message, &recorder), B_OK);
	}
	ASSERT_TRUE(kits::WaitForLooper(looper));

	ASSERT_EQ(recorder.codes.size(), 20u);
	for (uint32 i = 0; i < 20; i++) {
		EXPECT_EQ(recorder.codes[i], i + 1);
		EXPECT_TRUE(pthread_equal(recorder.threads[i], looper->Thread()));
		EXPECT_FALSE(pthread_equal(recorder.threads[i], pthread_self()));
		EXPECT_TRUE(recorder.locked[i]);
	}
	looper->Lock();
	looper->RemoveHandler(&recorder);
	looper->Quit();
}

TEST(Looper, PostingNeedsAHandlerOfThatLooper)
{
	BLooper* looper = new BLooper();
	BLooper* other = new BLooper();
	Recorder stranger, elsewhere;
	other->AddHandler(&elsewhere);
	BMessage message('test');
	EXPECT_EQ(looper->PostMessage(&message, &stranger), B_MISMATCHED_VALUES);
	EXPECT_EQ(looper->PostMessage(&message, &elsewhere), B_MISMATCHED_VALUES);
	EXPECT_EQ(looper->PostMessage(static_cast<BMessage*>(NULL)), B_BAD_VALUE);
	other->RemoveHandler(&elsewhere);
	looper->Lock();
	looper->Quit();
	other->Lock();
	other->Quit();
}

TEST(Looper, AMessageForAHandlerThatLeftIsDropped)
{
	BLooper* looper = new BLooper();
	Recorder recorder;
	looper->AddHandler(&recorder);
	looper->Run();
	looper->Lock();
	BMessage message('gone');
	looper->PostMessage(&message, &recorder);
	looper->RemoveHandler(&recorder);
	looper->Unlock();
	ASSERT_TRUE(kits::WaitForLooper(looper));
	EXPECT_TRUE(recorder.codes.empty());
	looper->Lock();
	looper->Quit();
}

TEST(Looper, QuitFromAnotherThreadDeliversWhatWasPostedFirst)
{
	std::promise<void> gone;
	WatchedLooper* looper = new WatchedLooper(&gone);
	Recorder recorder;
	looper->AddHandler(&recorder);
	looper->Run();
	looper->Lock();
	for (uint32 code = 1; code <= 3; code++) {
		BMessage message(code);
		looper->PostMessage(&message, &recorder);
	}
	looper->Quit();
	// Quit returned: the looper is gone, after delivering all three.
	EXPECT_EQ(gone.get_future().wait_for(std::chrono::seconds(0)), std::future_status::ready);
	EXPECT_EQ(recorder.codes, (std::vector<uint32>{1, 2, 3}));
}

TEST(Looper, QuitRequestedEndsTheLoopAndDeletesTheLooper)
{
	std::promise<void> gone;
	std::future<void> done = gone.get_future();
	WatchedLooper* looper = new WatchedLooper(&gone);
	looper->Run();
	looper->PostMessage(B_QUIT_REQUESTED);
	EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(Looper, WaitingRefusesWhatWouldWaitForItself)
{
	BLooper* looper = new BLooper();
	EXPECT_FALSE(kits::WaitForLooper(looper));  // not running
	looper->Run();
	looper->Lock();
	EXPECT_FALSE(kits::WaitForLooper(looper));  // the caller holds its lock
	looper->Unlock();
	EXPECT_TRUE(kits::WaitForLooper(looper));
	EXPECT_FALSE(kits::WaitForLooper(NULL));
	looper->Lock();
	looper->Quit();
}

TEST(Invoker, TargetRules)
{
	BLooper* looper = new BLooper();
	BLooper* other = new BLooper();
	Recorder member, stranger;
	looper->AddHandler(&member);

	BInvoker invoker(new BMessage('inv1'), NULL);
	BLooper* targetLooper = NULL;
	EXPECT_EQ(invoker.Invoke(), B_BAD_PORT_ID);  // no target yet

	EXPECT_EQ(invoker.SetTarget(&stranger), B_BAD_HANDLER);
	EXPECT_EQ(invoker.Target(), nullptr);
	EXPECT_EQ(invoker.SetTarget(&member, other), B_MISMATCHED_VALUES);
	EXPECT_FALSE(invoker.IsTargetLocal());

	EXPECT_EQ(invoker.SetTarget(&member), B_OK);
	EXPECT_EQ(invoker.Target(&targetLooper), &member);
	EXPECT_EQ(targetLooper, looper);
	EXPECT_EQ(invoker.SetTarget(NULL, other), B_OK);  // a looper is its own target
	EXPECT_EQ(invoker.Target(&targetLooper), other);
	EXPECT_EQ(targetLooper, other);

	looper->RemoveHandler(&member);
	looper->Lock();
	looper->Quit();
	other->Lock();
	other->Quit();
}

// A control posts a copy of its message, with its own address as "source",
// and keeps the original.
TEST(Invoker, AControlSendsACopyOfItsMessageToItsTarget)
{
	BLooper* looper = new BLooper();
	Recorder target;
	looper->AddHandler(&target);
	looper->Run();
	BControl* control = new BControl(BRect(0, 0, 10, 10), "c", "label", new BMessage('ctl1'), 0, 0);
	ASSERT_EQ(control->SetTarget(&target), B_OK);
	looper->Lock();
	EXPECT_EQ(control->Invoke(), B_OK);
	EXPECT_EQ(control->Invoke(), B_OK);
	looper->Unlock();
	ASSERT_TRUE(kits::WaitForLooper(looper));
	EXPECT_EQ(target.codes, (std::vector<uint32>{'ctl1', 'ctl1'}));
	EXPECT_EQ(target.sources[0], static_cast<void*>(control));
	EXPECT_TRUE(control->Message()->IsEmpty());
	delete control;
	looper->Lock();
	looper->RemoveHandler(&target);
	looper->Quit();
}

// A control added to a window without a target sends to the window.
TEST(Invoker, AControlWithoutATargetSendsToItsWindow)
{
	qktest::RunningWindow w(50, 50);
	BControl* control = new BControl(BRect(0, 0, 10, 10), "c", "label", new BMessage('ctl2'), 0, 0);
	w.Add(control);
	BLooper* looper = NULL;
	EXPECT_EQ(control->Target(&looper), w.window);
	EXPECT_EQ(looper, w.window);
}

namespace {

// Loopers started in a scope get no thread: the test delivers their
// messages itself, as a page's host does.
class CallerThreadScope {
public:
	CallerThreadScope() { kits::RunLoopersOnCallerThread(true); }
	~CallerThreadScope() { kits::RunLoopersOnCallerThread(false); }
	CallerThreadScope(const CallerThreadScope&) = delete;
	CallerThreadScope& operator=(const CallerThreadScope&) = delete;
};

// Posts a follow-up message to itself for each of the first few it gets,
// and quits its looper on 'quit'.
class Relay : public Recorder {
public:
	void MessageReceived(BMessage* message) override
	{
		Recorder::MessageReceived(message);
		if (message->what < 3) {
			BMessage next(message->what + 1);
			Looper()->PostMessage(&next, this);
		} else if (message->what == 'quit') {
			Looper()->Quit();
		}
	}
};

}  // namespace

TEST(LooperOnCallerThread, MessagesWaitForTheHostAndArriveInOrder)
{
	CallerThreadScope scope;
	std::promise<void> gone;
	WatchedLooper* looper = new WatchedLooper(&gone);
	Relay relay;
	looper->AddHandler(&relay);
	looper->Run();
	EXPECT_TRUE(looper->IsRunning());
	BMessage first(1), other('othr');
	looper->PostMessage(&first, &relay);
	looper->PostMessage(&other, &relay);
	EXPECT_TRUE(relay.codes.empty());  // nothing runs behind the host's back

	// The follow-ups posted meanwhile come in the same call, after those
	// posted before.
	EXPECT_EQ(kits::DeliverLooperMessages(), 4);
	EXPECT_EQ(relay.codes, (std::vector<uint32>{1, 'othr', 2, 3}));
	for (size_t i = 0; i < relay.codes.size(); i++) {
		EXPECT_TRUE(pthread_equal(relay.threads[i], pthread_self()));
		EXPECT_TRUE(relay.locked[i]);
	}
	EXPECT_EQ(kits::DeliverLooperMessages(), 0);
	EXPECT_FALSE(looper->IsLooperThread());

	// A handler that quits its looper ends it after that message.
	BMessage quit('quit'), late('late');
	looper->PostMessage(&quit, &relay);
	looper->PostMessage(&late, &relay);
	std::future<void> done = gone.get_future();
	EXPECT_EQ(kits::DeliverLooperMessages(), 1);
	EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
	EXPECT_EQ(relay.codes.back(), static_cast<uint32>('quit'));
}

TEST(LooperOnCallerThread, QuitAndWaitDeliverWhatWasPostedFirst)
{
	CallerThreadScope scope;
	std::promise<void> gone;
	WatchedLooper* looper = new WatchedLooper(&gone);
	Recorder recorder;
	looper->AddHandler(&recorder);
	looper->Run();
	BMessage message(7);
	looper->PostMessage(&message, &recorder);
	ASSERT_TRUE(kits::WaitForLooper(looper));
	EXPECT_EQ(recorder.codes, (std::vector<uint32>{7}));

	looper->PostMessage(&message, &recorder);
	looper->PostMessage(&message, &recorder);
	looper->Lock();
	looper->Quit();
	EXPECT_EQ(gone.get_future().wait_for(std::chrono::seconds(0)), std::future_status::ready);
	EXPECT_EQ(recorder.codes, (std::vector<uint32>{7, 7, 7}));
	EXPECT_EQ(kits::DeliverLooperMessages(), 0);
}

namespace {

// On 'nest' it delivers another looper's messages from within its own
// delivery (as a handler waiting for that looper does), then uses its own
// looper again.
class Nester : public Recorder {
public:
	BLooper* other = NULL;
	bool stillLocked = false;
	void MessageReceived(BMessage* message) override
	{
		Recorder::MessageReceived(message);
		if (message->what == 'nest') {
			kits::WaitForLooper(other);
			stillLocked = Looper() != NULL && Looper()->IsLocked();
		}
	}
};

// On 'kill' it quits the looper it is given.
class Killer : public Recorder {
public:
	BLooper* victim = NULL;
	void MessageReceived(BMessage* message) override
	{
		Recorder::MessageReceived(message);
		if (message->what == 'kill') {
			victim->Lock();
			victim->Quit();
		}
	}
};

}  // namespace

// A handler on one looper quits another whose delivery is still under way
// further up the stack: that looper goes once its delivery unwinds, takes no
// more messages meanwhile, and nothing touches it after (ASan watches).
TEST(LooperOnCallerThread, QuitDuringItsOwnNestedDeliveryWaitsForItToUnwind)
{
	CallerThreadScope scope;
	std::promise<void> outerGone, innerGone;
	WatchedLooper* outer = new WatchedLooper(&outerGone);
	WatchedLooper* inner = new WatchedLooper(&innerGone);
	Nester nester;
	Killer killer;
	outer->AddHandler(&nester);
	inner->AddHandler(&killer);
	nester.other = inner;
	killer.victim = outer;
	outer->Run();
	inner->Run();
	BMessage nest('nest'), kill('kill'), late('late');
	inner->PostMessage(&kill, &killer);
	outer->PostMessage(&nest, &nester);
	outer->PostMessage(&late, &nester);

	std::future<void> outerDone = outerGone.get_future();
	kits::DeliverLooperMessages();
	EXPECT_TRUE(nester.stillLocked);  // alive while its handler ran on
	EXPECT_EQ(outerDone.wait_for(std::chrono::seconds(0)), std::future_status::ready);
	EXPECT_EQ(nester.codes, (std::vector<uint32>{'nest'}));  // 'late' never came
	EXPECT_EQ(killer.codes, (std::vector<uint32>{'kill'}));

	// The other looper carries on.
	inner->PostMessage(&late, &killer);
	EXPECT_EQ(kits::DeliverLooperMessages(), 1);
	EXPECT_EQ(killer.codes.back(), static_cast<uint32>('late'));
	inner->Lock();
	inner->Quit();
	EXPECT_EQ(innerGone.get_future().wait_for(std::chrono::seconds(0)), std::future_status::ready);
}
