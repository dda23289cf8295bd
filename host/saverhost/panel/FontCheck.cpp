// SPDX-License-Identifier: MIT
#include "panel/FontCheck.h"

#include <host/Fonts.h>

namespace saverhost {

// fThread is declared last, so fError and fState exist before the thread writes them; the release
// store makes fError visible to Poll's acquire.
FontCheck::FontCheck()
	:
	fThread([this]() {
		const bool good = kits::CheckSystemFonts(&fError);
		fState.store(good ? kGood : kBad, std::memory_order_release);
	})
{
}

FontCheck::~FontCheck()
{
	if (fThread.joinable())
		fThread.join();
}

FontCheck::State FontCheck::Wait()
{
	if (fThread.joinable())
		fThread.join();
	return Poll();
}

}  // namespace saverhost
