// Commands stopped while the archiver runs, by SIGKILL or SIGTERM. The archiver on PATH is a stand-in
// that sends the signal to kdxml as the named 7z command ("x" unpack, "a" pack) starts, then runs the
// real 7z: so the stop lands at a known step without any timing. Each run has a temporary folder of
// its own, to see what the command leaves in it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/import_marker.h"
#include "e2e/e2e_folders.h"
#include "fixtures/ended_process.h"
#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

// Signal: "" none, else the 7z command that draws it and the signal ("x KILL", "a TERM"), at its
// `at`-th run by the command (the first by default).
struct Stop {
  std::string on_command;
  std::string signal;
  int at = 1;
};

class StoppedCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::optional<std::string> archiver = platform::FindProgram("7z");
    if (!archiver) GTEST_SKIP() << "7z is not installed";
    real_archiver_ = *archiver;
    fs::create_directories(Temp());
    fs::create_directories(scratch_.path() / "bin");
    const fs::path stand_in = scratch_.path() / "bin" / "7z";
    fixtures::WriteFile(stand_in,
                        "#!/bin/sh\n"
                        "if [ -n \"$KDXML_TEST_STOP_ON\" ] && [ \"$1\" = \"$KDXML_TEST_STOP_ON\" ]; then\n"
                        "  runs=$(( $(cat \"$KDXML_TEST_RUNS\" 2>/dev/null || echo 0) + 1 ))\n"
                        "  echo \"$runs\" > \"$KDXML_TEST_RUNS\"\n"
                        "  [ \"$runs\" -eq \"$KDXML_TEST_STOP_AT\" ] && kill -s \"$KDXML_TEST_STOP_WITH\" \"$PPID\"\n"
                        "fi\n"
                        "exec \"$KDXML_TEST_REAL_7Z\" \"$@\"\n");
    fs::permissions(stand_in, fs::perms::owner_all);
    ASSERT_EQ(Run({"init-host"}), 0) << output_;
  }

  fs::path Root() const { return scratch_.path() / "root"; }
  fs::path Projects() const { return Root() / "用户文件"; }
  fs::path Temp() const { return scratch_.path() / "tmp"; }
  std::string InRoot(const std::string& name) const { return (Root() / name).string(); }

  fixtures::KdxmlIo Io(const Stop& stop, const std::vector<std::pair<std::string, std::string>>& settings) const {
    fixtures::KdxmlIo io;
    io.output = scratch_.path() / "output.txt";
    const char* path = std::getenv("PATH");
    io.environment = {{"PATH", (scratch_.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")},
                      {"TMPDIR", Temp().string()},
                      {"KDXML_TEST_REAL_7Z", real_archiver_},
                      {"KDXML_TEST_STOP_ON", stop.on_command},
                      {"KDXML_TEST_STOP_WITH", stop.signal},
                      {"KDXML_TEST_STOP_AT", std::to_string(stop.at)},
                      {"KDXML_TEST_RUNS", (scratch_.path() / "7z-runs").string()}};
    io.environment.insert(io.environment.end(), settings.begin(), settings.end());
    return io;
  }

  // kdxml --root ROOT ARGUMENTS, with the settings given; the exit status (-1 when a signal ended it),
  // the output in output_.
  int Run(std::vector<std::string> arguments, const Stop& stop = {},
          const std::vector<std::pair<std::string, std::string>>& settings = {}) {
    arguments.insert(arguments.begin(), {"--root", Root().string()});
    const fixtures::KdxmlIo io = Io(stop, settings);
    fs::remove(scratch_.path() / "7z-runs");
    const int status = fixtures::RunKdxml(arguments, io);
    output_ = fixtures::ReadFile(io.output);
    return status;
  }

  // The private folders of the temporary folder.
  std::vector<std::string> ScratchFolders() const {
    std::vector<std::string> names;
    for (const char* prefix : {"kdxml-pricing-", "kdxml-pack-", "kdxml-list-"})
      for (const std::string& name : NamesStartingWith(Temp(), prefix)) names.push_back(name);
    return names;
  }

  // The names in folder that start with prefix.
  static std::vector<std::string> NamesStartingWith(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().starts_with(prefix)) names.push_back(entry.path().filename().string());
    return names;
  }

  void MakePricingArchive() {
    ASSERT_EQ(Run({"make-sample", InRoot("招标.gxzb"), "--units", "2", "--items", "3"}), 0) << output_;
    ASSERT_EQ(Run({"make-sample", InRoot("控制价.gxtb"), "--control-price", "--units", "2", "--items", "3"}), 0)
        << output_;
    ASSERT_EQ(Run({"import-headless", InRoot("控制价.gxtb"), (Projects() / "控制价").string()}), 0) << output_;
    ASSERT_EQ(Run({"pack-project", "控制价", InRoot("控制价.V17"), "--overwrite"}), 0) << output_;
  }
  std::vector<std::string> PricingCommand(const std::string& number) const {
    return {"import-pricing", InRoot("控制价.V17"), "--tender", InRoot("招标.gxzb"), "--project-no", number};
  }

  fixtures::ScratchFolder scratch_;
  std::string real_archiver_;
  std::string output_;
};

