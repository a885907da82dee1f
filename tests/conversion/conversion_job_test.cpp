// The conversion's jobs called with a request, as the host program calls them: what each outcome says
// was upgraded, left alone, stopped at or imported, against what happened to the folders.
#include "conversion/conversion_job.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/ini.h"
#include "conversion/upgrade_context.h"
#include "conversion_fixtures.h"
#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "hostgen/projects/old_project.h"
#include "hostgen/projects/project_archive.h"
#include "platform/db/connection.h"

namespace {

namespace fs = std::filesystem;
using conversion_fixtures::Snapshot;

std::string Version(const fs::path& project) {
  return IniReadString((project / "000.GC").string(), "工程版本", "工程版本", "");
}

class ConversionJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtures::MakeHostInstallation(root_.path());
    projects_ = root_.path() / "用户文件";
    request_.projects_folder = projects_.string();
    request_.program_folder = root_.text();
    request_.target_folder = (root_.path() / "out").string();
    fs::create_directories(request_.target_folder);
    request_.choose_rule = [this](std::string_view preset) -> std::optional<std::string> {
      presets_.emplace_back(preset);
      return rule_;
    };
  }

  void WriteProject(const std::string& name) {
    hostgen::OldProjectOptions single;
    single.single_unit = true;
    single.items = 2;
    hostgen::WriteOldProject(projects_ / name, single);
  }

  // A V16 project of two units packed as <name>.V16 into the projects folder.
  fs::path WriteArchive(const std::string& name) {
    hostgen::OldProjectOptions options;
    options.version = "V16";
    options.items = 2;
    hostgen::WriteOldProject(root_.path() / "src" / name, options);
    const fs::path archive = projects_ / (name + ".V16");
    hostgen::PackProjectArchive(root_.path() / "src" / name, archive, std::nullopt);
    return archive;
  }

  // The folder listed, the named rows chosen.
  void Choose(const std::vector<std::string>& names) {
    request_.rows = conversion::ListProjects(request_);
    for (conversion::ListedProject& row : request_.rows)
      row.chosen = std::find(names.begin(), names.end(), row.number) != names.end();
  }

  fixtures::ScratchFolder root_;
  fs::path projects_;
  conversion::ConversionRequest request_;
  std::optional<std::string> rule_ = std::string(conversion::kThreeDecimalsRule);
  std::vector<std::string> presets_;
};

TEST_F(ConversionJobTest, UpgradeTellsWhatItUpgradedAndWhatItLeftAlone) {
  fixtures::ScriptedUi ui;
  WriteProject("B");
  WriteProject("C");
  fixtures::WriteFile(projects_ / "bad.V16", "not an archive");
  const fs::path gone = WriteArchive("gone");
  Choose({"B", "bad.V16", "gone.V16"});
  fs::remove(gone);  // gone between the listing and the upgrade
  std::vector<std::string> relisted;
  request_.show_relisted = [&](const std::vector<conversion::ListedProject>& rows) {
    for (const conversion::ListedProject& row : rows) relisted.push_back(row.number);
  };

  const conversion::ConversionOutcome outcome = conversion::UpgradeProjects(request_);
  EXPECT_TRUE(outcome.ran);
  EXPECT_EQ(presets_, std::vector<std::string>{std::string(conversion::kThreeDecimalsRule)});
  EXPECT_EQ(outcome.upgraded, std::vector<std::string>{"B"});
  std::vector<std::string> skipped = outcome.skipped;
  std::sort(skipped.begin(), skipped.end());
  EXPECT_EQ(skipped, (std::vector<std::string>{"bad.V16", "gone.V16"}));
  EXPECT_TRUE(outcome.unchanged.empty()) << "an archive gone is no project upgraded before";
  const std::vector<std::string> messages = ui.Messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
    return message.find("gone.V16") != std::string::npos && message.find("已不存在") != std::string::npos;
  })) << ::testing::PrintToString(messages);
  EXPECT_FALSE(outcome.succeeded()) << "a project left alone was told as an error";
  EXPECT_EQ(Version(projects_ / "B"), "V16");
  EXPECT_EQ(Version(projects_ / "C"), "V2010") << "not chosen";
  EXPECT_EQ(relisted.size(), request_.rows.size() - 1);
  EXPECT_EQ(ui.Messages().back(), "升级完成！");

  // Chosen alone, a good project gives a clean outcome.
  Choose({"C"});
  EXPECT_TRUE(conversion::UpgradeProjects(request_).succeeded());
}

