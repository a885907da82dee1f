// Real kdxml commands with one call of the file system made to fail (a write, a sync, a rename, an open
// for writing or a mkdir, with ENOSPC, EIO, EDQUOT or EROFS), through a preloaded library. Each case
// must end with a non-zero exit and a message that names the reason, leave every file and project it
// touched as it was, complete, or marked unfinished and refused, and leave nothing else behind; the
// same command run again without the fault gives the clean result. A removal (unlink) made to fail is
// asked of the exports, whose every file made on the way must go or the export fail naming it.
//
// A clean run counts the calls of each kind; the cases fail the first, the middle and the last call of
// each kind. KDXML_FAULT_SWEEP=full fails every call instead (a long run, by hand); each test prints
// the cases it ran, passed and failed.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/import_marker.h"
#include "fixtures/host_installation.h"
#include "fixtures/project_digest.h"
#include "fixtures/scratch_folder.h"
#include "platform/shared_folders/system_reason.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kKinds = {"write", "sync", "rename", "open", "mkdir"};

struct Fault {
  std::string kind;
  long at = 0;
  int error = ENOSPC;
};

std::string ErrnoName(int error) {
  switch (error) {
    case EIO:
      return "EIO";
    case EDQUOT:
      return "EDQUOT";
    case EROFS:
      return "EROFS";
    default:
      return "ENOSPC";
  }
}

std::string Describe(const Fault& fault) {
  return fault.kind + " #" + std::to_string(fault.at) + " " + ErrnoName(fault.error);
}

// What a command may leave at one place: the state before, the state after a clean run, or, for a
// project folder, the mark of unfinished work.
using States = std::map<std::string, std::string>;

// A project a command may leave done in part and whole: each unit folder as an earlier step left it
// (`units`: the folder's name and its digest) or as the clean run leaves it, and no mark. The pricing
// import rolls a unit whose pricing failed back to the tender import's state.
struct PartlyDone {
  std::string project;  // the watched place
  std::map<std::string, std::string> units;
};

class FaultInjectionTest : public ::testing::Test {
 protected:
  fs::path Root() const { return scratch_.path() / "root"; }
  fs::path Projects() const { return Root() / "用户文件"; }
  std::string InRoot(const std::string& name) const { return (Root() / name).string(); }

