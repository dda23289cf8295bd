#ifndef SAVERHOST_SAVER_STOP_H
#define SAVERHOST_SAVER_STOP_H

#include <ScreenSaver.h>

namespace saverhost {

// Stops a started saver when it goes, however the scope it guards ends.
class SaverStop {
public:
	explicit SaverStop(BScreenSaver& saver) : fSaver(saver) {}
	~SaverStop() { fSaver.StopSaver(); }
	SaverStop(const SaverStop&) = delete;
	SaverStop& operator=(const SaverStop&) = delete;

private:
	BScreenSaver& fSaver;
};

}  // namespace saverhost

#endif
