// SPDX-License-Identifier: MIT
#include "sdl/SdlLibrary.h"

#include "core/Failure.h"
#include "core/Quoting.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <string>

#include <dlfcn.h>

namespace saverhost {

namespace {

// Every SDL function saverhost calls; a call to one not listed here does
// not link.
#define SAVERHOST_SDL_FUNCTIONS(X) \
	X(SDL_CreateRenderer) X(SDL_CreateTexture) X(SDL_CreateWindow) X(SDL_Delay) \
	X(SDL_DestroyRenderer) X(SDL_DestroyTexture) X(SDL_DestroyWindow) X(SDL_GetDisplayBounds) \
	X(SDL_GetCurrentVideoDriver) X(SDL_GetError) X(SDL_GetGlobalMouseState) X(SDL_GetRendererOutputSize) X(SDL_GetNumVideoDisplays) X(SDL_GetTicks) \
	X(SDL_GetWindowSize) X(SDL_GetWindowWMInfo) X(SDL_GL_LoadLibrary) X(SDL_HideWindow) X(SDL_InitSubSystem) \
	X(SDL_LockTexture) X(SDL_PollEvent) X(SDL_Quit) X(SDL_RaiseWindow) X(SDL_RenderClear) \
	X(SDL_RenderCopy) X(SDL_RenderPresent) X(SDL_SetHint) X(SDL_SetRenderDrawColor) \
	X(SDL_ShowCursor) X(SDL_ShowWindow) X(SDL_UnlockTexture)

// One pointer for each function in the list, under the function's own name and with the type SDL's
// header gives it. They are usable only while error is empty.
struct Library {
// SDL_Delay, for one, becomes a member SDL_Delay of type decltype(&::SDL_Delay), null at first.
// The leading colons reach the global declaration, not the member of the same name.
#define SAVERHOST_SDL_SLOT(name) decltype(&::name) name = nullptr;
	SAVERHOST_SDL_FUNCTIONS(SAVERHOST_SDL_SLOT)
#undef SAVERHOST_SDL_SLOT
	std::string error;  // empty once loaded
};

// Never unloaded: SDL leaves threads and exit handlers of its own behind.
// Bound lazily, as a linked library would be: binding all of SDL's
// libraries up front costs a window's start about 2 ms; every function
// saverhost calls is looked up here.
Library Load()
{
	Library library;
	// RTLD_LOCAL keeps SDL's names out of the lookups of libraries loaded later; here they are
	// reached through the handle alone.
	void* handle = dlopen(SAVERHOST_SDL_SONAME, RTLD_LAZY | RTLD_LOCAL);
	if (handle == nullptr) {
		// dlerror forgets its message once it is read, so it is called once and the result kept;
		// it may be null.
		const char* why = dlerror();
		library.error = why != nullptr ? why : SAVERHOST_SDL_SONAME ": cannot be loaded";
		return library;
	}
// The first name that is not found sets error, and the steps for the names after it then do
// nothing, so the message tells the first one missing. Their pointers stay null, which is why Sdl
// must test error before it hands the library out.
#define SAVERHOST_SDL_FIND(name)                                              \
	if (library.error.empty()) {                                              \
		library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
		if (library.name == nullptr)                                          \
			library.error = SAVERHOST_SDL_SONAME " has no " #name;            \
	}
	SAVERHOST_SDL_FUNCTIONS(SAVERHOST_SDL_FIND)
#undef SAVERHOST_SDL_FIND
	return library;
}

const Library& Loaded()
{
	// The language runs this initialiser once, and a second thread that comes meanwhile waits for
	// it: a window opened while SdlPreload is still loading gets the same library, not a second
	// load. A failed load is kept too and not tried again.
	static const Library library = Load();
	return library;
}

// The way to the pointers for every forwarder below: the load happens here if nothing asked for it
// before, and a failed one is told again at each call.
const Library& Sdl()
{
	const Library& library = Loaded();
	if (!library.error.empty())
		FailDisplay("cannot load SDL (" + QuotedText(library.error) + ")");
	return library;
}

}  // namespace

void RequireSdl()
{
	// Called for its check alone. Once it has returned, the forwarders can no longer fail for want
	// of the library.
	Sdl();
}

// Loaded, not Sdl: a Failure thrown out of a thread's function would end the program. The error
// stays in the library until Sdl is called on a thread that can report it.
SdlPreload::SdlPreload() : fThread([]() { Loaded(); })
{
}

SdlPreload::~SdlPreload()
{
	// A std::thread destroyed while still joinable ends the program.
	fThread.join();
}

}  // namespace saverhost