  // kdxml --root ROOT ARGUMENTS, without the library; output in output_.
  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--root", Root().string()});
    return fixtures::RunKdxml(arguments, output_);
  }
  void MustRun(const std::vector<std::string>& arguments) { ASSERT_EQ(Run(arguments), 0) << output_; }

  // The command with the library loaded: the fault when one is given, the counts of calls into counts.
  // Only the calls of `program` count (kdxml's own when empty).
  int RunWithLibrary(const std::vector<std::string>& command, const std::optional<Fault>& fault,
                     std::map<std::string, long>* counts = nullptr, const std::string& program = {}) {
    fixtures::KdxmlIo io;
    io.output = scratch_.path() / "output.txt";
    const fs::path count_file = scratch_.path() / "counts.txt";
    const char* asan = std::getenv("ASAN_OPTIONS");
    io.environment = {{"LD_PRELOAD", KDXML_FAULT_SHIM},
                      {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"},
                      {"TMPDIR", (scratch_.path() / "tmp").string()},
                      {"KDXML_FAULT_UNDER", scratch_.path().string()},
                      {"KDXML_FAULT_PROGRAM",
                       program.empty() ? fs::path(KDXML_HOST_PATH).filename().string() : program}};
    if (fault) {
      io.environment.push_back({"KDXML_FAULT_KIND", fault->kind});
      io.environment.push_back({"KDXML_FAULT_AT", std::to_string(fault->at)});
      io.environment.push_back({"KDXML_FAULT_ERRNO", ErrnoName(fault->error)});
    }
    if (counts) io.environment.push_back({"KDXML_FAULT_COUNT", count_file.string()});
    std::vector<std::string> arguments = {"--root", Root().string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const int status = fixtures::RunKdxml(arguments, io);
    output_ = fixtures::ReadFile(io.output);
    if (counts) {
      std::istringstream lines(fixtures::ReadFile(count_file));
      std::string kind;
      long number = 0;
      while (lines >> kind >> number) (*counts)[kind] = number;
    }
    return status;
  }

  // The state of each watched place: a folder as the project digest, a file as its bytes.
  States StatesOf(const std::vector<std::string>& watched) const {
    States states;
    for (const std::string& name : watched) {
      const fs::path path = Root() / name;
      if (fs::is_directory(path))
        states[name] = fixtures::ProjectDump(path);
      else if (fs::exists(path))
        states[name] = "<file>" + fixtures::ReadFile(path);
      else
        states[name] = "<absent>";
    }
    return states;
  }
  // Every entry under the root and the temporary folder, by path relative to the scratch folder, its
  // ASCII letters in lower case.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const char* folder : {"root", "tmp"}) {
      if (!fs::exists(scratch_.path() / folder)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(scratch_.path() / folder)) {
        // ASCII case aside, as the host's folders are found ("TMP" is "Tmp").
        std::string name = entry.path().lexically_relative(scratch_.path()).string();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.insert(name);
      }
    }
    return names;
  }

  void SaveTemplate() {
    fs::create_directories(scratch_.path() / "tmp");
    fs::copy(Root(), scratch_.path() / "template", fs::copy_options::recursive);
  }
  void RestoreTemplate() {
    fs::remove_all(Root());
    fs::remove_all(scratch_.path() / "tmp");
    fs::create_directories(scratch_.path() / "tmp");
    fs::copy(scratch_.path() / "template", Root(), fs::copy_options::recursive);
  }

  // Runs the command clean, then with each chosen fault, from the state the test prepared in the root.
  // `watched` are the places under the root the command writes.
  // The digest of every unit folder (a sub-folder holding 000.GC) of the project, by folder name.
  static std::map<std::string, std::string> UnitDigests(const fs::path& project) {
    std::map<std::string, std::string> units;
    for (const auto& entry : fs::directory_iterator(project))
      if (entry.is_directory() && fs::exists(entry.path() / "000.GC"))
        units[entry.path().filename().string()] = fixtures::ProjectDump(entry.path());
    return units;
  }

  // True when the place is the project of `partly`, unmarked, each unit as the earlier step or the
  // clean run left it.
  bool IsPartlyDone(const std::string& name, const std::optional<PartlyDone>& partly,
                    const std::map<std::string, std::string>& clean_units) const {
    if (!partly || partly->project != name || !fs::is_directory(Root() / name) ||
        HalfBuiltProjectMessage((Root() / name).string()))
      return false;
    const std::map<std::string, std::string> units = UnitDigests(Root() / name);
    if (units.size() != clean_units.size()) return false;
    for (const auto& [unit, digest] : units) {
      const auto earlier = partly->units.find(unit);
      const auto done = clean_units.find(unit);
      if (done == clean_units.end()) return false;
      if (digest != done->second && (earlier == partly->units.end() || digest != earlier->second))
        return false;
    }
    return true;
  }

  void CheckFaults(const std::vector<std::string>& command, const std::vector<std::string>& watched,
                   const std::optional<PartlyDone>& partly = std::nullopt,
                   const std::vector<std::string>& kinds = kKinds) {
    SaveTemplate();
    const States before = StatesOf(watched);
    const std::set<std::string> entries_before = Entries();
    std::map<std::string, long> counts;
    ASSERT_EQ(RunWithLibrary(command, std::nullopt, &counts), 0) << output_;
    const States clean = StatesOf(watched);
    const std::set<std::string> entries_clean = Entries();
    const std::map<std::string, std::string> clean_units =
        partly ? UnitDigests(Root() / partly->project) : std::map<std::string, std::string>{};

    const char* sweep = std::getenv("KDXML_FAULT_SWEEP");
    const bool full = sweep && std::string(sweep) == "full";
    const int errors[] = {ENOSPC, EIO, EDQUOT, EROFS};
    std::vector<Fault> faults;
    int turn = 0;
    for (const std::string& kind : kinds) {
      const long total = counts[kind];
      std::set<long> numbers;
      if (full) {
        for (long at = 1; at <= total; ++at) numbers.insert(at);
      } else if (total > 0) {
        numbers = {1, (total + 1) / 2, total};
      }
      for (long at : numbers) faults.push_back({kind, at, errors[turn++ % 4]});
    }

    int passed = 0, failed = 0;
    for (const Fault& fault : faults) {
      RestoreTemplate();
      const std::vector<std::string> problems = CheckOneFault(
          command, watched, fault, before, clean, entries_before, entries_clean, partly, clean_units);
      if (problems.empty()) {
        ++passed;
        continue;
      }
      ++failed;
      std::string text;
      for (const std::string& problem : problems) text += "\n  " + problem;
      ADD_FAILURE() << Describe(fault) << ":" << text;
    }
    std::cout << "[ faults ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name() << ": "
              << faults.size() << " cases run, " << passed << " passed, " << failed << " failed (calls:";
    for (const std::string& kind : kinds) std::cout << " " << kind << " " << counts[kind];
    std::cout << ")\n";
  }

  std::vector<std::string> CheckOneFault(const std::vector<std::string>& command,
                                         const std::vector<std::string>& watched, const Fault& fault,
                                         const States& before, const States& clean,
                                         const std::set<std::string>& entries_before,
                                         const std::set<std::string>& entries_clean,
                                         const std::optional<PartlyDone>& partly,
                                         const std::map<std::string, std::string>& clean_units) {
    std::vector<std::string> problems;
    const int status = RunWithLibrary(command, fault);
    const std::string failed_output = output_;
    const States after = StatesOf(watched);
    bool all_clean = true;
    std::vector<std::string> marked;
    bool partly_done = false;
    for (const std::string& name : watched) {
      all_clean = all_clean && after.at(name) == clean.at(name);
      if (after.at(name) == before.at(name) || after.at(name) == clean.at(name)) continue;
      if (IsPartlyDone(name, partly, clean_units)) {
        partly_done = true;
        continue;
      }
      if (fs::is_directory(Root() / name) && HalfBuiltProjectMessage((Root() / name).string())) {
        marked.push_back(name);
        continue;
      }
      problems.push_back(name + " is neither as before, nor complete, nor marked");
    }
    if (status == 0 && !all_clean) problems.push_back("exit 0 without the clean result");
    // The reason in the system's words or in the operating system's.
    const bool reason_named =
        failed_output.find(std::strerror(fault.error)) != std::string::npos ||
        failed_output.find(platform::SystemReasonText(fault.error)) != std::string::npos;
    if (status != 0 && !reason_named)
      problems.push_back("exit " + std::to_string(status) + " without the reason \"" +
                         std::strerror(fault.error) + "\" in: " + failed_output);
    // Nothing but what the clean run or the state before had, outside marked projects.
    for (const std::string& name : Entries()) {
      if (entries_before.contains(name) || entries_clean.contains(name)) continue;
      bool in_marked = false;
      for (std::string project : marked) {
        for (char& c : project) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        in_marked = in_marked || name.starts_with("root/" + project + "/");
      }
      if (!in_marked) problems.push_back("left behind: " + name);
    }
    for (const std::string& project : marked) {
      if (!fs::path(project).parent_path().empty() && fs::path(project).parent_path() == "用户文件" &&
          Run({"project-summary", fs::path(project).filename().string()}) != 1)
        problems.push_back("the marked project " + project + " is not refused: " + output_);
    }
    if (partly_done && status == 0) problems.push_back("exit 0 with " + partly->project + " done in part");
    // Run again without the fault, when the first run did not complete: the clean result. A project
    // marked as a stopped import is deleted first, as its message asks, and so is one done in part.
    if (!all_clean) {
      if (partly_done) fs::remove_all(Root() / partly->project);
      for (const std::string& project : marked) {
        const std::optional<std::string> message = HalfBuiltProjectMessage((Root() / project).string());
        if (message && message->find("请删除后重新导入") != std::string::npos)
          fs::remove_all(Root() / project);
      }
      if (RunWithLibrary(command, std::nullopt) != 0) {
        problems.push_back("the run after the fault failed: " + output_);
      } else if (StatesOf(watched) != clean) {
        problems.push_back("the run after the fault did not give the clean result");
      }
    }
    if (!problems.empty()) problems.push_back("output of the failed run: " + failed_output);
    return problems;
  }

  void MakeTenderAndControlPrice() {
    MustRun({"make-sample", InRoot("招标.gxzb"), "--units", "2", "--items", "3"});
    MustRun({"make-sample", InRoot("控制价.gxtb"), "--control-price", "--units", "2", "--items", "3"});
  }

  fixtures::ScratchFolder scratch_;
  std::string output_;
};

