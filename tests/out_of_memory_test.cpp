// SPDX-License-Identifier: MIT
// A screen too large for the memory there is: saverhost says that memory ran
// out and how much was asked for, whichever bitmap it was, never blames
// the add-on's input, and ends with the one status for it (1).

#include "commands/RunCommand.h"
#include "core/Failure.h"

#include <host/BitmapMemory.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Gives the first `allowed` large buffers, then none.
class RunningOut : public kits::BitmapMemory {
public:
	RunningOut(size_t large, int allowed) : fLarge(large), fAllowed(allowed)
	{
		kits::SetBitmapMemory(this);
	}
	~RunningOut() override { kits::SetBitmapMemory(NULL); }
	void* Allocate(size_t bytes) override
	{
		if (bytes >= fLarge && fAllowed-- <= 0)
			return NULL;
		return std::aligned_alloc(64, (bytes + 63) / 64 * 64);
	}
	void Release(void* block) override { std::free(block); }

private:
	size_t fLarge;
	int fAllowed;
};

TEST(OutOfMemory, EachBitmapThatCannotBeHadIsReportedWithItsSize)
{
	saverhost::RunOptions options;
	options.common.addon = QK_ADDON_PATH;
	options.common.settings = "/nonexistent/none.settings";
	options.common.size = saverhost::Size{640, 480};
	options.common.out = "none";
	options.screen = saverhost::ScreenChoice{saverhost::ScreenChoice::kTestCard, ""};
	options.frames = 1;
	const size_t frameBytes = 640 * 480 * 4;

	// Run out at the first large bitmap, then the second, and so on, until
	// the run needs no more than it got.
	int failures = 0;
	for (int allowed = 0; allowed < 20; allowed++) {
		SCOPED_TRACE("large bitmaps given: " + std::to_string(allowed));
		RunningOut memory(frameBytes, allowed);
		try {
			saverhost::Run(options);
			break;
		} catch (const saverhost::Failure& failure) {
			failures++;
			const std::string message = failure.what();
			EXPECT_NE(message.find("out of memory"), std::string::npos) << message;
			EXPECT_NE(message.find(" 1228800 bytes (1.2 MiB)"), std::string::npos) << message;
			EXPECT_EQ(message.find("refused"), std::string::npos) << message;
			EXPECT_EQ(failure.Status(), saverhost::kExitAddonFailed) << message;
		}
	}
	EXPECT_GT(failures, 1);
	EXPECT_LT(failures, 20);
}

}  // namespace
