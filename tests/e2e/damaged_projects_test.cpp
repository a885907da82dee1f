// Projects that a stopped command left unfinished, and files that are not what they claim to be: every
// command that opens a project refuses one that carries the unfinished-work mark, with the mark's own
// message; a recalculation stopped part-way marks the project until a new one completes it; an export
// stopped while it refreshes a unit's archive leaves its overview and features whole; and a tender that
// cannot be read, a program folder that is a file and a name carrying a control character are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/import_marker.h"
#include "e2e_folders.h"
#include "fixtures/ended_process.h"
#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "host_program_test.h"
#include "platform/ini.h"

namespace {

namespace fs = std::filesystem;
using Environment = std::vector<std::pair<std::string, std::string>>;

// A tender project P imported into a program folder made by init-host.
class DamagedProject : public e2e::HostProgramTest {
 protected:
  void SetUp() override {
    HostProgramTest::SetUp();
    ASSERT_EQ(Run({"make-sample", Sample(), "--units", "2", "--items", "3"}), 0) << output();
    ASSERT_EQ(Run({"import", Sample(), "--project-no", "P"}), 0) << output();
  }

  std::string Sample() const { return (Root() / "招标.gxzb").string(); }
  fs::path Project() const { return Root() / "用户文件" / "P"; }
  std::string Out() const { return (Root() / "out.xml").string(); }
  std::vector<std::string> Export() const {
    return {"export", "P", Out(), "--kind", "tender", "--continue", "--overwrite"};
  }

  // The unit folders of P (those holding a 000.GC), in name order.
  std::vector<fs::path> Units() const {
    std::vector<fs::path> units;
    for (const auto& entry : fs::directory_iterator(Project()))
      if (entry.is_directory() && fs::exists(entry.path() / "000.GC")) units.push_back(entry.path());
    std::sort(units.begin(), units.end());
    return units;
  }

  // Run with variables set in the environment (the crash points' settings).
  int RunWith(std::vector<std::string> arguments, Environment environment) {
    arguments.insert(arguments.begin(), {"--root", Root().string()});
    fixtures::KdxmlIo io;
    io.output = scratch_.path() / "output.txt";
    io.environment = std::move(environment);
    const int status = fixtures::RunKdxml(arguments, io);
    output_ = fixtures::ReadFile(io.output);
    return status;
  }

  // The number of durable steps (commits, files replaced) the command takes when it runs to its end.
  int CountPoints(const std::vector<std::string>& command) {
    const fs::path count = scratch_.path() / "points.txt";
    EXPECT_EQ(RunWith(command, {{"KDXML_CRASH_COUNT_FILE", count.string()}}), 0) << output();
    return fs::exists(count) ? std::stoi(fixtures::ReadFile(count)) : 0;
  }
  int KilledAt(const std::vector<std::string>& command, int point) {
    return RunWith(command, {{"KDXML_CRASH_AFTER", std::to_string(point)}});
  }

  // The project folder kept aside, and put back.
  void Keep() { fs::copy(Project(), scratch_.path() / "kept", fs::copy_options::recursive); }
  void PutBack() {
    fs::remove_all(Project());
    fs::copy(scratch_.path() / "kept", Project(), fs::copy_options::recursive);
  }

  fixtures::ScratchFolder scratch_;
};

constexpr const char* kImportUnfinished = "的导入没有完成";
constexpr const char* kRecalculationUnfinished = "的重新计算没有完成";

// Every command that opens a project refuses one whose import did not finish, with the mark's message,
// and changes nothing: pack-project packs no archive of it.
TEST_F(DamagedProject, EveryCommandRefusesAMarkedProject) {
  ASSERT_EQ(Run({"host-recalc", "P"}), 0) << output();
  ASSERT_TRUE(fixtures::InEndedProcess([&] { return MarkImportStarted(Project().string()); }));
  const std::string unit = Units().front().filename().string();
  const std::string archive = (Root() / "P.V17").string();
  const e2e::Listing before = e2e::ListingOf(Root());
  const std::vector<std::vector<std::string>> commands = {
      {"project-summary", "P"},
      {"indicators", "P"},
      {"check", "P"},
      {"export-unit", "P", unit},
      {"project-archive", "P", "--set", "投标人=甲公司"},
      {"pack-project", "P", archive},
      {"host-recalc", "P"},
      Export(),
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front());
    EXPECT_EQ(Run(command), 1) << output();
    EXPECT_NE(output().find(kImportUnfinished), std::string::npos) << output();
  }
  EXPECT_EQ(e2e::ChangedEntries(before, e2e::ListingOf(Root())), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(archive));
}