class FaultInjectionOnHostTest : public FaultInjectionTest {
 protected:
  void SetUp() override { ASSERT_EQ(Run({"init-host"}), 0) << output_; }
};

TEST_F(FaultInjectionOnHostTest, Import) {
  MakeTenderAndControlPrice();
  CheckFaults({"import", InRoot("控制价.gxtb"), "--control-price", "--project-no", "P"}, {"用户文件/P"});
}

TEST_F(FaultInjectionOnHostTest, ImportHeadless) {
  MakeTenderAndControlPrice();
  CheckFaults({"import-headless", InRoot("控制价.gxtb"), (Projects() / "H").string(), "--overwrite"},
              {"用户文件/H"});
}

TEST_F(FaultInjectionOnHostTest, ImportPricing) {
  MakeTenderAndControlPrice();
  MustRun({"import-headless", InRoot("控制价.gxtb"), (Projects() / "控制价").string()});
  MustRun({"pack-project", "控制价", InRoot("控制价.V17"), "--overwrite"});
  // A unit whose pricing fails is rolled back: it stays as the tender import made it.
  MustRun({"import", InRoot("招标.gxzb"), "--project-no", "P"});
  const PartlyDone partly{"用户文件/P", UnitDigests(Projects() / "P")};
  fs::remove_all(Projects() / "P");
  CheckFaults({"import-pricing", InRoot("控制价.V17"), "--tender", InRoot("招标.gxzb"), "--project-no", "P"},
              {"用户文件/P", "用户文件/控制价"}, partly);
}