TEST_F(StoppedCommandTest, ImportPricingKeepsTheProjectMarkedUntilTheLastUnitIsPriced) {
  MakePricingArchive();
  // Killed while 7z unpacks the priced archive: the tender import is done, the pricing not begun.
  EXPECT_EQ(Run(PricingCommand("KILLED"), {"x", "KILL"}), -1) << output_;
  ASSERT_TRUE(fs::exists(Projects() / "KILLED"));
  EXPECT_TRUE(HalfBuiltProjectMessage((Projects() / "KILLED").string()));

  // Stopped by SIGTERM there: the command ends through its cleanup (status 1, its scratch folders
  // gone), and the project it had not finished keeps the mark.
  EXPECT_EQ(Run(PricingCommand("TERMINATED"), {"x", "TERM"}), 1) << output_;
  EXPECT_TRUE(HalfBuiltProjectMessage((Projects() / "TERMINATED").string()));
  EXPECT_EQ(ScratchFolders(), std::vector<std::string>{});

  EXPECT_EQ(Run(PricingCommand("DONE")), 0) << output_;
  EXPECT_FALSE(HalfBuiltProjectMessage((Projects() / "DONE").string()));
}

TEST_F(StoppedCommandTest, ConvertImportReplacesAProjectWholeOrLeavesItAsItWas) {
  ASSERT_EQ(Run({"make-project", InRoot("别处.V17"), "--version", "V17", "--units", "2", "--items", "3"}), 0);
  // Another project of that name, with a unit the archive does not have.
  ASSERT_EQ(Run({"make-project", (Projects() / "别处").string(), "--version", "V16", "--units", "3", "--items", "2"}),
            0);
  const e2e::Listing before = e2e::ListingOf(Projects() / "别处");
  const std::vector<std::string> import = {"convert", "import", InRoot("别处.V17"), "--host-version", "16",
                                           "--rule", "国标", "--overwrite"};
  EXPECT_EQ(Run(import, {"x", "TERM"}), 1) << output_;
  EXPECT_EQ(e2e::ChangedEntries(before, e2e::ListingOf(Projects() / "别处")), std::vector<std::string>{});
  EXPECT_EQ(NamesStartingWith(Projects(), ".kdxml-"), std::vector<std::string>{});

  // Overwritten, the old project is replaced whole: the same files as the archive imported afresh.
  ASSERT_EQ(Run(import), 0) << output_;
  // Stopped, an import into a --target it makes leaves none of the folders it made; run again, it
  // makes them and puts the project there.
  const fs::path fresh = scratch_.path() / "新" / "fresh";
  const std::vector<std::string> into_fresh = {"convert",        "import",   InRoot("别处.V17"),
                                               "--host-version", "16",       "--rule",
                                               "国标",           "--target", fresh.string()};
  EXPECT_EQ(Run(into_fresh, {"x", "TERM"}), 1) << output_;
  EXPECT_FALSE(fs::exists(scratch_.path() / "新"));
  ASSERT_EQ(Run(into_fresh), 0) << output_;
  std::vector<std::string> replaced, imported;
  for (const auto& [name, bytes] : e2e::ListingOf(Projects() / "别处")) replaced.push_back(name);
  for (const auto& [name, bytes] : e2e::ListingOf(fresh / "别处")) imported.push_back(name);
  EXPECT_EQ(replaced, imported);
}

