// SPDX-License-Identifier: MIT
#include "core/OutOfMemory.h"

#include "core/Failure.h"

#include <host/BitmapMemory.h>

#include <cstdio>

namespace saverhost {

// Turns the kits' record of a bitmap allocation that failed into text, and chooses between an
// out-of-memory and a bad-input failure by whether such a record exists.
std::string ByteCount(size_t bytes)
{
	char text[64];
	std::snprintf(text, sizeof(text), "%zu bytes (%.1f MiB)", bytes, double(bytes) / (1024.0 * 1024.0));
	return text;
}

std::string TakeMemoryShortfall()
{
	size_t bytes = kits::BitmapShortfall();
	// Cleared once read, so a shortfall is reported once and is not blamed for a later failure.
	kits::ResetBitmapShortfall();
	return bytes == 0 ? std::string() : ByteCount(bytes);
}

void ForgetShortfall()
{
	kits::ResetBitmapShortfall();
}

void FailBitmap(const std::string& context, const std::string& what)
{
	const std::string shortfall = TakeMemoryShortfall();
	const std::string prefix = context.empty() ? "" : context + ": ";
	if (shortfall.empty())
		FailBadInput(prefix + "cannot make " + what);
	FailOutOfMemory(prefix + "out of memory for " + what + ": " + shortfall + " asked for");
}

}  // namespace saverhost