TEST_F(FaultInjectionOnHostTest, ConvertUpgradeOfAFolder) {
  MustRun({"make-project", (Projects() / "旧版工程").string(), "--version", "V2010", "--units", "2",
           "--items", "3"});
  CheckFaults({"convert", "upgrade", "旧版工程", "--host-version", "16", "--rule", "国标"},
              {"用户文件/旧版工程"});
}

TEST_F(FaultInjectionOnHostTest, ConvertUpgradeOfAnArchive) {
  MustRun({"make-project", (Projects() / "旧版归档.V16").string(), "--version", "V16", "--units", "2",
           "--items", "3"});
  CheckFaults({"convert", "upgrade", "旧版归档.V16", "--host-version", "16", "--rule", "国标"},
              {"用户文件/旧版归档.V16", "用户文件/旧版归档"});
}

TEST_F(FaultInjectionOnHostTest, ConvertImport) {
  MustRun({"make-project", InRoot("别处.V17"), "--version", "V17", "--units", "2", "--items", "3"});
  CheckFaults(
      {"convert", "import", InRoot("别处.V17"), "--host-version", "16", "--rule", "国标", "--overwrite"},
      {"用户文件/别处"});
}

TEST_F(FaultInjectionOnHostTest, ProjectArchiveWithSeveralKeys) {
  MakeTenderAndControlPrice();
  MustRun({"import-headless", InRoot("控制价.gxtb"), (Projects() / "控制价").string()});
  CheckFaults({"project-archive", "控制价", "--set", "施工单位=某公司", "--set", "工期要求=365天", "--set",
               "项目经理=赵立新"},
              {"用户文件/控制价"});
}

