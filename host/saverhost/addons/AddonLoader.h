// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_ADDON_LOADER_H
#define SAVERHOST_ADDON_LOADER_H

#include <Message.h>
#include <ScreenSaver.h>
#include <image.h>

#include <string>

namespace saverhost {

// The add-on used when the command line names none: the QK_Quaver built or
// installed with saverhost (LIBDIR/saverhost/add-ons/, found from saverhost's
// own folder, so that the tree may be installed under any prefix), or
// the first QK_Quaver in the folders of $SAVERHOST_ADDON_PATH (":"-separated)
// when that is set. Empty when none is found.
std::string DefaultAddonPath();

// The add-on file's name, without its folders: what names its settings.
std::string AddonName(const std::string& path);

// A loaded add-on and the one saver made from it. The saver is deleted
// before the image is unloaded, since its code lives in the image.
class LoadedAddon {
public:
	LoadedAddon() = default;
	~LoadedAddon();

	LoadedAddon(const LoadedAddon&) = delete;
	LoadedAddon& operator=(const LoadedAddon&) = delete;

	// Loads the file and finds its factory; a Failure (the add-on failed)
	// naming the file when it is missing, not a loadable library, or has no
	// factory.
	void Load(const std::string& path);

	// Asks the factory for the saver (held here until Release or the end); a
	// Failure when it makes none.
	BScreenSaver& Instantiate(BMessage* archive);
	BScreenSaver* Saver() const { return fSaver; }
	image_id Image() const { return fImage; }

	// Deletes the saver, then unloads the image.
	void Release();

private:
	typedef BScreenSaver* (*Factory)(BMessage*, image_id);

	std::string fPath;
	image_id fImage = -1;
	Factory fFactory = nullptr;
	BScreenSaver* fSaver = nullptr;
};

// Loads the add-on at path into addon and makes its saver from archive;
// ends the command with a Failure (the add-on failed) when either cannot be
// done or the saver reports an error.
BScreenSaver& LoadSaver(LoadedAddon& addon, const std::string& path, BMessage* archive);

}  // namespace saverhost

#endif
