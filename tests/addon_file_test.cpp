// SPDX-License-Identifier: MIT
// The built add-on file, loaded the way a host loads it.

#include "ChildProcess.h"
#include "SaverFixture.h"

#include <ScreenSaver.h>
#include <image.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <set>
#include <sstream>
#include <string>

// Takes one image through its whole life: load, symbol lookups, a five-frame run, saving, deletion
// and unload. The ASSERT checks guard results that later steps depend on, such as the image id and
// the factory pointer.
TEST(AddonFile, LoadsAndRunsThroughTheFactory)
{
	image_id image = load_add_on(QK_ADDON_PATH);
	ASSERT_GT(image, 0);

	void* factory = nullptr;
	ASSERT_EQ(get_image_symbol(image, "instantiate_screen_saver", B_SYMBOL_TYPE_TEXT, &factory), B_OK);
	void* version = nullptr;
	ASSERT_EQ(get_image_symbol(image, "saverVersionID", B_SYMBOL_TYPE_DATA, &version), B_OK);
	EXPECT_EQ(*static_cast<int32*>(version), 0);
	// Asking for any kind rules out a mismatch of kind as the reason why this mangled C++ name is
	// not found.
	void* missing = nullptr;
	EXPECT_NE(get_image_symbol(image, "_ZN5QK_SS6quaverEP5BView", B_SYMBOL_TYPE_ANY, &missing), B_OK);

	image_info info;
	ASSERT_EQ(get_image_info(image, &info), B_OK);
	// Keeps what follows the last slash. Without a slash, npos + 1 wraps to 0 and the whole name
	// is compared.
	EXPECT_EQ(std::string(info.name).substr(std::string(info.name).rfind('/') + 1), "QK_Quaver");

	auto instantiate = reinterpret_cast<BScreenSaver* (*)(BMessage*, image_id)>(factory);
	qktest::MainScreenScope screen(qktest::PatternBitmap(32, 24, B_RGB32));
	qktest::OffscreenView out(32, 24, B_RGB32);
	BMessage archive;
	BScreenSaver* saver = instantiate(&archive, image);
	ASSERT_NE(saver, nullptr);
	ASSERT_EQ(saver->StartSaver(&out.view, false), B_OK);
	EXPECT_EQ(saver->TickSize(), 10000);
	for (int32 frame = 0; frame < 5; frame++)
		saver->Draw(&out.view, frame);
	saver->StopSaver();
	BMessage saved;
	EXPECT_EQ(saver->SaveState(&saved), B_OK);
	// The factory got an empty archive, so the 5 expected here is the saver's own default.
	int32 value = 0;
	EXPECT_EQ(saved.FindInt32("pause", &value), B_OK);
	EXPECT_EQ(value, 5);
	// The saver's code, its destructor included, lives in the image, so it must go before the
	// unload. A second unload of the same id must fail.
	delete saver;
	EXPECT_EQ(unload_add_on(image), B_OK);
	EXPECT_NE(unload_add_on(image), B_OK);
}

TEST(AddonFile, ExportsOnlyTheFactoryAndTheVersion)
{
	qktest::ScratchFolder folder;
	qktest::ProcessResult nm = qktest::RunProgram("nm", {"-D", "--defined-only", QK_ADDON_PATH}, folder.Path());
	ASSERT_EQ(nm.status, 0) << nm.err;
	std::set<std::string> names;
	std::istringstream lines(nm.out);
	// The name is the last field of each nm line, so the text after the last space is kept.
	// Comparing whole sets catches an extra export as well as a lost one.
	for (std::string line; std::getline(lines, line);)
		names.insert(line.substr(line.rfind(' ') + 1));
	EXPECT_EQ(names, (std::set<std::string>{"instantiate_screen_saver", "saverVersionID"}));
}

TEST(AddonFile, LoadingNothingLoadableFails)
{
	EXPECT_LT(load_add_on("/nonexistent/QK_Quaver"), 0);
	EXPECT_LT(load_add_on(""), 0);
	// An array, not a pointer to a literal, because mkstemp writes the chosen name over the X's.
	char path[] = "/tmp/qk-not-an-addon-XXXXXX";
	int fd = mkstemp(path);
	ASSERT_GE(fd, 0);
	ASSERT_EQ(write(fd, "hello\n", 6), 6);
	close(fd);
	EXPECT_LT(load_add_on(path), 0);
	unlink(path);
}
