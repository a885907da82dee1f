// The leak check of a build with AddressSanitizer runs as the program ends and reads the process's
// threads from /proc; where /proc is not mounted (a container, a chroot) it cannot run, and would end
// a command that did its work with a failure of its own. It is left out there. (No other build calls
// this.)
#include <unistd.h>

extern "C" int __lsan_is_turned_off() { return ::access("/proc/self/task", F_OK) != 0 ? 1 : 0; }
