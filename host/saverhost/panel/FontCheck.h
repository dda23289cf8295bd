// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_FONT_CHECK_H
#define SAVERHOST_FONT_CHECK_H

#include <atomic>
#include <string>
#include <thread>

namespace saverhost {

// Whether the system fonts can be drawn (kits::CheckSystemFonts), learnt on
// a thread of its own: fontconfig and FreeType take tens of milliseconds,
// which the first frame need not wait for.
class FontCheck {
public:
	enum State { kPending, kGood, kBad };

	FontCheck();
	// Waits for the check, which is short.
	~FontCheck();
	FontCheck(const FontCheck&) = delete;
	FontCheck& operator=(const FontCheck&) = delete;

	// Where the check is, without waiting.
	State Poll() const { return fState.load(std::memory_order_acquire); }
	// Its outcome, once it is known.
	State Wait();
	// Why the fonts cannot be drawn, once Poll or Wait said kBad.
	const std::string& Error() const { return fError; }

private:
	std::atomic<State> fState{kPending};
	std::string fError;  // written before fState leaves kPending
	std::thread fThread;
};

}  // namespace saverhost

#endif
