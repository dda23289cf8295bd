// SPDX-License-Identifier: MIT
#include "core/TextLines.h"

namespace saverhost {

std::vector<std::string_view> SplitLines(std::string_view text)
{
	std::vector<std::string_view> lines;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string_view::npos)
			end = text.size();
		lines.push_back(text.substr(start, end - start));
		// Without a final '\n' this passes size() and ends the loop; "a\n\nb" gives "a", "" and
		// "b".
		start = end + 1;
	}
	return lines;
}

}  // namespace saverhost
