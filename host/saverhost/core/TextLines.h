// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_TEXT_LINES_H
#define SAVERHOST_TEXT_LINES_H

#include <string_view>
#include <vector>

namespace saverhost {

// The lines of a text as files hold them, each without its '\n' (a '\r'
// before it stays): a last line without one counts, and nothing follows a
// final '\n', so an empty text has none. The views point into text.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace saverhost

#endif
