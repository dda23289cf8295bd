// SPDX-License-Identifier: MIT
#include <shared/ShareableRaster.h>

#include <host/BitmapMemory.h>

#include <cstdlib>
#include <utility>

namespace shared {

namespace {

// One bitmap's hold on the block: the first Allocate makes it, a Share
// hands out another hold on it.
class SharedBlock : public kits::BitmapMemory {
public:
	SharedBlock() = default;
	SharedBlock(std::shared_ptr<void> block, size_t bytes) : fBlock(std::move(block)), fBytes(bytes) {}

	void* Allocate(size_t bytes) override
	{
		if (fBlock == nullptr) {
			// The kits ask for a whole number of their 64-byte alignment.
			void* block = std::aligned_alloc(64, bytes);
			if (block == nullptr)
				return nullptr;
			fBlock.reset(block, std::free);
			fBytes = bytes;
		}
		return bytes <= fBytes ? fBlock.get() : nullptr;
	}
	void Release(void*) override { delete this; }
	BitmapMemory* Share() override { return fBlock != nullptr ? new SharedBlock(fBlock, fBytes) : nullptr; }

private:
	std::shared_ptr<void> fBlock;
	size_t fBytes = 0;
};

}  // namespace

std::unique_ptr<BBitmap> MakeShareableRaster(BRect bounds, color_space space)
{
	SharedBlock* memory = new SharedBlock();
	std::unique_ptr<BBitmap> raster;
	{
		kits::BitmapMemoryScope scope(memory);
		raster = std::make_unique<BBitmap>(bounds, space);
	}
	// A bitmap that got no pixels never took the memory.
	if (raster->InitCheck() != B_OK) {
		delete memory;
		return nullptr;
	}
	return raster;
}

}  // namespace shared
