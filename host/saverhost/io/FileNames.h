// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_FILE_NAMES_H
#define SAVERHOST_FILE_NAMES_H

#include <string>

namespace saverhost {

// Whether name ends in tail (given in lower case), whatever the case of its
// letters: "RUN.GIF" is a GIF file name as "run.gif" is.
inline bool HasSuffix(const std::string& name, const std::string& tail)
{
	if (name.size() < tail.size())
		return false;
	for (size_t i = 0; i < tail.size(); i++) {
		char c = name[name.size() - tail.size() + i];
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
		if (c != tail[i])
			return false;
	}
	return true;
}

}  // namespace saverhost

#endif