TEST_F(ConversionJobTest, AnUpgradeStoppedByAnErrorNamesTheProjectItStoppedAt) {
  fixtures::ScriptedUi ui;
  for (const char* name : {"P1", "P2", "P3"}) WriteProject(name);
  {
    platform::db::Connection work;
    work.open((projects_ / "P2" / "工程库.DB").string());
    work.exec("DROP TABLE 算量表");
  }
  Choose({"P1", "P2", "P3"});
  std::vector<std::string> chosen;
  for (const conversion::ListedProject& row : request_.rows) chosen.push_back(row.number);
  const std::size_t stop = static_cast<std::size_t>(std::find(chosen.begin(), chosen.end(), "P2") - chosen.begin());

  const conversion::ConversionOutcome outcome = conversion::UpgradeProjects(request_);
  EXPECT_FALSE(outcome.ran);
  EXPECT_EQ(outcome.stopped_at, "P2");
  EXPECT_EQ(outcome.upgraded, std::vector<std::string>(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(stop)));
  EXPECT_NE(outcome.error.find("算量表"), std::string::npos) << outcome.error;
  EXPECT_EQ(ui.Messages().back(), outcome.error);
  EXPECT_EQ(Version(projects_ / "P2"), "V2010");
  for (std::size_t i = stop + 1; i < chosen.size(); ++i) EXPECT_EQ(Version(projects_ / chosen[i]), "V2010") << chosen[i];
}

// A project of two units whose second cannot be upgraded: the error names the project's own folder and
// the project stays exactly as it was (the first unit not upgraded either), unmarked, nothing left
// beside it.
TEST_F(ConversionJobTest, AnUpgradeStoppedPartWayLeavesTheProjectAsItWas) {
  fixtures::ScriptedUi ui;
  hostgen::OldProjectOptions two_units;
  two_units.items = 2;
  hostgen::WriteOldProject(projects_ / "M", two_units);
  std::vector<std::string> units;
  for (const auto& entry : fs::directory_iterator(projects_ / "M"))
    if (fs::exists(entry.path() / "000.GC")) units.push_back(entry.path().filename().string());
  std::sort(units.begin(), units.end());
  ASSERT_EQ(units.size(), 2u);
  {
    platform::db::Connection work;
    work.open((projects_ / "M" / units.back() / "工程库.DB").string());
    work.exec("DROP TABLE 措施表");
  }
  Choose({"M"});
  const auto before = Snapshot(projects_ / "M");

  const conversion::ConversionOutcome outcome = conversion::UpgradeProjects(request_);
  EXPECT_EQ(outcome.stopped_at, "M");
  EXPECT_NE(outcome.error.find((projects_ / "M" / units.back()).string()), std::string::npos)
      << outcome.error;
  EXPECT_EQ(outcome.error.find(".kdxml-"), std::string::npos) << outcome.error;
  EXPECT_EQ(Snapshot(projects_ / "M"), before);
  EXPECT_EQ(conversion_fixtures::StagingLeft(projects_), 0);
}

