// SPDX-License-Identifier: MIT
#include "addons/AddonLoader.h"

#include "addons/AddonCalls.h"

#include "core/Failure.h"
#include "core/Quoting.h"

#include <host/AddonLoadError.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace saverhost {

namespace {

// Finds the add-on file, loads it and makes its saver. LoadSaver is the usual path: Load checks
// the file and its symbols, Instantiate calls the factory found there, and InitCheck has the last
// word. LoadedAddon owns both image and saver, and its destructor releases whatever is still held.
// Failures end the command through FailAddon.
const char kDefaultAddonName[] = "QK_Quaver";

bool IsRegularFile(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string DefaultAddonPath()
{
	namespace fs = std::filesystem;
	if (const char* search = std::getenv("SAVERHOST_ADDON_PATH")) {
		std::string list = search;
		size_t start = 0;
		// An empty folder between colons is skipped, not read as the current one. For "a:b" the
		// rounds start at 0 and 2; start is then 4, past the size of 3, and the loop ends.
		while (start <= list.size()) {
			size_t end = list.find(':', start);
			if (end == std::string::npos)
				end = list.size();
			std::string folder = list.substr(start, end - start);
			start = end + 1;
			if (folder.empty())
				continue;
			std::string candidate = (fs::path(folder) / kDefaultAddonName).string();
			if (IsRegularFile(candidate))
				return candidate;
		}
	}
	// Also reached when the search path is set but holds no such file. The path built here is not
	// checked for existence; Load reports a missing file.
	std::error_code ec;
	fs::path self = fs::read_symlink("/proc/self/exe", ec);
	if (ec)
		return std::string();
	fs::path candidate = self.parent_path() / SAVERHOST_ADDON_DIR / kDefaultAddonName;
	return candidate.lexically_normal().string();
}

std::string AddonName(const std::string& path)
{
	std::string name = std::filesystem::path(path).filename().string();
	return name.empty() ? path : name;
}

LoadedAddon::~LoadedAddon()
{
	Release();
}

void LoadedAddon::Load(const std::string& path)
{
	// Lets go of an earlier add-on first, so one object can load several in turn.
	Release();
	struct stat st;
	if (stat(path.c_str(), &st) != 0)
		FailAddon(QuotedName(path) + ": no such add-on file");
	if (!S_ISREG(st.st_mode))
		FailAddon(QuotedName(path) + ": not an add-on file");
	image_id image = load_add_on(path.c_str());
	if (image < 0)
		FailAddon(QuotedName(path) + ": cannot load the add-on (" + QuotedText(kits::AddonLoadError()) + ")");
	// The factory is called and the version read: each must be what its name
	// says, or calling data (or reading code) would crash or mislead.
	void* symbol = nullptr;
	status_t found = get_image_symbol(image, "instantiate_screen_saver", B_SYMBOL_TYPE_TEXT, &symbol);
	if (found != B_OK || symbol == nullptr) {
		// Copied before the unload, so that the message keeps the reason for the failed lookup
		// whatever unloading does to the loader's error text.
		const std::string why = kits::AddonLoadError();
		unload_add_on(image);
		FailAddon(QuotedName(path) + ": not a screen saver add-on (instantiate_screen_saver: " + QuotedText(why) + ")");
	}
	void* version = nullptr;
	found = get_image_symbol(image, "saverVersionID", B_SYMBOL_TYPE_DATA, &version);
	// A missing version symbol is accepted, as the version is optional here; a symbol that is
	// there but is not data is refused.
	if (found != B_OK && found != B_MISSING_SYMBOL) {
		const std::string why = kits::AddonLoadError();
		unload_add_on(image);
		FailAddon(QuotedName(path) + ": not a screen saver add-on (saverVersionID: " + QuotedText(why) + ")");
	}
	// The members are set only after both lookups have passed. Until then the local image belongs
	// to no one, which is why the branches above unload it themselves.
	fPath = path;
	SetCalledAddon(QuotedName(AddonName(path)));
	fImage = image;
	fFactory = reinterpret_cast<Factory>(symbol);
}

BScreenSaver& LoadedAddon::Instantiate(BMessage* archive)
{
	if (fFactory == nullptr)
		FailAddon("no add-on loaded");
	delete fSaver;
	fSaver = CallAddon("instantiate_screen_saver", [&] { return fFactory(archive, fImage); });
	if (fSaver == nullptr)
		FailAddon(QuotedName(fPath) + ": the add-on made no saver");
	return *fSaver;
}

BScreenSaver& LoadSaver(LoadedAddon& addon, const std::string& path, BMessage* archive)
{
	addon.Load(path);
	BScreenSaver& saver = addon.Instantiate(archive);
	// A saver that reports an error stays in addon, which deletes it when released or destroyed.
	if (CallAddon("InitCheck", [&] { return saver.InitCheck(); }) != B_OK)
		FailAddon(QuotedName(path) + ": the saver failed to initialise");
	return saver;
}

void LoadedAddon::Release()
{
	delete fSaver;
	fSaver = nullptr;
	fFactory = nullptr;
	// A negative id means no image is held, so a second Release does nothing.
	if (fImage >= 0)
		unload_add_on(fImage);
	fImage = -1;
}

}  // namespace saverhost
