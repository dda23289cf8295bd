// SPDX-License-Identifier: MIT
#include "backends/BackendRegistry.h"

#include "core/Environment.h"
#include "core/Failure.h"
#include "x11/X11Backend.h"

#include <memory>

namespace saverhost {

namespace {

// The order in which the back-ends are asked: a compositor that lets a
// client cover and read its outputs first (under Xwayland too, which cannot
// read the real screen), then X11, then SDL alone.
const BackendEntry* const kBackends[] = {&kWaylandBackend, &kX11Backend, &kSdlBackend};

std::unique_ptr<DisplayBackend> gChosen;

const BackendEntry* Named(const std::string& name)
{
	for (const BackendEntry* entry : kBackends) {
		if (name == entry->name)
			return entry;
	}
	std::string known;
	for (const BackendEntry* entry : kBackends)
		known += std::string(known.empty() ? "" : ", ") + entry->name;
	FailBadInput("SAVERHOST_BACKEND=" + name + ": no such display back-end (" + known + ")");
}

const BackendEntry* Serving(const DisplayNeeds& needs)
{
	const std::string named = EnvValue("SAVERHOST_BACKEND");
	if (!named.empty()) {
		const BackendEntry* entry = Named(named);
		if (!entry->serves(needs))
			FailDisplay("SAVERHOST_BACKEND=" + named + ": that back-end cannot serve this command here");
		return entry;
	}
	for (const BackendEntry* entry : kBackends) {
		if (entry->serves(needs))
			return entry;
	}
	return nullptr;
}

}  // namespace

DisplayBackend* ChooseBackend(const DisplayNeeds& needs)
{
	if (gChosen)
		return gChosen.get();
	const BackendEntry* entry = Serving(needs);
	if (entry == nullptr)
		return nullptr;
	gChosen = entry->make();
	return gChosen.get();
}

bool DisplayThere()
{
	if (gChosen)
		return true;
	for (const BackendEntry* entry : kBackends) {
		if (entry->serves(DisplayNeeds{}))
			return true;
	}
	return false;
}

DisplayBackend* ChosenBackend()
{
	return gChosen.get();
}

std::string DisplayLossLine()
{
	return gChosen ? gChosen->LossLine() : "lost the connection to the display";
}

ResourceLookup ImageResources()
{
	if (DisplayBackend* backend = ChooseBackend(DisplayNeeds{})) {
		if (ResourceLookup lookup = backend->ImageResources())
			return lookup;
	}
	return XScreenSaverFileResources();
}

}  // namespace saverhost