TEST_F(StoppedCommandTest, ConvertUpgradeOfAnArchiveKeepsTheArchiveUntilTheProjectIsInPlace) {
  ASSERT_EQ(Run({"make-project", (Projects() / "旧版归档.V16").string(), "--version", "V16", "--units", "2",
                 "--items", "3"}),
            0);
  const std::string archive = fixtures::ReadFile(Projects() / "旧版归档.V16");
  EXPECT_EQ(Run({"convert", "upgrade", "--all", "--host-version", "16", "--rule", "国标"}, {"x", "TERM"}), 1)
      << output_;
  EXPECT_EQ(fixtures::ReadFile(Projects() / "旧版归档.V16"), archive);
  EXPECT_FALSE(fs::exists(Projects() / "旧版归档"));
  EXPECT_EQ(NamesStartingWith(Projects(), ".kdxml-"), std::vector<std::string>{});
}

// Ctrl-C in the upgrade of six archives as the third one is unpacked (the listing unpacks each once
// first): the stop names the two upgraded before it, the one it stopped at, left as it was, and the
// three never reached.
TEST_F(StoppedCommandTest, AStoppedUpgradeNamesTheProjectsItUpgradedAndThoseNeverReached) {
  std::vector<std::string> upgrade = {"convert", "upgrade"};
  for (int n = 1; n <= 6; ++n) {
    const std::string name = "W" + std::to_string(n) + ".V16";
    ASSERT_EQ(Run({"make-project", (Projects() / name).string(), "--version", "V16", "--single-unit", "--items", "2"}),
              0)
        << output_;
    // W1 the newest: the list, and the upgrade, go from W1 to W6.
    fs::last_write_time(Projects() / name, fs::file_time_type::clock::now() - std::chrono::hours(24 * n));
    upgrade.push_back(name);
  }
  upgrade.insert(upgrade.end(), {"--host-version", "16", "--rule", "3位小数"});
  EXPECT_EQ(Run(upgrade, {"x", "INT", 6 + 3}), 1) << output_;
  EXPECT_NE(output_.find("kdxml: the upgrade stopped at W3.V16; upgraded before it: W1.V16, W2.V16; not reached: "
                         "W4.V16, W5.V16, W6.V16\n"),
            std::string::npos)
      << output_;
  EXPECT_NE(output_.find("kdxml: stopped by SIGINT\n"), std::string::npos) << output_;
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(fs::exists(Projects() / ("W" + std::to_string(n))), n <= 2);
    EXPECT_EQ(fs::exists(Projects() / ("W" + std::to_string(n) + ".V16")), n > 2);
  }
}