// An upgrade that would change nothing says so and leaves the project's files as they are: one upgrade
// leaves what the next finds nothing to change in (the 定额专业 the first one added last stays there,
// every value in the column of its name).
TEST_F(ConversionJobTest, AProjectUpgradedBeforeIsToldApartAndLeftAsItIs) {
  fixtures::ScriptedUi ui;
  WriteProject("B");
  auto upgrade = [this] {
    Choose({"B"});
    return conversion::UpgradeProjects(request_);
  };
  auto changes_nothing = [&](const char* host) {
    SCOPED_TRACE(host);
    Choose({"B"});
    const auto before = Snapshot(projects_ / "B");
    const conversion::ConversionOutcome again = conversion::UpgradeProjects(request_);
    EXPECT_TRUE(again.succeeded());
    EXPECT_TRUE(again.upgraded.empty());
    EXPECT_EQ(again.unchanged, std::vector<std::string>{"B"});
    EXPECT_EQ(Snapshot(projects_ / "B"), before);
  };
  EXPECT_EQ(upgrade().upgraded, std::vector<std::string>{"B"});
  changes_nothing("V16 host");
  request_.host_is_v17 = true;
  EXPECT_EQ(upgrade().upgraded, std::vector<std::string>{"B"});
  changes_nothing("V17 host");
}

// The upgrade of X.V16 beside a folder X unpacks over X as the archiver would: the user's files that
// the archive does not hold stay.
TEST_F(ConversionJobTest, AnArchiveUpgradedOverItsFolderKeepsTheFilesTheArchiveDoesNotHold) {
  fixtures::ScriptedUi ui;
  const fs::path archive = WriteArchive("X");
  fixtures::WriteFile(projects_ / "X" / "用户备注.txt", "my notes");
  fixtures::WriteFile(projects_ / "X" / "附件" / "a.txt", "attached");
  Choose({"X.V16"});

  const conversion::ConversionOutcome outcome = conversion::UpgradeProjects(request_);
  EXPECT_TRUE(outcome.succeeded()) << outcome.error;
  EXPECT_EQ(outcome.upgraded, std::vector<std::string>{"X.V16"});
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_EQ(fixtures::ReadFile(projects_ / "X" / "用户备注.txt"), "my notes");
  EXPECT_EQ(fixtures::ReadFile(projects_ / "X" / "附件" / "a.txt"), "attached");
  EXPECT_EQ(Version(projects_ / "X"), "V16");
  EXPECT_EQ(IniReadString((projects_ / "X" / "000.GC").string(), "工程档案", "定额规则", ""), "工程项目");
  EXPECT_EQ(conversion_fixtures::StagingLeft(projects_), 0);
}

// A unit entry of the upgraded archive's project that cannot be read stops the upgrade, named: the
// archive and the folder stay as they were.
TEST_F(ConversionJobTest, AnUnreadableUnitOfAnArchiveIsAnErrorNamingIt) {
  fixtures::ScriptedUi ui;
  const fs::path archive = WriteArchive("X");
  fs::create_directories(projects_ / "X");
  fs::create_directory_symlink("13", projects_ / "X" / "13");  // a link to itself: every read fails
  Choose({"X.V16"});
  const auto before = Snapshot(projects_ / "X");
  const std::string archive_bytes = fixtures::ReadFile(archive);

  const conversion::ConversionOutcome outcome = conversion::UpgradeProjects(request_);
  EXPECT_FALSE(outcome.succeeded());
  EXPECT_NE(outcome.error.find((projects_ / "X" / "13" / "000.gc").string()), std::string::npos)
      << outcome.error;
  EXPECT_EQ(Snapshot(projects_ / "X"), before);
  EXPECT_EQ(fixtures::ReadFile(archive), archive_bytes);
  EXPECT_EQ(conversion_fixtures::StagingLeft(projects_), 0);
}

// An archive that cannot be deleted once its project is upgraded is an error naming it (the list
// would offer it again); the project is upgraded all the same.
TEST_F(ConversionJobTest, AnArchiveThatCannotBeDeletedIsAnErrorNamingIt) {
  fixtures::ScriptedUi ui;
  const fs::path archive = WriteArchive("X");
  const int descriptor = ::open(archive.c_str(), O_RDONLY);
  ASSERT_GE(descriptor, 0);
  int flags = 0;
  const bool immutable = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags |= FS_IMMUTABLE_FL, ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0);
  if (!immutable) {
    ::close(descriptor);
    GTEST_SKIP() << "the file system or the user cannot make a file undeletable here";
  }
  Choose({"X.V16"});
  const conversion::ConversionOutcome outcome = conversion::UpgradeProjects(request_);
  flags &= ~FS_IMMUTABLE_FL;
  ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
  ::close(descriptor);
  EXPECT_FALSE(outcome.succeeded());
  EXPECT_NE(outcome.error.find(archive.string()), std::string::npos) << outcome.error;
  EXPECT_TRUE(fs::exists(archive));
  EXPECT_EQ(Version(projects_ / "X"), "V16");
}

