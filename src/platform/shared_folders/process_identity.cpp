#include "platform/shared_folders/process_identity.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/shared_folders/name_opener.h"

namespace platform {

namespace {

std::string FileText(const std::string& file) { return ReadWholeFile(file); }

// The fields of a /proc/PID/stat line after the command name, which may hold blanks and parentheses
// (so the fields are counted from its closing parenthesis); empty when the line is not there.
std::istringstream FieldsAfterName(const std::string& stat) {
  const std::size_t name_end = stat.rfind(')');
  return std::istringstream(name_end == std::string::npos ? std::string() : stat.substr(name_end + 1));
}

// The start time from /proc/PID/stat; 0 when there is no such process. It is the 22nd field of the
// line, the 20th after the command name.
unsigned long long StartTimeOf(long pid) {
  std::istringstream fields = FieldsAfterName(FileText("/proc/" + std::to_string(pid) + "/stat"));
  std::string field;
  for (int i = 0; i < 19 && fields >> field; ++i) {
  }
  unsigned long long start = 0;
  return fields >> start ? start : 0;
}

constexpr std::string_view kKeeperPrefix = "hold:";
constexpr std::size_t kShortNameLimit = 15;

// The kernel's short name of the process (/proc/PID/comm: a program's file name, cut); empty when gone.
std::string ShortNameOf(long pid) {
  std::string name = FileText("/proc/" + std::to_string(pid) + "/comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// The parent's id from a /proc/PID/stat line, the 2nd field after the command name; 0 when unknown.
long ParentIdOf(const std::string& stat) {
  std::istringstream fields = FieldsAfterName(stat);
  std::string state;
  long parent = 0;
  return fields >> state >> parent ? parent : 0;
}

// A child of the process (the first found in /proc); 0 when it has none.
long ChildOf(long pid) {
  std::error_code error;
  for (std::filesystem::directory_iterator entries("/proc", error);
       !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (ParentIdOf(FileText("/proc/" + name + "/stat")) == pid) return std::stol(name);
  }
  return 0;
}

}  // namespace

ProcessIdentity ThisProcess() {
  const long pid = ::getpid();
  return {pid, StartTimeOf(pid)};
}

bool IsRunning(const ProcessIdentity& process) {
  return process.pid > 0 && process.start != 0 && StartTimeOf(process.pid) == process.start;
}

bool MayRunSince(long pid, std::time_t changed) {
  if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) return false;
  const unsigned long long start = StartTimeOf(pid);
  std::istringstream stat(FileText("/proc/stat"));
  long long boot = 0;
  for (std::string word; boot == 0 && stat >> word;)
    if (word == "btime") stat >> boot;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (start == 0 || boot <= 0 || ticks <= 0) return true;
  // The boot time is given in whole seconds: a second's leeway.
  return boot + static_cast<long long>(start / static_cast<unsigned long long>(ticks)) <= changed + 1;
}

std::string CommandLineOf(long pid) {
  std::string line = FileText("/proc/" + std::to_string(pid) + "/cmdline");
  while (!line.empty() && line.back() == '\0') line.pop_back();
  if (line.empty()) return {};
  const std::size_t first_end = line.find('\0');
  std::string program = line.substr(0, first_end);
  program = program.substr(program.find_last_of('/') + 1);
  std::string rest = first_end == std::string::npos ? "" : line.substr(first_end + 1);
  for (char& c : rest)
    if (c == '\0') c = ' ';
  return rest.empty() ? program : program + " " + rest;
}

std::string KeeperName(std::string_view role) {
  return (std::string(kKeeperPrefix) + std::string(role)).substr(0, kShortNameLimit);
}

std::string ProcessText(long pid) {
  const std::string command = CommandLineOf(pid);
  const std::string text = "process " + std::to_string(pid) + (command.empty() ? "" : " (" + command + ")");
  const std::string name = ShortNameOf(pid);
  if (!name.starts_with(kKeeperPrefix)) return text;
  // Between its start and its end the keeper has one child: the program it keeps the lock for.
  const long program = ChildOf(pid);
  if (program <= 0) return text;
  // Named by the file name the keeper started it by (its argv[0]): the kernel's short name of a program
  // started from its open file is not that name on every kernel, and a script's is its interpreter's.
  const std::string command_line = CommandLineOf(program);
  const std::string started = command_line.substr(0, command_line.find(' '));
  return "the " + name.substr(kKeeperPrefix.size()) + " " + (started.empty() ? ShortNameOf(program) : started) +
         " (process " + std::to_string(program) + "), started by " + text;
}

}  // namespace platform