// A headless import run again into the folder of one that was stopped completes it and takes the mark
// away, so the project is no longer refused.
TEST_F(DamagedProject, AHeadlessImportCompletesTheFolderOfAStoppedOne) {
  const std::string control_price = (Root() / "控制价.gxtb").string();
  ASSERT_EQ(Run({"make-sample", control_price, "--control-price", "--units", "2", "--items", "3"}), 0) << output();
  const fs::path folder = Root() / "用户文件" / "控制价";
  ASSERT_EQ(Run({"import-headless", control_price, folder.string()}), 0) << output();
  // As a stop before the end leaves it.
  ASSERT_TRUE(fixtures::InEndedProcess([&] { return MarkImportStarted(folder.string()); }));
  ASSERT_EQ(Run({"project-summary", "控制价"}), 1) << output();

  EXPECT_EQ(Run({"import-headless", control_price, folder.string()}), 0) << output();
  EXPECT_FALSE(HalfBuiltProjectMessage(folder.string()).has_value());
  EXPECT_EQ(Run({"project-summary", "控制价"}), 0) << output();
}

// A recalculation killed while it replaces the units' databases marks the project: the export refuses
// it, and the next recalculation completes it to the export a clean run gives. A recalculation killed
// inside a commit leaves its scratch copy's journal, which the next run removes with the copy.
TEST_F(DamagedProject, AStoppedRecalculationIsRefusedUntilANewOneCompletesIt) {
  Keep();
  const int points = CountPoints({"host-recalc", "P"});
  ASSERT_GT(points, 2);
  ASSERT_EQ(Run(Export()), 0) << output();
  const std::string clean = fixtures::ReadFile(Out());

  PutBack();
  ASSERT_EQ(KilledAt({"host-recalc", "P"}, points), -1) << output();  // before the last database is replaced
  EXPECT_EQ(Run(Export()), 1) << output();
  EXPECT_NE(output().find(kRecalculationUnfinished), std::string::npos) << output();
  EXPECT_EQ(Run({"project-summary", "P"}), 1) << output();
  EXPECT_NE(output().find(kRecalculationUnfinished), std::string::npos) << output();
  EXPECT_EQ(Run({"host-recalc", "P"}), 0) << output();
  EXPECT_FALSE(HalfBuiltProjectMessage(Project().string()).has_value());
  ASSERT_EQ(Run(Export()), 0) << output();
  EXPECT_EQ(fixtures::ReadFile(Out()), clean);

  for (const int point : {1, 2, 3}) {
    SCOPED_TRACE("killed at point " + std::to_string(point));
    PutBack();
    ASSERT_EQ(KilledAt({"host-recalc", "P"}, point), -1) << output();
    EXPECT_EQ(Run({"host-recalc", "P"}), 0) << output();
    ASSERT_EQ(Run(Export()), 0) << output();
    EXPECT_EQ(fixtures::ReadFile(Out()), clean);
  }
}

// The overview and features sections of a unit's archive, as key/value pairs.
using Sections = std::vector<std::vector<std::pair<std::string, std::string>>>;
Sections FeatureSectionsOf(const fs::path& unit) {
  const platform::IniDocument archive = platform::LoadIniDocument((unit / "000.GC").string());
  return {archive.Entries("工程概况"), archive.Entries("工程特征")};
}