// An export of each kind: a fault anywhere, a removal of what it made included, leaves nothing beside
// OUT or in the project that it made.
TEST_F(FaultInjectionOnHostTest, Export) {
  MakeTenderAndControlPrice();
  MustRun({"make-sample", InRoot("投标.gxtb"), "--bid", "--units", "2", "--items", "3"});
  MustRun({"import-headless", InRoot("控制价.gxtb"), (Projects() / "控制价").string()});
  MustRun({"import-headless", InRoot("投标.gxtb"), (Projects() / "投标").string()});
  for (const char* project : {"控制价", "投标"}) MustRun({"host-recalc", project});
  const struct {
    const char* kind;
    const char* project;
    const char* out;
  } exports[] = {{"control-price", "控制价", "导出.gxtb"}, {"tender", "控制价", "导出.gxzb"}, {"bid", "投标", "投标导出.gxtb"}};
  std::vector<std::string> kinds = kKinds;
  kinds.push_back("unlink");
  for (const auto& e : exports) {
    SCOPED_TRACE(e.kind);
    const std::vector<std::string> command = {"export", e.project, InRoot(e.out), "--kind", e.kind, "--continue"};
    MustRun(command);
    std::vector<std::string> again = command;
    again.push_back("--overwrite");
    CheckFaults(again, {e.out, std::string("用户文件/") + e.project}, std::nullopt, kinds);
    RestoreTemplate();
    fs::remove_all(scratch_.path() / "template");
  }
}

// The recalculation works on copies of the databases: a fault anywhere leaves the project as it was,
// recalculated or marked, and no copy. A full disk, met while a database is copied or while its copy
// is written, is told as the full disk of the unit's folder.
TEST_F(FaultInjectionOnHostTest, HostRecalc) {
  MakeTenderAndControlPrice();
  MustRun({"import-headless", InRoot("控制价.gxtb"), (Projects() / "控制价").string()});
  CheckFaults({"host-recalc", "控制价"}, {"用户文件/控制价"});
  const std::string full_disk = "磁盘空间不足 (the disk of " + (Projects() / "控制价" / "51").string() + " is full)";
  for (const long write : {1, 3}) {  // the copy of 51/工程库.DB, the first write of its copy's pages
    SCOPED_TRACE(write);
    RestoreTemplate();
    const std::set<std::string> entries = Entries();
    EXPECT_EQ(RunWithLibrary({"host-recalc", "控制价"}, Fault{"write", write, ENOSPC}), 1);
    EXPECT_NE(output_.find(full_disk), std::string::npos) << output_;
    EXPECT_EQ(Entries(), entries);
  }
}

// The archiver is a program of its own: a full disk it meets is told as the full disk of the archive's
// folder, and the folder made for the archive goes with what was written into it.
TEST_F(FaultInjectionOnHostTest, PackProjectOnAFullDisk) {
  MakeTenderAndControlPrice();
  MustRun({"import-headless", InRoot("控制价.gxtb"), (Projects() / "控制价").string()});
  SaveTemplate();
  const std::set<std::string> entries = Entries();
  const fs::path folder = scratch_.path() / "归档";
  const int status =
      RunWithLibrary({"pack-project", "控制价", (folder / "控制价.V17").string()}, Fault{"write", 1, ENOSPC}, nullptr, "7z");
  if (status == 0) GTEST_SKIP() << "the preloaded library does not reach the archiver 7z here";
  EXPECT_EQ(status, 1);
  EXPECT_NE(output_.find("磁盘空间不足 (the disk of " + folder.string() + " is full)"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("7-Zip"), std::string::npos) << output_;
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(Entries(), entries);
}

TEST_F(FaultInjectionTest, MakeSampleOverAnOlderFile) {
  fs::create_directories(Root());
  MustRun({"make-sample", InRoot("招标.gxzb"), "--units", "1", "--items", "2"});
  CheckFaults({"make-sample", InRoot("招标.gxzb"), "--units", "2", "--items", "3", "--overwrite"},
              {"招标.gxzb"});
}

TEST_F(FaultInjectionTest, InitHost) {
  fs::create_directories(Root());
  CheckFaults({"init-host"}, {"."});
}

}  // namespace
