/*
 * Builds an XImage whose pixels lie in shared memory that the X server attaches too, reusing a
 * segment that is large enough. Each failure returns false with the SharedXImage emptied, so a
 * caller can take another path.
 */
#include "screens/SharedXImage.h"

#include <X11/Xutil.h>

#include <cstdlib>

namespace saverhost {

namespace {

bool gRefused = false;

int NoteRefusal(Display*, XErrorEvent*)
{
	gRefused = true;
	return 0;
}

}  // namespace

bool AttachSharedXImage(Display* display, Visual* visual, int depth, int width, int height,
	std::shared_ptr<SharedSegment> reuse, SharedXImage* shared)
{
	DestroySharedXImage(shared);
	int major, minor;
	Bool pixmaps;
	const char* noShm = std::getenv("SAVERHOST_NO_XSHM");
	if ((noShm != NULL && noShm[0] != '\0') || !XShmQueryVersion(display, &major, &minor, &pixmaps))
		return false;
	shared->image = XShmCreateImage(display, visual, depth, ZPixmap, NULL, &shared->info, width, height);
	if (shared->image == NULL)
		return false;
	// Rounded up to a multiple of 64: 1000 bytes become 1024.
	shared->bytes = (static_cast<size_t>(shared->image->bytes_per_line) * height + 63) & ~size_t(63);
	// Memory already touched is much cheaper to write than a fresh segment,
	// whose every page faults on first write.
	shared->memory = reuse && reuse->Size() >= shared->bytes ? std::move(reuse)
		: SharedSegment::Make(shared->bytes, true);
	bool attached = false;
	if (shared->memory) {
		shared->info.shmid = shared->memory->Id();
		shared->info.shmaddr = shared->memory->Address();
		shared->info.readOnly = False;
		shared->image->data = shared->info.shmaddr;
		// XShmAttach's refusal arrives later, as an X error. The first sync leaves errors of
		// earlier requests to the old handler; the second brings in this one's while NoteRefusal
		// is still set.
		XSync(display, False);
		gRefused = false;
		auto previous = XSetErrorHandler(NoteRefusal);
		attached = XShmAttach(display, &shared->info);
		XSync(display, False);
		XSetErrorHandler(previous);
		attached = attached && !gRefused;
	}
	if (!attached)
		DestroySharedXImage(shared);
	return attached;
}

void DestroySharedXImage(SharedXImage* shared)
{
	if (shared->image != NULL) {
		// The pixels belong to the segment, so the image gives them up before it is destroyed.
		shared->image->data = NULL;
		XDestroyImage(shared->image);
	}
	shared->image = nullptr;
	shared->info = XShmSegmentInfo();
	shared->memory.reset();
	shared->bytes = 0;
}

}  // namespace saverhost
