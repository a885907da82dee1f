// Starting other programs. A program is always started with its arguments as a list (never through a
// shell), so no character of an argument can change what runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/shared_folders/name_opener.h"

namespace platform {

// The file of a program of the program folder, opened to be started (OpenProgramFile). Another user who
// may write a shared folder could put a program of theirs, or a link to one, at the name of the one
// the system starts, which would then run as the user of the command. So the name is reached by the
// opener's walk (a link of another user on the way, or at the name, is refused), and what stands there
// is started only where no user but this user, root or the program folder's owner (platform::
// FollowsLinkOf) may change it: a regular file of one of them, with one link (another name of it could
// be one another user may write through), whose mode gives its group and others no write. The program
// started is then the file so judged: by its name where nobody else may change what the name leads to,
// else from the file held open, never by its name again, so nothing put at the name afterwards runs.
struct ProgramFile {
  Descriptor descriptor;  // -1 when there is no file to start, or it is refused
  std::string path;       // the path as given: the program's argv[0] and its name in messages
  int error = 0;          // with no descriptor: why (ENOENT: nothing at the name); EPERM for a refusal
  // Why the file is not started, naming it and what lets others change it, and the way on: "PATH is a
  // file of user b: a program is started only from a file of this user's, root's or the program folder's
  // owner's; it stands for …: only its owner b or the administrator may change it: ask them to", "PATH
  // is a program others may change: its mode 0775 lets its group write it; …", a link of another user,
  // a FIFO or a folder at the name (OpenName's refusals), or a script that can be started neither by
  // its name nor from its file here (see start_name). Empty when not refused.
  std::string refusal;
  // The path the program is started by, as walked (links followed), so that a script gets it as its $0
  // and finds what lies beside it: set only where no user but the ones above may change what it leads to
  // (no link on it, every folder on the way one of theirs and letting no one else rename its entries).
  // Empty elsewhere: the program starts from its file, a script read by its interpreter as /dev/fd/N,
  // which needs /proc; where /proc is not mounted, a script is refused instead, as it could not start
  // (a program the kernel runs itself starts from its file anywhere).
  std::string start_name;
  explicit operator bool() const { return static_cast<bool>(descriptor); }
};

// Opens and judges the program file `path` (see ProgramFile). Never throws.
ProgramFile OpenProgramFile(const std::filesystem::path& path);

// The file of an executable program: `name` itself when it holds a slash; else `name` in the folder
// `preferred_folder` (when given and the file there is executable), else the first executable file of
// that name on PATH. nullopt when there is none.
std::optional<std::string> FindProgram(std::string_view name, std::string_view preferred_folder = {});

struct RunOptions {
  // Written to the program's standard input, which is then closed. Without it the input is /dev/null:
  // a program that asks a question reads end of file at once instead of waiting for an answer.
  std::optional<std::string> input;
  // The run is ended (SIGKILL) when it lasts longer; zero: no limit.
  std::chrono::milliseconds time_limit{0};
  // The run is ended when its output grows beyond this many bytes; zero: no limit.
  std::size_t output_limit = 0;
  // Variables set for the program on top of this process's environment.
  std::vector<std::pair<std::string, std::string>> environment;
  // Asked every watch_interval while the program runs (and once more when it ends): false ends the run
  // (SIGKILL), e.g. as soon as what the program writes passes a limit. Empty: not asked.
  std::function<bool()> keep_running;
  std::chrono::milliseconds watch_interval{50};
};

struct RunResult {
  bool started = false;       // false: the program could not be started (error says why)
  bool timed_out = false;     // ended for lasting longer than the time limit
  bool output_overrun = false;  // ended for writing more than the output limit
  bool stopped = false;       // ended because keep_running said so
  int exit_code = -1;         // the exit status when it exited normally, else -1
  int signal = 0;             // the signal that ended it, else 0
  std::string output;         // standard output and standard error together, in the order written
  std::string error;          // why it could not be started

  // Started, ran to its end within the limits and exited with status 0.
  bool succeeded() const { return started && !timed_out && !output_overrun && !stopped && exit_code == 0; }
};

// Runs `program` (a path, see FindProgram) with `arguments` (argv[1..]) and waits for it, reading its
// output to the end. The program inherits no descriptor of this process but the three standard ones
// made for it. Never throws for a failure of the program; a child that outlives a limit is killed and
// reaped before the call returns.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const RunOptions& options = {});

// Starts the program of `program` (opened by OpenProgramFile: a refused one is never started) with
// `arguments` and does not wait for it: it runs in a session of its own with its standard streams on
// /dev/null and no other descriptor of this process, and is reaped when it ends. True when it was
// started (the file could be executed); false with the reason in `error` otherwise. Never throws.
bool StartDetached(const ProgramFile& program, const std::vector<std::string>& arguments,
                   std::string* error = nullptr);

// A program made ready to start without waiting for it (run as StartDetached runs one) with an
// exclusive lock (a flock) on a file held exactly as long as the program runs. The program is the file
// judged by OpenProgramFile, started as ProgramFile says (whatever another user puts at its name by then
// never runs); a refused one, or none, is never started (Run() fails, saying why). A process of this
// system's own, its keeper, takes the lock at once, in its own name, starts the program when Run() is
// called, waits for the program's end and then lets go: the program and whatever it starts never get
// the lock's descriptor, so a program the converter leaves running holds nothing. The keeper bears the
// name KeeperName(role), by which a refusal of the lock names the program it runs (ProcessText: "the
// converter PXmlC.exe (process N), started by process K (…)"). Made for a file that no other process
// knows yet (written beside its target, before it is renamed into place), whose lock is then free: a
// file another process holds, or a link, refuses it. Run() lets the program run; destroyed without
// Run(), the keeper ends without running it, and the lock goes with it. Throws LockUnavailableError
// (file_lock.h) when the keeper cannot be made or the lock cannot be taken.
class HeldStart {
 public:
  HeldStart(const ProgramFile& program, const std::vector<std::string>& arguments,
            const std::filesystem::path& locked, std::string_view role);
  ~HeldStart();
  HeldStart(const HeldStart&) = delete;
  HeldStart& operator=(const HeldStart&) = delete;

  // Lets the program run. True when it was executed; false with the reason in `error` when it could not
  // be (its process then ends, and the lock with it). Called once.
  bool Run(std::string* error = nullptr);

 private:
  std::string program_;
  pid_t pid_ = -1;   // the keeper
  int go_ = -1;      // written to let the program run; closed without a byte, the keeper ends
  int report_ = -1;  // the errno of a step that failed; end of file once the program runs
  bool ran_ = false;
};

}  // namespace platform
