// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_SETTINGS_ARCHIVE_H
#define QK_TESTS_SETTINGS_ARCHIVE_H

// A settings archive as a host hands one to the factory.

#include <Message.h>

namespace qktest {

inline BMessage Archive(int32 amplitude, int32 frequency, int32 pause)
{
	BMessage archive;
	archive.AddInt32("amplitude", amplitude);
	archive.AddInt32("frequency", frequency);
	archive.AddInt32("pause", pause);
	return archive;
}

}  // namespace qktest

#endif
