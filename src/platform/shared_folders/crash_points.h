// Fault injection for the crash tests. A durable step (a database commit, an INI file replaced) calls
// CrashPoint() just before it takes effect. With the setting KDXML_CRASH_AFTER=N the process kills
// itself with SIGKILL at the N-th such step, as a machine or a user would stop it there; with
// KDXML_CRASH_COUNT_FILE=path it writes the number of steps it passed to that file as it exits, so a
// test can learn how many points a command has. Without either setting nothing happens.
//
// With KDXML_KILL_AFTER_US=N, StartCrashTimer has the process kill itself with SIGKILL N microseconds
// after it was called, wherever it then stands (a child it started included, when KDXML_KILL_GROUP=1
// and the process leads its own process group: the whole group is killed, as a machine stop does).
// With KDXML_KILL_SIGNAL=INT the signal of both is SIGINT instead, as Ctrl-C on a terminal sends it: the
// process ends through the stop's cleanup (stop_cleanup.h), the thread at the crash point going no
// further. With KDXML_KILL_SIGNAL=STOP it is SIGSTOP: the process is held there, mid-way through its
// work, until it is continued (SIGCONT), so that a test can run a second command against it.
#pragma once

namespace platform {

void CrashPoint();
void StartCrashTimer();

// A point between two steps where a test holds the process (SIGSTOP, until SIGCONT) to change what the
// second step meets: with the setting KDXML_HOLD_AT=NAME, the first time the point NAME is passed.
// Read at each pass (a child forked by a test may set it). Counted by no crash point.
void HoldPoint(const char* name);

}  // namespace platform
