// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_ENVIRONMENT_H
#define SAVERHOST_ENVIRONMENT_H

#include <cstdlib>
#include <string>

namespace saverhost {

// An environment variable's value; empty when it is unset.
inline std::string EnvValue(const char* name)
{
	const char* value = std::getenv(name);
	return value != nullptr ? value : "";
}

// Whether a variable is set to something: an empty value counts as unset.
inline bool EnvSet(const char* name)
{
	return !EnvValue(name).empty();
}

}  // namespace saverhost

#endif
