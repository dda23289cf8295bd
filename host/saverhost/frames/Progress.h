// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_PROGRESS_H
#define SAVERHOST_PROGRESS_H

#include <SupportDefs.h>

#include <string>

namespace saverhost {

// A frame counter on standard error, redrawn in place, shown only when
// standard error is a terminal; the line is cleared when it goes away so
// that a following message starts on a clean line.
class Progress {
public:
	Progress(std::string what, int32 total);
	~Progress();

	Progress(const Progress&) = delete;
	Progress& operator=(const Progress&) = delete;

	void Update(int32 done);

private:
	std::string fWhat;
	int32 fTotal;
	bool fShown;
	bool fActive;
};

}  // namespace saverhost

#endif
