// SPDX-License-Identifier: MIT
#include "core/OutOfMemory.h"

#include <host/BitmapMemory.h>

#include <cstdio>

namespace saverhost {

std::string ByteCount(size_t bytes)
{
	char text[64];
	std::snprintf(text, sizeof(text), "%zu bytes (%.1f MiB)", bytes, double(bytes) / (1024.0 * 1024.0));
	return text;
}

std::string TakeMemoryShortfall()
{
	size_t bytes = kits::BitmapShortfall();
	kits::ResetBitmapShortfall();
	return bytes == 0 ? std::string() : ByteCount(bytes);
}

void ForgetShortfall()
{
	kits::ResetBitmapShortfall();
}

std::string BitmapFailure(const std::string& what)
{
	std::string shortfall = TakeMemoryShortfall();
	if (shortfall.empty())
		return "cannot make " + what;
	std::string reason = "out of memory for ";
	reason += what;
	reason += ": ";
	reason += shortfall;
	reason += " asked for";
	return reason;
}

}  // namespace saverhost