using saverhost::Sdl;

// SDL's own declarations, forwarded.
extern "C" {

// Defined with the name and signature of SDL's header, so callers write plain SDL calls. The name
// after Sdl() is the member pointer, not this function, so nothing calls itself. A further SDL
// function needs both its place in the list and a forwarder here.
SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags)
{
	return Sdl().SDL_CreateRenderer(window, index, flags);
}

SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h)
{
	return Sdl().SDL_CreateTexture(renderer, format, access, w, h);
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags)
{
	return Sdl().SDL_CreateWindow(title, x, y, w, h, flags);
}

void SDL_Delay(Uint32 ms)
{
	Sdl().SDL_Delay(ms);
}

void SDL_DestroyRenderer(SDL_Renderer* renderer)
{
	Sdl().SDL_DestroyRenderer(renderer);
}

void SDL_DestroyTexture(SDL_Texture* texture)
{
	Sdl().SDL_DestroyTexture(texture);
}

void SDL_DestroyWindow(SDL_Window* window)
{
	Sdl().SDL_DestroyWindow(window);
}

int SDL_GetDisplayBounds(int displayIndex, SDL_Rect* rect)
{
	return Sdl().SDL_GetDisplayBounds(displayIndex, rect);
}

// Goes through Sdl as well, so it tells SDL's own errors, not why SDL could not be loaded; that
// comes as a Failure.
const char* SDL_GetError(void)
{
	return Sdl().SDL_GetError();
}

Uint32 SDL_GetGlobalMouseState(int* x, int* y)
{
	return Sdl().SDL_GetGlobalMouseState(x, y);
}

int SDL_GetNumVideoDisplays(void)
{
	return Sdl().SDL_GetNumVideoDisplays();
}

Uint32 SDL_GetTicks(void)
{
	return Sdl().SDL_GetTicks();
}

int SDL_GetRendererOutputSize(SDL_Renderer* renderer, int* w, int* h)
{
	return Sdl().SDL_GetRendererOutputSize(renderer, w, h);
}

void SDL_GetWindowSize(SDL_Window* window, int* w, int* h)
{
	Sdl().SDL_GetWindowSize(window, w, h);
}

SDL_bool SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info)
{
	return Sdl().SDL_GetWindowWMInfo(window, info);
}

const char* SDL_GetCurrentVideoDriver(void)
{
	return Sdl().SDL_GetCurrentVideoDriver();
}

// Loads an OpenGL library for SDL, not SDL itself.
int SDL_GL_LoadLibrary(const char* path)
{
	return Sdl().SDL_GL_LoadLibrary(path);
}

void SDL_HideWindow(SDL_Window* window)
{
	Sdl().SDL_HideWindow(window);
}

int SDL_InitSubSystem(Uint32 flags)
{
	return Sdl().SDL_InitSubSystem(flags);
}

int SDL_LockTexture(SDL_Texture* texture, const SDL_Rect* rect, void** pixels, int* pitch)
{
	return Sdl().SDL_LockTexture(texture, rect, pixels, pitch);
}

int SDL_PollEvent(SDL_Event* event)
{
	return Sdl().SDL_PollEvent(event);
}

// Shuts down SDL's subsystems but leaves the library loaded and the pointers valid, so SDL can be
// initialised again without another load.
void SDL_Quit(void)
{
	Sdl().SDL_Quit();
}

void SDL_RaiseWindow(SDL_Window* window)
{
	Sdl().SDL_RaiseWindow(window);
}

int SDL_RenderClear(SDL_Renderer* renderer)
{
	return Sdl().SDL_RenderClear(renderer);
}

int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
	const SDL_Rect* dstrect)
{
	return Sdl().SDL_RenderCopy(renderer, texture, srcrect, dstrect);
}

void SDL_RenderPresent(SDL_Renderer* renderer)
{
	Sdl().SDL_RenderPresent(renderer);
}

SDL_bool SDL_SetHint(const char* name, const char* value)
{
	return Sdl().SDL_SetHint(name, value);
}

int SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
	return Sdl().SDL_SetRenderDrawColor(renderer, r, g, b, a);
}

int SDL_ShowCursor(int toggle)
{
	return Sdl().SDL_ShowCursor(toggle);
}

void SDL_ShowWindow(SDL_Window* window)
{
	Sdl().SDL_ShowWindow(window);
}

void SDL_UnlockTexture(SDL_Texture* texture)
{
	Sdl().SDL_UnlockTexture(texture);
}

}  // extern "C"