// An export killed while it refreshes the units' overview and features leaves each unit's two sections
// as they were or as a whole refresh writes them, never one of them cut or gone.
TEST_F(DamagedProject, AnExportKilledWhileItRefreshesTheFeaturesLeavesThemWhole) {
  ASSERT_EQ(Run({"host-recalc", "P"}), 0) << output();
  // Features that differ from what the sheet holds, so that the refresh changes them.
  for (const fs::path& unit : Units()) {
    platform::WriteIniValue((unit / "000.GC").string(), "工程概况", "建筑面积", "旧值");
    platform::WriteIniValue((unit / "000.GC").string(), "工程特征", "旧特征", "旧值");
  }
  std::vector<Sections> before, refreshed;
  for (const fs::path& unit : Units()) before.push_back(FeatureSectionsOf(unit));
  Keep();
  const int points = CountPoints(Export());
  for (const fs::path& unit : Units()) refreshed.push_back(FeatureSectionsOf(unit));
  ASSERT_NE(before, refreshed);
  for (int point = 1; point <= std::min(points, 12); ++point) {
    SCOPED_TRACE("killed at point " + std::to_string(point));
    PutBack();
    if (KilledAt(Export(), point) != -1) continue;
    const std::vector<fs::path> units = Units();
    for (std::size_t i = 0; i < units.size(); ++i) {
      const Sections now = FeatureSectionsOf(units[i]);
      EXPECT_TRUE(now == before[i] || now == refreshed[i]) << units[i];
    }
  }
}

// A tender given to the pre-check that cannot be read (a FIFO) is refused before the run: the command
// fails, naming it.
TEST_F(DamagedProject, APrecheckWhoseTenderCannotBeReadFails) {
  const std::string bid = (Root() / "投标.gxtb").string();
  ASSERT_EQ(Run({"make-sample", bid, "--control-price", "--units", "1", "--items", "2"}), 0) << output();
  const fs::path fifo = Root() / "招标.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Run({"precheck", bid, "--tender", fifo.string()}), 1) << output();
  EXPECT_NE(output().find("无法读取文件“" + fifo.string() + "”"), std::string::npos) << output();
}

// A program folder that is a file is refused by info as by every other command, told as a file (which
// init-host cannot make a program folder of).
TEST(ProgramFolder, AFileIsNoProgramFolder) {
  const fixtures::ScratchFolder scratch;
  const fs::path file = scratch.path() / "file";
  fixtures::WriteFile(file, "not a folder");
  std::string output;
  EXPECT_EQ(fixtures::RunKdxml({"--root", file.string(), "info"}, output), 2) << output;
  EXPECT_EQ(output.find("program folder:"), std::string::npos) << output;
  EXPECT_NE(output.find("--root: " + file.string() + " is a file, not a program folder"), std::string::npos)
      << output;
  EXPECT_EQ(output.find("no program folder at"), std::string::npos) << output;
}

// A name carrying a control character that XML 1.0 does not allow, raw or as a character reference, is
// refused by the import as not well-formed, naming the line; no project is made.
TEST_F(DamagedProject, AControlCharacterInANameIsNoWellFormedXml) {
  const std::string text = fixtures::ReadFile(Sample());
  const std::size_t name = text.find("名称=\"");
  ASSERT_NE(name, std::string::npos);
  const std::size_t at = name + std::string("名称=\"").size();
  const std::string line = std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
  for (const std::string& control : {std::string("\x1f"), std::string("&#x1f;"), std::string("&#31;")}) {
    SCOPED_TRACE(control == "\x1f" ? "raw" : control);
    const std::string file = (Root() / "控制字符.gxzb").string();
    fixtures::WriteFile(file, text.substr(0, at) + control + text.substr(at));
    EXPECT_EQ(Run({"import", file, "--project-no", "Q"}), 1) << output();
    EXPECT_NE(output().find("不是格式正确的 XML 文件（第 " + line + " 行）"), std::string::npos) << output();
    EXPECT_FALSE(fs::exists(Root() / "用户文件" / "Q"));
  }
}

// A project kept on another disk, linked into the projects folder, is opened through the link.
TEST_F(DamagedProject, AProjectLinkedIntoTheProjectsFolderIsFollowed) {
  ASSERT_EQ(Run({"host-recalc", "P"}), 0) << output();
  const fs::path elsewhere = scratch_.path() / "别的盘" / "P";
  fs::create_directories(elsewhere.parent_path());
  fs::rename(Project(), elsewhere);
  fs::create_directory_symlink(elsewhere, Project());
  EXPECT_EQ(Run({"project-summary", "P"}), 0) << output();
  EXPECT_EQ(Run(Export()), 0) << output();
}

}  // namespace
