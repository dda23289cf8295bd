// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_STOP_SIGNALS_H
#define SAVERHOST_STOP_SIGNALS_H

#include <string>

namespace saverhost {

// SIGTERM, SIGINT, SIGHUP and SIGQUIT end saverhost in every mode. From the
// first line of main on they are held back and noted by a thread of their
// own; whatever runs looks (the frame loop, the panel's window, a staged
// file) and ends through its ordinary path (the saver stopped and unloaded,
// temporary files removed, nothing committed), and main then dies by the
// signal, so that the parent sees how it ended. A signal that was ignored
// when saverhost started (nohup, a background job) stays ignored.
//
// The ordinary path gets a bound, whatever the X server does: one that
// does not answer holds every Xlib call that waits for it. After
// kCutConnectionsMs the connections to the display are cut, so that Xlib's
// waits end as on a server that went away; after kStopBoundMs the process
// ends from the signal's thread, once the temporary files and folders noted
// below are removed (shared memory is marked for removal when it is made).
const int kCutConnectionsMs = 300;
const int kStopBoundMs = 900;
void InstallStopSignals();

// The first stop signal noted, 0 for none. Safe from any thread.
int StopSignal();

// The connection to the display broke (the X server went away); noted where
// the library reports it, acted on by the frame loop like a signal.
void NoteDisplayLost();
bool DisplayLost();

// Whether whatever runs is to end now: a stop signal or a lost display.
bool StopRequested();

// While one lives, a display that goes away ends the process at once (by the
// stop signal noted, else with the line that says the display was lost):
// around calls into a library that waits for the server in loops of its
// own, which a dead connection would never let go. The back-end that meets
// the loss asks EndOnDisplayLossNow.
class EndOnDisplayLoss {
public:
	EndOnDisplayLoss();
	~EndOnDisplayLoss();
	EndOnDisplayLoss(const EndOnDisplayLoss&) = delete;
	EndOnDisplayLoss& operator=(const EndOnDisplayLoss&) = delete;
};
bool EndOnDisplayLossNow();

// With a stop signal noted: the signal's default action, then the signal
// again. Returns only when none was noted.
void DieByNotedSignal();

// What is said before a stop signal ends the process, from whichever thread
// ends it (--fps's closing line); it must not wait on a lock the run may hold.
void SetLastWords(void (*words)());

// With a stop signal noted: removes the temporaries, then dies by the
// signal, from whatever thread calls it. For where the ordinary path cannot
// go on (the display's library would end the process itself).
void EndByNotedSignalNow();

// The socket of an X connection, cut when a stop is not obeyed in time;
// forgotten before the connection is closed.
void WatchConnection(int fd);
void ForgetConnection(int fd);

// A file or a folder (with the files in it) that this process made and that
// must not outlive it: removed before the process ends from the signal's
// thread. Forgotten once it is renamed into place or removed.
void NoteTemporary(const std::string& path);
void ForgetTemporary(const std::string& path);

// While one lives, the bound waits for it (up to ten seconds more): a commit
// that renames many files into place is not cut in the middle.
class StopHold {
public:
	StopHold();
	~StopHold();
	StopHold(const StopHold&) = delete;
	StopHold& operator=(const StopHold&) = delete;
};

}  // namespace saverhost

#endif
