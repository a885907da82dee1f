// A re-import killed outright (SIGKILL, through the preloaded library) at a rename in a unit's folder,
// while what it made there stands under its temporary name: the next re-import completes and leaves no
// temporary name of the killed run anywhere in the project.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class KilledReimportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Run({"--root", Root().string(), "init-host"}), 0) << output_;
    ASSERT_EQ(Run({"make-sample", Sample(), "--control-price", "--units", "2", "--items", "3"}), 0) << output_;
    ASSERT_EQ(Run(Reimport()), 0) << output_;
  }

  fs::path Root() const { return scratch_.path() / "root"; }
  fs::path Project() const { return Root() / "用户文件" / "GP"; }
  std::string Sample() const { return (scratch_.path() / "c.gxtb").string(); }
  std::vector<std::string> Reimport() const {
    return {"--root", Root().string(), "import-headless", Sample(), Project().string(), "--overwrite"};
  }

  // kdxml ARGUMENTS; with `renames_under`, the preloaded library counts the renames into that folder and
  // kills the program at the one numbered `kill_at` (0: none, the renames counted into renames_).
  int Run(const std::vector<std::string>& arguments, const fs::path& renames_under = {}, long kill_at = 0) {
    fixtures::KdxmlIo io;
    io.output = scratch_.path() / "output.txt";
    const fs::path count_file = scratch_.path() / "counts.txt";
    const fs::path log_file = scratch_.path() / "fault.log";
    fs::remove(log_file);
    if (!renames_under.empty()) {
      const char* asan = std::getenv("ASAN_OPTIONS");
      io.environment = {{"LD_PRELOAD", KDXML_FAULT_SHIM},
                        {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"},
                        {"KDXML_FAULT_UNDER", renames_under.string()},
                        {"KDXML_FAULT_PROGRAM", fs::path(KDXML_HOST_PATH).filename().string()},
                        {"KDXML_FAULT_KIND", "rename"},
                        {"KDXML_FAULT_ERRNO", "KILL"},
                        {"KDXML_FAULT_AT", std::to_string(kill_at)},
                        {"KDXML_FAULT_COUNT", count_file.string()},
                        {"KDXML_FAULT_LOG", log_file.string()}};
    }
    const int status = fixtures::RunKdxml(arguments, io);
    output_ = fixtures::ReadFile(io.output);
    killed_at_ = fs::exists(log_file) ? fixtures::ReadFile(log_file) : std::string();
    if (!renames_under.empty() && kill_at == 0) {
      std::istringstream lines(fixtures::ReadFile(count_file));
      std::string kind;
      long number = 0;
      while (lines >> kind >> number)
        if (kind == "rename") renames_ = number;
    }
    return status;
  }

  // The entries of the project named as a process's temporary file: "NAME.tmp<pid>-…".
  std::vector<std::string> TemporaryNames() const {
    static const std::regex temporary(R"(\.tmp[0-9]+-)");
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Project()))
      if (std::regex_search(entry.path().filename().string(), temporary)) found.push_back(entry.path().string());
    return found;
  }

  fixtures::ScratchFolder scratch_;
  std::string output_;
  std::string killed_at_;
  long renames_ = 0;
};

TEST_F(KilledReimportTest, WhatAKilledReimportLeftUnderTemporaryNamesIsRemovedByTheNextOne) {
  fs::path unit;
  for (const fs::directory_entry& entry : fs::directory_iterator(Project()))
    if (entry.is_directory() && entry.path() > unit) unit = entry.path();
  ASSERT_FALSE(unit.empty());
  ASSERT_EQ(Run(Reimport(), unit), 0) << output_;
  ASSERT_GT(renames_, 0);

  int databases_left = 0;
  for (long at = 1; at <= renames_; ++at) {
    SCOPED_TRACE("killed at rename " + std::to_string(at) + " of " + std::to_string(renames_));
    EXPECT_NE(Run(Reimport(), unit, at), 0) << output_;
    ASSERT_FALSE(killed_at_.empty()) << output_;
    SCOPED_TRACE(killed_at_);
    for (const std::string& left : TemporaryNames())
      if (left.find(".DB.tmp") != std::string::npos) ++databases_left;

    ASSERT_EQ(Run(Reimport()), 0) << output_;
    EXPECT_EQ(TemporaryNames(), std::vector<std::string>{});
  }
  // The kills met the unit's databases under their temporary names.
  EXPECT_GT(databases_left, 0);
}

}  // namespace
