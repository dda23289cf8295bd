// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_SAVER_STOP_H
#define SAVERHOST_SAVER_STOP_H

#include "addons/AddonCalls.h"

#include <ScreenSaver.h>

namespace saverhost {

// Stops a started saver when it goes, however the scope it guards ends.
// Stop() on the ordinary path lets what a stop throws end the command; a
// stop on the way out of a failure is already one failure too many, and
// what it throws is dropped.
class SaverStop {
public:
	explicit SaverStop(BScreenSaver& saver) : fSaver(saver) {}
	~SaverStop()
	{
		if (fStopped)
			return;
		try {
			fSaver.StopSaver();
		} catch (...) {
		}
	}
	SaverStop(const SaverStop&) = delete;
	SaverStop& operator=(const SaverStop&) = delete;

	void Stop()
	{
		fStopped = true;
		CallAddon("StopSaver", [this] { fSaver.StopSaver(); });
	}

private:
	BScreenSaver& fSaver;
	bool fStopped = false;
};

}  // namespace saverhost

#endif
