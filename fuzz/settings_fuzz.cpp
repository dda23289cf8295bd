// SPDX-License-Identifier: MIT
// The settings file's text: whatever it holds, reading ends with an
// archive or with one short, printable line of reason; and what was read
// is written and read back to the very same text.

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
	std::string error;
	if (!saverhost::ParseSettings(text, "f", &archive, &error)) {
		Check(archive.IsEmpty());
		Check(!error.empty() && error.size() < 300 && PrintableLine(error));
		return 0;
	}
	std::string written;
	Check(saverhost::FormatSettings(archive, "heading", &written, &error));
	BMessage again;
	Check(saverhost::ParseSettings(written, "f", &again, &error));
	std::string rewritten;
	Check(saverhost::FormatSettings(again, "heading", &rewritten, &error));
	Check(rewritten == written);
	return 0;
}
