// SPDX-License-Identifier: MIT
#include "BuiltInAddOn.h"

#include "EmbeddedResources.h"

#include <ScreenSaver.h>
#include <host/StaticAddOns.h>

#include <sys/stat.h>

#include <cstdio>

// Writes the embedded resource block to a file at kAddOnPath, then registers the linked-in
// factory, version and the same bytes under that path. Success is remembered, while a failed
// attempt is made again on the next call.
extern "C" int32 saverVersionID;

namespace web {

const char kAddOnPath[] = "/add-ons/QK_Quaver";

bool RegisterBuiltInAddOn()
{
	static bool registered = false;
	if (registered)
		return true;
	std::vector<uint8> resources(kEmbeddedResources, kEmbeddedResources + kEmbeddedResourcesSize);
	// The file holds the resource block, as the add-on file's section would.
	mkdir("/add-ons", 0755);
	// A folder left by an earlier attempt makes mkdir fail harmlessly; a missing one shows up
	// here.
	if (FILE* file = std::fopen(kAddOnPath, "wb")) {
		std::fwrite(resources.data(), 1, resources.size(), file);
		std::fclose(file);
	} else {
		return false;
	}
	kits::StaticAddOn addOn{kAddOnPath,
		{{"instantiate_screen_saver", reinterpret_cast<void*>(&instantiate_screen_saver)},
			{"saverVersionID", &saverVersionID}},
		std::move(resources)};
	registered = kits::RegisterStaticAddOn(std::move(addOn)) == B_OK;
	return registered;
}

}  // namespace web
