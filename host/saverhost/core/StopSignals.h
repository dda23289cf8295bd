// SPDX-License-Identifier: MIT
#ifndef SAVERHOST_STOP_SIGNALS_H
#define SAVERHOST_STOP_SIGNALS_H

namespace saverhost {

// SIGTERM, SIGINT, SIGHUP and SIGQUIT end saverhost in every mode. From the
// first line of main on they are held back and only noted when something
// looks (the frame loop, the panel's window, a staged file): whatever runs ends
// through its ordinary path (the saver stopped and unloaded, temporary files
// removed, nothing committed), and main then dies by the signal, so that the
// parent sees how it ended. A signal that was ignored when saverhost started
// (nohup, a background job) stays ignored.
void InstallStopSignals();

// The first stop signal noted, 0 for none. Safe from any thread.
int StopSignal();

// The connection to the display broke (the X server went away); noted where
// the library reports it, acted on by the frame loop like a signal.
void NoteDisplayLost();
bool DisplayLost();

// Whether whatever runs is to end now: a stop signal or a lost display.
bool StopRequested();

// With a stop signal noted: the signal's default action, then the signal
// again. Returns only when none was noted.
void DieByNotedSignal();

}  // namespace saverhost

#endif
