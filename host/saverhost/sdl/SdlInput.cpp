// SPDX-License-Identifier: MIT
#include "sdl/SdlInput.h"

#include <InterfaceDefs.h>

namespace saverhost {

namespace {

// The byte the kits' views expect for a key that is not text; 0 for none.
char KeyByte(SDL_Keycode key)
{
	// Letters, digits and other keys not listed reach the default and give 0, so a caller cannot
	// tell them apart by this byte.
	switch (key) {
		case SDLK_LEFT: return B_LEFT_ARROW;
		case SDLK_RIGHT: return B_RIGHT_ARROW;
		case SDLK_UP: return B_UP_ARROW;
		case SDLK_DOWN: return B_DOWN_ARROW;
		case SDLK_HOME: return B_HOME;
		case SDLK_END: return B_END;
		case SDLK_PAGEUP: return B_PAGE_UP;
		case SDLK_PAGEDOWN: return B_PAGE_DOWN;
		case SDLK_TAB: return B_TAB;
		case SDLK_RETURN:
		case SDLK_KP_ENTER: return B_ENTER;
		case SDLK_SPACE: return B_SPACE;
		case SDLK_ESCAPE: return B_ESCAPE;
		default: return 0;
	}
}

}  // namespace

// Writes only the fields that go with the kind, and nothing when it returns false, so the caller
// passes a zeroed event, as PollEvents does.
bool ToWindowEvent(const SDL_Event& event, WindowEvent* out)
{
	switch (event.type) {
		case SDL_QUIT:
			out->kind = WindowEvent::kClosed;
			return true;
		case SDL_WINDOWEVENT:
			if (event.window.event == SDL_WINDOWEVENT_CLOSE)
				out->kind = WindowEvent::kClosed;
			else if (event.window.event == SDL_WINDOWEVENT_EXPOSED)
				out->kind = WindowEvent::kExposed;
			else
				return false;
			return true;
		case SDL_KEYDOWN:
			out->kind = WindowEvent::kKeyDown;
			// A key without a byte still counts as a key press: the letter A arrives with keyByte
			// 0.
			out->keyByte = KeyByte(event.key.keysym.sym);
			out->shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
			return true;
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP:
			out->kind = event.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::kMouseDown : WindowEvent::kMouseUp;
			out->x = event.button.x;
			out->y = event.button.y;
			out->primary = event.button.button == SDL_BUTTON_LEFT;
			out->clicks = event.button.clicks;
			return true;
		case SDL_MOUSEMOTION:
			out->kind = WindowEvent::kMouseMoved;
			out->x = event.motion.x;
			out->y = event.motion.y;
			// Motion has no button of its own; primary here means that the left one is held, as in
			// a drag.
			out->primary = (event.motion.state & SDL_BUTTON_LMASK) != 0;
			// Read at conversion, not stored in the event: after a wait in the queue it can be
			// newer than x and y.
			SDL_GetGlobalMouseState(&out->screenX, &out->screenY);
			return true;
		default:
			return false;
	}
}

}  // namespace saverhost