TEST_F(ConversionJobTest, TheQuantityRuleDecidesWhetherAndHowTheUpgradeRuns) {
  fixtures::ScriptedUi ui;
  WriteProject("B");
  Choose({"B"});
  const auto before = Snapshot(projects_);

  rule_.reset();  // cancelled: nothing changes, nothing is told
  const conversion::ConversionOutcome cancelled = conversion::UpgradeProjects(request_);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_FALSE(cancelled.ran);
  EXPECT_TRUE(cancelled.succeeded());
  EXPECT_EQ(Snapshot(projects_), before);
  EXPECT_TRUE(ui.Messages().empty());

  // The national rule without [工程量类型] would make every quantity whole: refused.
  fs::remove(root_.path() / "集成工具" / "GxZb.QnSys");
  rule_ = std::string(conversion::kNationalRule);
  const conversion::ConversionOutcome refused = conversion::UpgradeProjects(request_);
  EXPECT_NE(refused.error.find("工程量类型"), std::string::npos) << refused.error;
  EXPECT_TRUE(refused.stopped_at.empty());
  EXPECT_EQ(Snapshot(projects_), before);

  // A V17 host only stamps: no rule is asked.
  presets_.clear();
  request_.host_is_v17 = true;
  const conversion::ConversionOutcome stamped = conversion::UpgradeProjects(request_);
  EXPECT_TRUE(stamped.ran);
  EXPECT_TRUE(presets_.empty());
  EXPECT_EQ(Version(projects_ / "B"), "V17");
}

TEST_F(ConversionJobTest, ImportReplacesAnExistingProjectOnlyWhenTheUserSaysSo) {
  fixtures::ScriptedUi ui;
  hostgen::OldProjectOptions source;
  source.version = "V17";
  source.single_unit = true;
  source.items = 2;
  hostgen::WriteOldProject(root_.path() / "src" / "P", source);
  const fs::path archive = root_.path() / "in" / "P.2024.V17";
  hostgen::PackProjectArchive(root_.path() / "src" / "P", archive, std::nullopt);
  request_.archive = archive.string();
  rule_ = std::string(conversion::kNationalRule);
  int asked = 0;
  bool replace = false;
  request_.replace_existing = [&](std::string_view name, std::string_view) {
    ++asked;
    EXPECT_EQ(name, "P");
    return replace;
  };
  const fs::path project = root_.path() / "out" / "P";

  const conversion::ConversionOutcome imported = conversion::ImportProjectArchive(request_);
  EXPECT_TRUE(imported.ran);
  EXPECT_TRUE(imported.succeeded());
  EXPECT_EQ(imported.project_folder, request_.target_folder + "\\P");
  EXPECT_EQ(presets_, std::vector<std::string>{std::string(conversion::kNationalRule)});
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(Version(project), "V16");

  IniWriteString((project / "000.GC").string(), "工程档案", "备注", "the user's change");
  const auto before = Snapshot(project);
  const conversion::ConversionOutcome kept = conversion::ImportProjectArchive(request_);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(kept.ran);
  EXPECT_EQ(kept.error, "未导入，工程 P 保持原样。");
  EXPECT_EQ(Snapshot(project), before);

  rule_.reset();
  const conversion::ConversionOutcome cancelled = conversion::ImportProjectArchive(request_);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_TRUE(cancelled.succeeded());
  EXPECT_EQ(asked, 1);

  rule_ = std::string(conversion::kNationalRule);
  replace = true;
  EXPECT_TRUE(conversion::ImportProjectArchive(request_).ran);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(IniReadString((project / "000.GC").string(), "工程档案", "备注", ""), "");
}

}  // namespace
