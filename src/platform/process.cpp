#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/file_lock.h"
#include "platform/shared_folders/paths.h"
#include "platform/shared_folders/process_identity.h"
#include "platform/shared_folders/stop_cleanup.h"
#include "platform/shared_folders/system_reason.h"

extern char** environ;

namespace platform {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A descriptor closed when the scope ends.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

bool MakePipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return true;
}

// The environment of this process with `extra` set on top ("NAME=value" texts, owned by the result).
std::vector<std::string> ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text = *entry;
    bool replaced = false;
    for (const auto& [name, value] : extra)
      if (text.size() > name.size() && text.substr(0, name.size()) == name && text[name.size()] == '=')
        replaced = true;
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> PointerList(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Writes to a pipe whose reader may have gone, without the SIGPIPE that would end this process:
// the signal is blocked for the write and a pending one is taken back.
ssize_t WriteNoSignal(int fd, const char* data, std::size_t size) {
  sigset_t pipe_set, old_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
  ssize_t written = write(fd, data, size);
  int saved = errno;
  if (written < 0 && saved == EPIPE) {
    timespec zero{0, 0};
    while (sigtimedwait(&pipe_set, nullptr, &zero) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
  errno = saved;
  return written;
}

// A pipe (both ends closed on exec) whose ends are not the standard descriptors, which a child
// started from it sets anew.
bool MakePipeAboveStandard(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  for (int end = 0; end < 2; ++end) {
    if (fds[end] > STDERR_FILENO) continue;
    const int moved = ::fcntl(fds[end], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    ::close(fds[end]);
    fds[end] = moved;
    if (moved < 0) {
      ::close(fds[1 - end]);
      errno = error;
      return false;
    }
  }
  return true;
}

// In a child between fork and exec (async-signal-safe only): every descriptor above the standard ones
// closed but the four given (-1: none).
void CloseAllBut(int a, int b, int c, int d = -1) {
  int keep[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (keep[j] < keep[i]) std::swap(keep[i], keep[j]);
  unsigned from = STDERR_FILENO + 1;
  for (const int kept : keep) {
    if (kept < static_cast<int>(from)) continue;
    if (static_cast<unsigned>(kept) > from)
      ::syscall(SYS_close_range, from, static_cast<unsigned>(kept - 1), 0u);
    from = static_cast<unsigned>(kept) + 1;
  }
  ::syscall(SYS_close_range, from, ~0u, 0u);
}

// In a child (async-signal-safe only): every signal at its default and none blocked.
void DefaultSignals() {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) ::sigaction(signal_number, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In a child (async-signal-safe only): executes the judged program file and returns only when it cannot
// be, errno saying why: by its name where OpenProgramFile found nobody else may change what the name
// leads to, else from its file (its descriptor; none when error says why). A script (#!) is read by its
// interpreter as /dev/fd/N, which a descriptor closed on exec cannot be (the kernel says ENOENT): the
// descriptor is then passed on to the program.
void ExecuteProgramFile(const ProgramFile& file, char* const argv[], char* const envp[]) {
  const int program = file.refusal.empty() ? file.descriptor.get() : -1;
  if (program < 0) {
    errno = !file.refusal.empty() ? EPERM : file.error != 0 ? file.error : ENOENT;
    return;
  }
  if (!file.start_name.empty()) {
    ::execve(file.start_name.c_str(), argv, envp);
    return;
  }
  ::syscall(SYS_execveat, program, "", argv, envp, AT_EMPTY_PATH);
  if (errno != ENOENT) return;
  if (::fcntl(program, F_SETFD, 0) != 0) return;
  ::syscall(SYS_execveat, program, "", argv, envp, AT_EMPTY_PATH);
}

// In a child: the errno of the step that failed, told to the parent, and the end.
[[noreturn]] void ReportAndExit(int report) {
  const int failure = errno != 0 ? errno : EIO;
  (void)!::write(report, &failure, sizeof failure);
  ::_exit(127);
}

// Reads the child's report: 0 with nothing read (end of file), else the bytes read.
ssize_t ReadReport(int report, int& value) {
  ssize_t got;
  while ((got = ::read(report, &value, sizeof value)) < 0 && errno == EINTR) {
  }
  return got;
}

void Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Starts the program as a child that dies with this process: the kernel sends it SIGKILL when the
// thread that started it ends (PR_SET_PDEATHSIG), so an archiver never outlives a killed command and
// goes on writing. Its standard input is `input`, its output and error `output`; it inherits no other
// descriptor, no blocked signal and SIGPIPE at its default. The child's id, or -1 with error set.
pid_t SpawnTiedChild(const ProgramFile& file, std::vector<char*>& argv, std::vector<char*>& envp, int input,
                     int output, std::string& error) {
  const std::string& program = file.path;
  Fd report_read, report_write;  // the child's errno when it cannot execute the program
  if (input < 0 || !MakePipe(report_read, report_write)) {
    error = std::string("cannot make a pipe: ") + SystemReasonText(errno);
    return -1;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = "cannot start " + program + ": " + SystemReasonText(errno);
    return -1;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to the exec.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
    const int report = report_write.get();
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 || ::dup2(output, STDERR_FILENO) < 0)
      ::_exit(127);
    // Descriptors opened elsewhere without close-on-exec (by a library, another thread) stay here; the
    // report pipe closes itself on a successful exec, the program's file is what is executed.
    CloseAllBut(report, file.descriptor.get(), -1);
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ExecuteProgramFile(file, argv.data(), envp.data());
    const int failure = errno;
    (void)!::write(report, &failure, sizeof failure);
    ::_exit(127);
  }
  report_write.reset();
  int failure = 0;
  ssize_t got;
  while ((got = ::read(report_read.get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof failure)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    error = "cannot start " + program + ": " + SystemReasonText(failure);
    return -1;
  }
  return pid;
}

// "0775": the permission bits of a mode, for a message.
std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Why what the absolute path `path` leads to could be changed by a user other than those whose links
// are followed, naming the first folder on its way that lets one: another user's folder, or one whose
// group or everyone may write it (unless sticky: then only an entry's owner, one of them, may rename
// it), or a link or what cannot be looked at. Empty where nothing on the way does. Walked folder by
// folder from the root, each opened in the one before, never a link.
std::string WayOpenToOthers(const std::filesystem::path& path) {
  if (!path.is_absolute() || !path.has_filename()) return PathText(path) + " is no absolute path";
  Descriptor folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::filesystem::path walked = "/";
  for (auto part = std::next(path.begin());; ++part) {
    struct stat status {};
    if (!folder || ::fstat(folder.get(), &status) != 0)
      return "the folder " + PathText(walked) + " on its way cannot be looked at as a folder";
    if (!FollowsLinkOf(status.st_uid))
      return "the folder " + PathText(walked) + " on its way is user " + UserName(status.st_uid) + "'s";
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) && !(status.st_mode & S_ISVTX))
      return "the folder " + PathText(walked) + " on its way (mode " + ModeText(status.st_mode) +
             ") lets " + ((status.st_mode & S_IWOTH) ? "every user" : "its group " + GroupName(status.st_gid)) +
             " rename what it holds";
    if (std::next(part) == path.end()) return {};  // `part` is the program's own name
    if (*part == "." || *part == "..") return PathText(path) + " is no plain path";
    walked /= *part;
    folder = Descriptor(::openat(folder.get(), part->c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
  }
}

// What lets a user other than those whose links are followed change the program file of status
// `status`: write for its group or everyone, or a second name (a link another user may have made to a
// file they may write, or may write through). Empty for a file nobody else may change.
std::string OpenToOthers(const struct stat& status) {
  std::string open;
  if (status.st_mode & (S_IWGRP | S_IWOTH)) {
    const bool group = status.st_mode & S_IWGRP, others = status.st_mode & S_IWOTH;
    open = "its mode " + ModeText(status.st_mode) + " lets " + (group ? "its group " + GroupName(status.st_gid) : "") +
           (group && others ? " and " : "") + (others ? "every user" : "") + " write it";
  }
  if (status.st_nlink != 1)
    open += (open.empty() ? "" : "; ") + std::string("it has ") + std::to_string(status.st_nlink) +
            " links, and another name of it may be another user's, made to a file they may write";
  return open;
}

// The refusal of the program file `shown` that others may change, with the way on.
std::string ChangeableProgramText(const std::filesystem::path& shown, const struct stat& status,
                                  const std::string& open) {
  const std::string path = PathText(shown);
  std::string way_on;
  if (status.st_mode & (S_IWGRP | S_IWOTH)) way_on = "take that write away (chmod go-w " + path + ")";
  if (status.st_nlink != 1)
    way_on += (way_on.empty() ? "" : ", and ") + std::string("put a fresh copy of the program at its name, from its "
                                                             "installation (one name, its own)");
  return path + " is a program others may change: " + open +
         ": a program is started only from a file with one link that neither its group nor others may "
         "write; its owner " + UserName(status.st_uid) + " or the program folder's administrator may " + way_on;
}

// Whether the file open at `file` is a script (#!), which its interpreter opens by a name: from the
// descriptor, /dev/fd/N, which needs /proc. A program the kernel runs itself starts from its descriptor
// anywhere (and one this user may not read is no script it could run).
bool IsScript(int file) {
  char magic[2] = {};
  return ::pread(file, magic, sizeof magic, 0) == static_cast<ssize_t>(sizeof magic) && magic[0] == '#' &&
         magic[1] == '!';
}

}  // namespace

std::optional<std::string> FindProgram(std::string_view name, std::string_view preferred_folder) {
  if (name.empty()) return std::nullopt;
  std::string text(name);
  if (text.find('/') != std::string::npos)
    return IsExecutableFile(text) ? std::optional<std::string>(text) : std::nullopt;
  if (!preferred_folder.empty()) {
    std::string candidate = std::string(preferred_folder) + "/" + text;
    if (IsExecutableFile(candidate)) return candidate;
  }
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!folders.empty()) {
    std::size_t colon = folders.find(':');
    std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    if (folder.empty()) continue;  // the current folder is never searched
    std::string candidate = std::string(folder) + "/" + text;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

ProgramFile OpenProgramFile(const std::filesystem::path& path) {
  ProgramFile program;
  program.path = PathText(path);
  // Opened for reading where this user may, so that its first bytes tell what the kernel does with it.
  OpenedName opened = OpenName(path, O_RDONLY, 0, Expect::kFile);
  if (!opened && opened.refusal.empty() && opened.error == EACCES) opened = OpenName(path, O_PATH, 0, Expect::kFile);
  struct stat status {};
  if (!opened.refusal.empty()) {
    program.refusal = opened.refusal;
    program.error = EPERM;
    return program;
  }
  if (!opened) {
    program.error = opened.error;
    return program;
  }
  if (::fstat(opened.descriptor.get(), &status) != 0) {
    program.error = errno;
    return program;
  }
  program.error = EPERM;
  if (!FollowsLinkOf(status.st_uid)) {
    program.refusal = PathText(opened.shown) + " is " + KindOfEntry(status.st_mode) + " of user " +
                      UserName(status.st_uid) +
                      ": a program is started only from a file of this user's, root's or the program folder's "
                      "owner's" +
                      WhoMayRemove(opened.shown, status.st_uid);
    return program;
  }
  if (const std::string open = OpenToOthers(status); !open.empty()) {
    program.refusal = ChangeableProgramText(opened.shown, status, open);
    return program;
  }
  std::error_code no_folder;
  const std::filesystem::path walked = std::filesystem::absolute(opened.shown, no_folder).lexically_normal();
  const std::string way = WayOpenToOthers(walked);
  if (way.empty()) {
    program.start_name = walked.string();
  } else if (::access("/dev/fd/", F_OK) != 0 && IsScript(opened.descriptor.get())) {
    program.refusal = PathText(opened.shown) +
                      " cannot be started here: its interpreter reads it from the file judged (as /dev/fd/N), "
                      "which needs /proc, and /proc is not mounted; nor is it started by its name, as " +
                      way + ", so another user could put a program of theirs at that name meanwhile: mount "
                      "/proc, or keep the program where only this user, root or the program folder's owner "
                      "may change any folder on its way";
    return program;
  }
  program.error = 0;
  program.descriptor = std::move(opened.descriptor);
  return program;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const RunOptions& options) {
  RunResult result;
  // Judged as every program the system starts is, and started from the file so judged.
  const ProgramFile file = OpenProgramFile(program);
  if (!file.refusal.empty()) {
    result.error = file.refusal;
    return result;
  }
  Fd out_read, out_write, in_read, in_write;
  if (!MakePipe(out_read, out_write) || (options.input && !MakePipe(in_read, in_write))) {
    result.error = std::string("cannot make a pipe: ") + SystemReasonText(errno);
    return result;
  }

  std::vector<std::string> argv_texts;
  argv_texts.push_back(program);
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = PointerList(argv_texts);
  std::vector<std::string> env_texts = ChildEnvironment(options.environment);
  std::vector<char*> envp = PointerList(env_texts);

  Fd null_input;
  if (!options.input) null_input.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int input = options.input ? in_read.get() : null_input.get();
  // Stopped by a signal, this process kills the program before its cleanups remove what it writes to,
  // and waits until it has ended (without reaping it: this thread's wait below does): a write the
  // program had under way when killed could otherwise land after a cleanup emptied its folder. The
  // stop is held off from the start to the registration, so none finds the program running unknown.
  std::optional<StopCleanup> kill_on_stop;
  pid_t pid = -1;
  {
    const StopsHeld held;
    pid = SpawnTiedChild(file, argv, envp, input, out_write.get(), result.error);
    if (pid > 0) {
      kill_on_stop.emplace([pid] {
        ::kill(pid, SIGKILL);
        siginfo_t ended{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
      });
    }
  }
  if (pid <= 0) return result;
  result.started = true;
  out_write.reset();
  in_read.reset();

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + options.time_limit;
  std::string_view pending = options.input ? std::string_view(*options.input) : std::string_view();
  if (options.input && pending.empty()) in_write.reset();
  if (in_write.get() >= 0) fcntl(in_write.get(), F_SETFL, O_NONBLOCK);

  bool kill_child = false;
  char buffer[65536];
  while (out_read.get() >= 0) {
    pollfd fds[2] = {{out_read.get(), POLLIN, 0}, {in_write.get(), POLLOUT, 0}};
    int wait_ms = -1;
    if (options.time_limit.count() > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        result.timed_out = kill_child = true;
        break;
      }
      wait_ms = static_cast<int>(std::min<long long>(left.count(), 1000 * 60 * 60));
    }
    if (options.keep_running) {
      if (!options.keep_running()) {
        result.stopped = kill_child = true;
        break;
      }
      const int interval = static_cast<int>(options.watch_interval.count());
      wait_ms = wait_ms < 0 ? interval : std::min(wait_ms, interval);
    }
    int ready = poll(fds, in_write.get() >= 0 ? 2 : 1, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      kill_child = true;
      break;
    }
    if (in_write.get() >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t written = WriteNoSignal(in_write.get(), pending.data(), pending.size());
      if (written > 0) pending.remove_prefix(static_cast<std::size_t>(written));
      if (pending.empty() || (written < 0 && errno != EAGAIN && errno != EINTR)) in_write.reset();
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t got = read(out_read.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        out_read.reset();  // every writer has ended
        break;
      }
      result.output.append(buffer, static_cast<std::size_t>(got));
      if (options.output_limit > 0 && result.output.size() > options.output_limit) {
        result.output.resize(options.output_limit);
        result.output_overrun = kill_child = true;
        break;
      }
    }
  }
  in_write.reset();
  out_read.reset();
  // What the program left at its end is watched too: it may have passed the limit since the last look.
  if (!kill_child && options.keep_running && !options.keep_running()) result.stopped = kill_child = true;
  if (kill_child) kill(pid, SIGKILL);
  // Not killed by id once it may be reaped (the id is then free for another process); a stop from
  // here on ends this process, and the child with it.
  kill_on_stop.reset();

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

bool StartDetached(const ProgramFile& program, const std::vector<std::string>& arguments, std::string* error) {
  if (!program.refusal.empty()) {
    if (error) *error = program.refusal;
    return false;
  }
  std::vector<std::string> argv_texts{program.path};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = PointerList(argv_texts);
  std::vector<std::string> env_texts = ChildEnvironment({});
  std::vector<char*> envp = PointerList(env_texts);
  const int file = program.descriptor.get();
  int report[2] = {-1, -1};  // the child's errno when it cannot execute the program
  if (!MakePipeAboveStandard(report)) {
    if (error) *error = std::string("cannot make a pipe: ") + SystemReasonText(errno);
    return false;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to the exec.
    DefaultSignals();
    ::setsid();
    CloseAllBut(report[1], file, -1);
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
        ::dup2(null, STDERR_FILENO) < 0)
      ReportAndExit(report[1]);
    if (null > STDERR_FILENO) ::close(null);
    ExecuteProgramFile(program, argv.data(), envp.data());
    ReportAndExit(report[1]);
  }
  const int fork_error = errno;
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    if (error) *error = "cannot start " + program.path + ": " + SystemReasonText(fork_error);
    return false;
  }
  int failure = 0;
  const ssize_t got = ReadReport(report[0], failure);
  ::close(report[0]);
  if (got != 0) {
    Reap(pid);
    if (error) *error = "cannot start " + program.path + ": " + SystemReasonText(got > 0 ? failure : EIO);
    return false;
  }
  // Nobody waits for the program; a thread of its own reaps it so that it leaves no zombie behind.
  std::thread([pid] { Reap(pid); }).detach();
  return true;
}

HeldStart::HeldStart(const ProgramFile& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& locked, std::string_view role)
    : program_(program.path) {
  std::vector<std::string> argv_texts{program.path};
  argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = PointerList(argv_texts);
  std::vector<std::string> env_texts = ChildEnvironment({});
  std::vector<char*> envp = PointerList(env_texts);
  const std::string locked_text = locked.string();
  const std::string keeper_name = KeeperName(role);
  // A refused program is never started: the keeper fails its start as for a missing one.
  const int file = program.refusal.empty() ? program.descriptor.get() : -1;
  int report[2] = {-1, -1};
  int go[2] = {-1, -1};
  if (!MakePipeAboveStandard(report)) throw LockUnavailableError(locked, SystemReasonText(errno), errno);
  if (!MakePipeAboveStandard(go)) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    throw LockUnavailableError(locked, SystemReasonText(error), error);
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The keeper. Only async-signal-safe calls from here on: it never returns into the caller's code.
    // It starts with every signal at its default and none blocked, in a session of its own, so that it
    // and the program outlive the command.
    DefaultSignals();
    ::setsid();
    ::prctl(PR_SET_NAME, keeper_name.c_str());
    // The lock's descriptor closes on exec: the program never has it.
    int lock = ::open(locked_text.c_str(), O_RDONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (lock >= 0 && lock <= STDERR_FILENO) lock = ::fcntl(lock, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) ReportAndExit(report[1]);
    // The parent's other descriptors (and the locks they hold) are not the keeper's; its standard
    // streams, which the program inherits, hold nothing of the command open once it has ended.
    CloseAllBut(report[1], go[0], lock, file);
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0 ||
        ::dup2(null, STDERR_FILENO) < 0)
      ReportAndExit(report[1]);
    if (null > STDERR_FILENO) ::close(null);
    const int held = 0;
    if (::write(report[1], &held, sizeof held) != static_cast<ssize_t>(sizeof held)) ::_exit(127);
    char byte = 0;
    ssize_t got;
    while ((got = ::read(go[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    if (got != 1) ::_exit(0);  // never let run
    ::close(go[0]);
    // A fork without the library's fork handlers, which this child of a threaded process may not run.
    const pid_t started = static_cast<pid_t>(::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
    if (started == 0) {
      ExecuteProgramFile(program, argv.data(), envp.data());
      ReportAndExit(report[1]);
    }
    if (started < 0) ReportAndExit(report[1]);
    // The program's own copy of the report closes when it runs: the caller then reads its end.
    ::close(report[1]);
    int status = 0;
    while (::waitpid(started, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(0);  // the lock goes with the keeper
  }
  const int fork_error = errno;
  ::close(report[1]);
  ::close(go[0]);
  report_ = report[0];
  go_ = go[1];
  if (pid < 0) {
    ::close(report_);
    ::close(go_);
    report_ = go_ = -1;
    throw LockUnavailableError(locked, SystemReasonText(fork_error), fork_error);
  }
  pid_ = pid;
  int state = -1;
  if (ReadReport(report_, state) != static_cast<ssize_t>(sizeof state) || state != 0) {
    const int error = state > 0 ? state : EIO;
    ::close(go_);
    go_ = -1;
    Reap(pid_);
    pid_ = -1;
    ::close(report_);
    report_ = -1;
    throw LockUnavailableError(locked, SystemReasonText(error), error);
  }
}

HeldStart::~HeldStart() {
  if (go_ >= 0) ::close(go_);
  if (pid_ > 0 && !ran_) Reap(pid_);  // told nothing, it ends at once
  if (report_ >= 0) ::close(report_);
}

bool HeldStart::Run(std::string* error) {
  if (ran_ || pid_ <= 0) {
    if (error) *error = "cannot start " + program_;
    return false;
  }
  ran_ = true;
  const char go = 'G';
  const bool told = WriteNoSignal(go_, &go, 1) == 1;
  ::close(go_);
  go_ = -1;
  int failure = 0;
  const ssize_t got = told ? ReadReport(report_, failure) : -1;
  ::close(report_);
  report_ = -1;
  if (got != 0) {
    Reap(pid_);
    if (error) *error = "cannot start " + program_ + ": " + SystemReasonText(got > 0 ? failure : EPIPE);
    return false;
  }
  // Nobody waits for the keeper, which waits for the program; a thread of its own reaps it so that it
  // leaves no zombie behind while this process runs.
  std::thread([pid = pid_] { Reap(pid); }).detach();
  return true;
}

}  // namespace platform
