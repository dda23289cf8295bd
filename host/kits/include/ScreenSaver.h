// SPDX-License-Identifier: MIT
#ifndef _SCREEN_SAVER_H
#define _SCREEN_SAVER_H

#include <Message.h>
#include <View.h>
#include <image.h>

struct direct_buffer_info;

// The base every saver add-on derives from. The host calls the hooks; the
// order of the virtual slots is part of the add-on interface.
class BScreenSaver {
public:
	BScreenSaver(BMessage* archive, image_id thisImage);
	virtual ~BScreenSaver();

	virtual status_t InitCheck();

	virtual status_t StartSaver(BView* view, bool preview);
	virtual void StopSaver();

	virtual void Draw(BView* view, int32 frame);

	virtual void DirectConnected(direct_buffer_info* info);
	virtual void DirectDraw(int32 frame);

	virtual void StartConfig(BView* configView);
	virtual void StopConfig();

	virtual void SupplyInfo(BMessage* info) const;
	virtual void ModulesChanged(const BMessage* info);

	virtual status_t SaveState(BMessage* into) const;

	void SetTickSize(bigtime_t tickSize);
	bigtime_t TickSize() const;

	void SetLoop(int32 onCount, int32 offCount);
	int32 LoopOnCount() const;
	int32 LoopOffCount() const;

private:
	virtual void _ReservedScreenSaver1();
	virtual void _ReservedScreenSaver2();
	virtual void _ReservedScreenSaver3();
	virtual void _ReservedScreenSaver4();
	virtual void _ReservedScreenSaver5();
	virtual void _ReservedScreenSaver6();
	virtual void _ReservedScreenSaver7();
	virtual void _ReservedScreenSaver8();

	bigtime_t fTickSize;
	int32 fLoopOnCount;
	int32 fLoopOffCount;
};

// The factory an add-on exports.
extern "C" BScreenSaver* instantiate_screen_saver(BMessage* message, image_id image);

#endif
