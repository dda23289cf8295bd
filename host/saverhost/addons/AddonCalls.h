// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_ADDON_CALLS_H
#define SAVERHOST_ADDON_CALLS_H

#include "core/Failure.h"

#include <string>

namespace saverhost {

// The add-on whose code the calls below run, as messages name it.
void SetCalledAddon(const std::string& name);

// Ends the command for what a call into the add-on threw (the exception
// being handled): status 1 and one line that names the add-on, the hook and
// what it threw, "QK_Quaver: StartSaver threw std::runtime_error: ..." or
// "... threw int, which is no std::exception"; running out of memory is
// said as such.
[[noreturn]] void FailThrownByAddon(const char* hook);

// Runs a call into the add-on's code (its factory, a hook): whatever it
// throws ends the command through FailThrownByAddon instead of leaving the
// program through std::terminate. saverhost's own Failure passes through.
template <typename Call>
auto CallAddon(const char* hook, Call&& call) -> decltype(call())
{
	try {
		return call();
	} catch (const Failure&) {
		throw;
	} catch (...) {
		FailThrownByAddon(hook);
	}
}

}  // namespace saverhost

#endif
