// The README's examples run as written, in order, on a fresh demo installation: each ends with the exit
// status the README gives it (0 unless its comment says "exit N"), and together they use every command
// of the README's synopsis.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct Example {
  std::string line;
  std::vector<std::string> arguments;  // after "kdxml"
  int status = 0;
  bool shell = false;  // a `sed` line that prepares a file: run by the shell as written
};

std::string ReadmeSection(const std::string& heading) {
  std::ifstream in(fs::path(KDXML_SOURCE_DIR) / "README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  const std::size_t start = readme.find("\n## " + heading + "\n");
  if (start == std::string::npos) return {};
  const std::size_t end = readme.find("\n## ", start + 1);
  return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The indented lines of the section that start with "kdxml ", their words split at blanks, and those
// that start with "sed ".
std::vector<Example> Examples() {
  std::vector<Example> examples;
  std::istringstream lines(ReadmeSection("Examples"));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("    sed ")) {
      examples.push_back({line.substr(4), {}, 0, true});
      continue;
    }
    if (!line.starts_with("    kdxml ")) continue;
    Example example;
    example.line = line.substr(4);
    std::string command = example.line;
    if (const std::size_t comment = command.find("  #"); comment != std::string::npos) {
      const std::string text = command.substr(comment);
      const std::size_t exit = text.find("# exit ");
      if (exit != std::string::npos && exit + 7 < text.size()) example.status = text[exit + 7] - '0';
      command.erase(comment);
    }
    std::istringstream words(command.substr(6));
    for (std::string word; words >> word;) example.arguments.push_back(word);
    examples.push_back(std::move(example));
  }
  return examples;
}

// The command of a command line: its first word that is neither an option nor the value of --root.
std::string CommandOf(const std::vector<std::string>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--root") {
      ++i;
      continue;
    }
    if (!words[i].starts_with("-")) return words[i];
  }
  return {};
}

TEST(ReadmeExamplesTest, RunAsWrittenAndCoverEveryCommandOfTheSynopsis) {
  const std::vector<Example> examples = Examples();
  ASSERT_GT(examples.size(), 20u) << "the README has an Examples section of kdxml lines";

  std::set<std::string> used;
  for (const Example& example : examples) used.insert(CommandOf(example.arguments));
  std::istringstream synopsis(ReadmeSection("The kdxml host"));
  for (std::string line; std::getline(synopsis, line);) {
    if (!line.starts_with("    kdxml ")) continue;
    std::istringstream words(line.substr(10));
    std::vector<std::string> arguments;
    for (std::string word; words >> word && word != "#";) arguments.push_back(word);
    const std::string command = CommandOf(arguments);
    // The electronic-bid window reads its answers from the keyboard: the README names it apart.
    if (command != "ui") {
      EXPECT_TRUE(used.count(command)) << "no example of " << command;
    }
  }

  fixtures::ScratchFolder scratch;
  fixtures::KdxmlIo io;
  io.directory = scratch.path();
  io.output = scratch.path() / "output.txt";
  io.input = "/dev/null";
  io.environment = {{"KDXML_DRIVE_C", (scratch.path() / "c").string()}};
  for (const Example& example : examples) {
    if (example.shell) {
      const std::string command = "cd '" + scratch.path().string() + "' && " + example.line;
      ASSERT_EQ(std::system(command.c_str()), 0) << example.line;
      continue;
    }
    const int status = fixtures::RunKdxml(example.arguments, io);
    std::ifstream output(io.output);
    std::stringstream text;
    text << output.rdbuf();
    ASSERT_EQ(status, example.status) << example.line << "\n" << text.str();
  }
}

}  // namespace
