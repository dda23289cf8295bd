// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_OUT_OF_MEMORY_H
#define SAVERHOST_OUT_OF_MEMORY_H

#include <cstddef>
#include <string>

namespace saverhost {

// How much memory a bitmap asked for and did not get since the last call
// (or ForgetShortfall): "1073741888 bytes (1024.0 MiB)"; empty when none.
std::string TakeMemoryShortfall();
void ForgetShortfall();

// Ends the command for a bitmap for what that could not be made:
// "CONTEXT: out of memory for WHAT: N bytes (M MiB) asked for" when memory
// ran out (FailOutOfMemory), else "CONTEXT: cannot make WHAT" (bad input).
// An empty context leaves out its "CONTEXT: ".
[[noreturn]] void FailBitmap(const std::string& context, const std::string& what);

// A size in bytes for people: "1073741888 bytes (1024.0 MiB)".
std::string ByteCount(size_t bytes);

}  // namespace saverhost

#endif
