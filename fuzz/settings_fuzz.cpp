// SPDX-License-Identifier: MIT
// The settings file's text: whatever it holds, reading ends with an
// archive or with one short, printable line of reason; and what was read
// is written and read back to the very same text.

#include "core/Failure.h"
#include "settings/SettingsStore.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
	if (!condition)
		std::abort();
}

bool PrintableLine(const std::string& text)
{
	for (char c : text) {
		if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
			return false;
	}
	return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string text(reinterpret_cast<const char*>(data), size);
	BMessage archive;
	try {
		saverhost::ParseSettings(text, "f", &archive);
	} catch (const saverhost::Failure& failure) {
		const std::string error = failure.what();
		Check(archive.IsEmpty());
		Check(!error.empty() && error.size() < 300 && PrintableLine(error));
		return 0;
	}
	// What was read writes and reads back, the same: nothing here may fail.
	try {
		const std::string written = saverhost::FormatSettings(archive, "heading", "f");
		BMessage again;
		saverhost::ParseSettings(written, "f", &again);
		Check(saverhost::FormatSettings(again, "heading", "f") == written);
	} catch (const saverhost::Failure&) {
		std::abort();
	}
	return 0;
}
