#include "platform/process_identity.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace platform {

namespace {

std::string FileText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The start time from /proc/PID/stat; 0 when there is no such process. The fields after the command
// name (which may hold blanks and parentheses) are counted from its closing parenthesis: the start
// time is the 22nd field of the line, the 20th after it.
unsigned long long StartTimeOf(long pid) {
  const std::string stat = FileText("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return 0;
  std::istringstream fields(stat.substr(name_end + 1));
  std::string field;
  for (int i = 0; i < 19 && fields >> field; ++i) {
  }
  unsigned long long start = 0;
  return fields >> start ? start : 0;
}

}  // namespace

ProcessIdentity ThisProcess() {
  const long pid = ::getpid();
  return {pid, StartTimeOf(pid)};
}

bool IsRunning(const ProcessIdentity& process) {
  return process.pid > 0 && process.start != 0 && StartTimeOf(process.pid) == process.start;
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

std::string ProcessText(long pid) {
  const std::string command = CommandLineOf(pid);
  return "process " + std::to_string(pid) + (command.empty() ? "" : " (" + command + ")");
}

}  // namespace platform
