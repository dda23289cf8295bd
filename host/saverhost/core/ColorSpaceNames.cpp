// SPDX-License-Identifier: MIT
#include "core/ColorSpaceNames.h"

namespace saverhost {

namespace {

// Translates between colour spaces and their names through one table searched in both directions,
// so an entry added there serves both; names must match exactly, and what is not listed gives
// "unknown" or nullopt.
struct SpaceName {
	color_space space;
	const char* name;
};

const SpaceName kSpaces[] = {
	{B_RGB32, "rgb32"},
	{B_RGB16, "rgb16"},
	{B_RGB15, "rgb15"},
	{B_CMAP8, "cmap8"},
	{B_RGB24, "rgb24"},
	{B_GRAY8, "gray8"},
};

}  // namespace

const char* ColorSpaceName(color_space space)
{
	for (const SpaceName& known : kSpaces) {
		if (space == known.space)
			return known.name;
	}
	return "unknown";
}

std::optional<color_space> ColorSpaceNamed(const std::string& name)
{
	for (const SpaceName& known : kSpaces) {
		if (name == known.name)
			return known.space;
	}
	return std::nullopt;
}

}  // namespace saverhost
