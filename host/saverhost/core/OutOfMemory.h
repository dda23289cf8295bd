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

// Why a bitmap for what could not be made: "out of memory for WHAT: N bytes
// (M MiB) asked for" when memory ran out, else "cannot make WHAT".
std::string BitmapFailure(const std::string& what);

// A size in bytes for people: "1073741888 bytes (1024.0 MiB)".
std::string ByteCount(size_t bytes);

}  // namespace saverhost

#endif
