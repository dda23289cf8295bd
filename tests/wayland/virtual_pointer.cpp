// SPDX-License-Identifier: MIT
// The tests' own pointer on a wlroots compositor, for what ends a run:
//   qk_virtual_pointer motion DX DY [TIMES]   moves by (DX, DY), TIMES times 50 ms apart
//   qk_virtual_pointer button                 presses and lets go the left button
//   qk_virtual_pointer scroll                 scrolls one step down
//   qk_virtual_pointer click X Y W H          goes to (X, Y) of the outputs' W x H (their
//                                             units) and presses and lets go the left button
// on WAYLAND_DISPLAY; exits 0 once the compositor has taken it all, 1 when
// it cannot.

#include <wlr-virtual-pointer-unstable-v1-client-protocol.h>

#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

const uint32_t kLeftButton = 0x110;  // BTN_LEFT

zwlr_virtual_pointer_manager_v1* gManager = nullptr;
wl_seat* gSeat = nullptr;

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
	if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
		gManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
			wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
	else if (std::strcmp(interface, wl_seat_interface.name) == 0 && gSeat == nullptr)
		gSeat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

uint32_t Now()
{
	return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
		std::chrono::steady_clock::now().time_since_epoch()).count());
}

}  // namespace

int main(int argc, char** argv)
{
	const std::string what = argc > 1 ? argv[1] : "";
	wl_display* display = wl_display_connect(nullptr);
	if (display == nullptr) {
		std::fprintf(stderr, "qk_virtual_pointer: no compositor\n");
		return 1;
	}
	wl_registry* registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &kRegistry, nullptr);
	wl_display_roundtrip(display);
	if (gManager == nullptr) {
		std::fprintf(stderr, "qk_virtual_pointer: the compositor makes no virtual pointers\n");
		return 1;
	}
	zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(gManager, gSeat);
	wl_display_roundtrip(display);
	// A motion of nothing first: the surface under the pointer gets it.
	if (what != "motion") {
		zwlr_virtual_pointer_v1_motion(pointer, Now(), 0, 0);
		zwlr_virtual_pointer_v1_frame(pointer);
		wl_display_roundtrip(display);
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	if (what == "motion" && argc >= 4) {
		const int times = argc > 4 ? std::atoi(argv[4]) : 1;
		for (int i = 0; i < times; i++) {
			zwlr_virtual_pointer_v1_motion(pointer, Now(), wl_fixed_from_int(std::atoi(argv[2])),
				wl_fixed_from_int(std::atoi(argv[3])));
			zwlr_virtual_pointer_v1_frame(pointer);
			wl_display_roundtrip(display);
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
	} else if (what == "click" && argc >= 6) {
		zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), uint32_t(std::atoi(argv[2])),
			uint32_t(std::atoi(argv[3])), uint32_t(std::atoi(argv[4])), uint32_t(std::atoi(argv[5])));
		zwlr_virtual_pointer_v1_frame(pointer);
		wl_display_roundtrip(display);
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		zwlr_virtual_pointer_v1_button(pointer, Now(), kLeftButton, WL_POINTER_BUTTON_STATE_PRESSED);
		zwlr_virtual_pointer_v1_frame(pointer);
		zwlr_virtual_pointer_v1_button(pointer, Now(), kLeftButton, WL_POINTER_BUTTON_STATE_RELEASED);
		zwlr_virtual_pointer_v1_frame(pointer);
	} else if (what == "button") {
		zwlr_virtual_pointer_v1_button(pointer, Now(), kLeftButton, WL_POINTER_BUTTON_STATE_PRESSED);
		zwlr_virtual_pointer_v1_frame(pointer);
		zwlr_virtual_pointer_v1_button(pointer, Now(), kLeftButton, WL_POINTER_BUTTON_STATE_RELEASED);
		zwlr_virtual_pointer_v1_frame(pointer);
	} else if (what == "scroll") {
		zwlr_virtual_pointer_v1_axis(pointer, Now(), WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_int(10));
		zwlr_virtual_pointer_v1_frame(pointer);
	} else {
		std::fprintf(stderr, "usage: qk_virtual_pointer motion DX DY [TIMES] | button | scroll | click X Y W H\n");
		return 2;
	}
	const int status = wl_display_roundtrip(display) < 0 ? 1 : 0;
	// Long enough for the compositor to pass it on before the pointer goes.
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	zwlr_virtual_pointer_v1_destroy(pointer);
	zwlr_virtual_pointer_manager_v1_destroy(gManager);
	if (gSeat != nullptr)
		wl_seat_destroy(gSeat);
	wl_registry_destroy(registry);
	wl_display_roundtrip(display);
	wl_display_disconnect(display);
	return status;
}
