// SPDX-License-Identifier: MIT
#include <ScreenSaver.h>

// Supplies the default behavior of a screen saver: the hooks do nothing, starting succeeds, and
// the only state is the tick size and the two loop counts. A subclass overrides just the hooks it
// needs.
BScreenSaver::BScreenSaver(BMessage*, image_id)
	: fTickSize(50000), fLoopOnCount(0), fLoopOffCount(0)
{
}

BScreenSaver::~BScreenSaver() {}

status_t BScreenSaver::InitCheck()
{
	return B_OK;
}

status_t BScreenSaver::StartSaver(BView*, bool)
{
	return B_OK;
}

void BScreenSaver::StopSaver() {}

void BScreenSaver::Draw(BView*, int32) {}

void BScreenSaver::DirectConnected(direct_buffer_info*) {}

void BScreenSaver::DirectDraw(int32) {}

void BScreenSaver::StartConfig(BView*) {}

void BScreenSaver::StopConfig() {}

void BScreenSaver::SupplyInfo(BMessage*) const {}

void BScreenSaver::ModulesChanged(const BMessage*) {}

// The default reports failure, since it has written nothing into the message.
status_t BScreenSaver::SaveState(BMessage*) const
{
	return B_ERROR;
}

// In microseconds, as bigtime_t counts: the initial 50000 is 50 ms, or 20 ticks a second. The
// value is stored unchecked, zero and negatives included.
void BScreenSaver::SetTickSize(bigtime_t tickSize)
{
	fTickSize = tickSize;
}

bigtime_t BScreenSaver::TickSize() const
{
	return fTickSize;
}

// Both counts start at 0 and are only stored here, for the getters below to return.
void BScreenSaver::SetLoop(int32 onCount, int32 offCount)
{
	fLoopOnCount = onCount;
	fLoopOffCount = offCount;
}

int32 BScreenSaver::LoopOnCount() const
{
	return fLoopOnCount;
}

int32 BScreenSaver::LoopOffCount() const
{
	return fLoopOffCount;
}

void BScreenSaver::_ReservedScreenSaver1() {}
void BScreenSaver::_ReservedScreenSaver2() {}
void BScreenSaver::_ReservedScreenSaver3() {}
void BScreenSaver::_ReservedScreenSaver4() {}
void BScreenSaver::_ReservedScreenSaver5() {}
void BScreenSaver::_ReservedScreenSaver6() {}
void BScreenSaver::_ReservedScreenSaver7() {}
void BScreenSaver::_ReservedScreenSaver8() {}