// host-recalc works on copies of the databases beside them: stopped (SIGINT) at its first commit, it
// removes them as it ends, and the project is as it was. Killed there, it leaves them until the next
// recalculation, and pack-project packs none of them, while a file of the user's named like one is packed.
TEST_F(StoppedCommandTest, ARecalculationStoppedMidWayLeavesNoWorkingCopyToReadOrPack) {
  MakePricingArchive();
  const fs::path project = Projects() / "控制价";
  const auto working_copies = [&project] {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(project))
      if (entry.path().filename().string().starts_with(".kdxml-recalc"))
        names.push_back(entry.path().lexically_relative(project).string());
    return names;
  };
  const e2e::Listing before = e2e::ListingOf(project);
  EXPECT_EQ(Run({"host-recalc", "控制价"}, {}, {{"KDXML_CRASH_AFTER", "1"}, {"KDXML_KILL_SIGNAL", "INT"}}), 1)
      << output_;
  EXPECT_EQ(working_copies(), std::vector<std::string>{});
  EXPECT_EQ(e2e::ChangedEntries(before, e2e::ListingOf(project)), std::vector<std::string>{});

  EXPECT_EQ(Run({"host-recalc", "控制价"}, {}, {{"KDXML_CRASH_AFTER", "1"}}), -1) << output_;
  ASSERT_NE(working_copies(), std::vector<std::string>{});
  // Files of the user's whose names only end as a working copy's do are the project's.
  fixtures::WriteFile(project / "备注.recalc", "the user's");
  fixtures::WriteFile(project / "备注.recalc-journal", "the user's");
  ASSERT_EQ(Run({"pack-project", "控制价", InRoot("packed.V17")}), 0) << output_;
  const platform::RunResult listing =
      platform::RunProgram(real_archiver_, {"l", "-ba", InRoot("packed.V17")});
  ASSERT_TRUE(listing.succeeded()) << listing.output;
  EXPECT_NE(listing.output.find("工程库.DB\n"), std::string::npos) << listing.output;
  EXPECT_EQ(listing.output.find(".DB.recalc"), std::string::npos) << listing.output;
  EXPECT_EQ(listing.output.find(".kdxml-recalc"), std::string::npos) << listing.output;
  for (const char* kept : {" 备注.recalc\n", " 备注.recalc-journal\n"})
    EXPECT_NE(listing.output.find(kept), std::string::npos) << kept << "\n" << listing.output;
}

TEST_F(StoppedCommandTest, PackProjectKeepsTheOldArchiveUntilTheNewOneIsWhole) {
  MakePricingArchive();
  const std::string old_archive = fixtures::ReadFile(Root() / "控制价.V17");
  EXPECT_EQ(Run({"pack-project", "控制价", InRoot("控制价.V17"), "--overwrite"}, {"a", "KILL"}), -1) << output_;
  EXPECT_EQ(fixtures::ReadFile(Root() / "控制价.V17"), old_archive);
  // The next pack removes what the killed one left and writes the archive under its name only.
  ASSERT_EQ(Run({"pack-project", "控制价", InRoot("控制价.V17"), "--overwrite"}), 0) << output_;
  EXPECT_EQ(NamesStartingWith(Root(), "控制价.V17"), std::vector<std::string>{"控制价.V17"});
  EXPECT_EQ(ScratchFolders(), std::vector<std::string>{});
}

TEST_F(StoppedCommandTest, TheNextRunRemovesWhatStoppedProcessesLeft) {
  MakePricingArchive();
  ASSERT_EQ(Run({"make-project", InRoot("别处.V17"), "--version", "V17", "--units", "2", "--items", "3"}), 0);
  // The id of a process that no longer runs, and this one's, which still runs.
  const pid_t gone = fixtures::EndedProcessId();
  ASSERT_GT(gone, 0);
  const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
  struct Case {
    fs::path folder;
    std::string prefix;
    std::vector<std::string> command;
  };
  const std::vector<Case> cases = {
      {Projects(), ".kdxml-unpack-",
       {"convert", "import", InRoot("别处.V17"), "--host-version", "16", "--rule", "国标"}},
      {Temp(), "kdxml-pricing-", PricingCommand("P")},
      {Temp(), "kdxml-pack-", {"pack-project", "控制价", InRoot("again.V17")}},
      {Temp(), "kdxml-list-", {"convert", "list", "--folder", Root().string(), "--host-version", "17"}},
      {Projects() / "控制价" / "51", ".kdxml-recalc", {"host-recalc", "控制价"}},
  };
  for (const Case& leftover : cases) {
    SCOPED_TRACE(leftover.prefix);
    fs::create_directories(leftover.folder / (leftover.prefix + dead + "-abcdef") / "000.GC");
    fs::create_directories(leftover.folder / (leftover.prefix + alive + "-abcdef"));
    EXPECT_EQ(Run(leftover.command), 0) << output_;
    EXPECT_EQ(NamesStartingWith(leftover.folder, leftover.prefix),
              std::vector<std::string>{leftover.prefix + alive + "-abcdef"});
    fs::remove_all(leftover.folder / (leftover.prefix + alive + "-abcdef"));
  }
}

}  // namespace
