// SPDX-License-Identifier: MIT
#include "addons/AddonCalls.h"

#include "core/Quoting.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <typeinfo>

#include <cxxabi.h>

namespace saverhost {

namespace {

// Turns whatever an add-on throws into the one line that ends the command. CallAddon catches the
// exception and calls FailThrownByAddon from inside its handler, which sorts it by type and puts
// gAddonName in front. The loader sets that name through SetCalledAddon once an add-on is
// accepted; before that, messages say "the add-on".
std::string gAddonName = "the add-on";

// A type as the source spells it, "std::runtime_error" rather than
// "St13runtime_error".
std::string Readable(const char* mangled)
{
	int status = 0;
	// The demangled text comes from malloc, so the pointer frees it with std::free; return copies
	// it into a string first.
	std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
		std::free);
	return status == 0 && readable ? readable.get() : mangled;
}

}  // namespace

void SetCalledAddon(const std::string& name)
{
	gAddonName = name;
}

void FailThrownByAddon(const char* hook)
{
	const std::string who = gAddonName + ": " + hook;
	try {
		// Rethrows the exception that CallAddon is handling, so it must run inside a handler: with
		// no current exception, throw calls std::terminate. bad_alloc is caught before
		// std::exception, its base class.
		throw;
	} catch (const std::bad_alloc&) {
		FailOutOfMemory(who + " ran out of memory");
	} catch (const std::exception& thrown) {
		FailAddon(who + " threw " + QuotedText(Readable(typeid(thrown).name())) + ": " + QuotedText(thrown.what()));
	} catch (...) {
		const std::type_info* type = abi::__cxa_current_exception_type();
		FailAddon(who + " threw " + (type != nullptr ? QuotedText(Readable(type->name())) : std::string("something"))
			+ ", which is no std::exception");
	}
}

}  // namespace saverhost
