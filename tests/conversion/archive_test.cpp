#include "conversion/archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "conversion_fixtures.h"
#include "fixtures/scratch_folder.h"
#include "hostgen/projects/project_archive.h"
#include "platform/process.h"
#include "platform/shared_folders/paths.h"

namespace {

namespace fs = std::filesystem;
using conversion::ArchiveSettings;
using conversion_fixtures::Snapshot;
using conversion_fixtures::TarEntry;
using conversion_fixtures::WriteTar;

const std::string kPassword = "Pw#12345";

ArchiveSettings TestSettings() {
  ArchiveSettings settings;
  settings.password = kPassword;
  return settings;
}

// A small project folder: 000.GC at the top, a unit folder with a database-like file.
void WriteProject(const fs::path& folder) {
  fixtures::WriteFile(folder / "000.GC", "[工程档案]\r\n定额规则=工程项目\r\n");
  fixtures::WriteFile(folder / "11" / "000.GC", "[工程档案]\r\n定额规则=广西建筑2013\r\n");
  fixtures::WriteFile(folder / "11" / "工程库.DB", std::string(3000, 'd'));
  fs::create_directories(folder / "empty");
}

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = dir_.path() / "work" / "target";
    fixtures::WriteFile(target_ / "keep.txt", "kept");
    fixtures::WriteFile(target_ / "11" / "old.txt", "old");
  }

  // Everything below the scratch folder except the archives folder: what an unpack may change.
  std::map<std::string, std::string> Outside() const { return Snapshot(dir_.path() / "work"); }

  fixtures::ScratchFolder dir_;
  fs::path target_;
};

TEST_F(ArchiveTest, AGoodArchiveLandsInTheTargetEqualToItsSource) {
  fs::path source = dir_.path() / "src" / "工程A";
  WriteProject(source);
  fs::path archive = dir_.path() / "in" / "-工程A 1.V16";  // a leading "-" and a blank
  hostgen::PackProjectArchive(source, archive, std::nullopt);

  fixtures::WriteFile(target_ / "000.gc", "older");  // replaced in its own spelling
  conversion::UnpackOutcome outcome = conversion::ExtractArchive(archive.string(), target_.string(), TestSettings());
  ASSERT_TRUE(outcome) << outcome.reason;

  std::map<std::string, std::string> expected = Snapshot(source);
  expected.erase("000.GC");
  expected["000.gc"] = fixtures::ReadFile(source / "000.GC");
  expected["keep.txt"] = "kept";
  expected["11/old.txt"] = "old";
  EXPECT_EQ(Snapshot(target_), expected);
  EXPECT_EQ(conversion_fixtures::StagingLeft(target_.parent_path()), 0);

  // Into a target that does not exist yet: exactly the source.
  fs::path fresh = dir_.path() / "work" / "new" / "工程A";
  ASSERT_TRUE(conversion::ExtractArchive(archive.string(), fresh.string(), TestSettings()));
  EXPECT_EQ(Snapshot(fresh), Snapshot(source));
}

// A project that appeared at the target while the archive was unpacked is kept when replacing was not
// agreed; the unpacked project goes with the private folder.
TEST_F(ArchiveTest, APlacementThatMayNotReplaceKeepsATargetThatAppearedMeanwhile) {
  const fs::path source = dir_.path() / "src" / "工程A";
  WriteProject(source);
  const fs::path archive = dir_.path() / "in" / "工程A.V16";
  hostgen::PackProjectArchive(source, archive, std::nullopt);
  const fs::path target = dir_.path() / "work" / "工程A";
  {
    conversion::StagedProject staged(target.string());
    const conversion::UnpackOutcome unpacked =
        staged.Unpack(archive.string(), conversion::WholeProjectRequest(), TestSettings());
    ASSERT_TRUE(unpacked) << unpacked.reason;
    fixtures::WriteFile(target / "用户备注.txt", "another command's");
    EXPECT_FALSE(staged.PutInPlace(false));
  }
  EXPECT_EQ(Snapshot(target), (std::map<std::string, std::string>{{"用户备注.txt", "another command's"}}));
  EXPECT_EQ(conversion_fixtures::StagingLeft(target.parent_path()), 0);
}

TEST_F(ArchiveTest, OtherExtensionsOpenWithThePasswordAndLandTheirTopFolder) {
  fs::path source = dir_.path() / "src" / "inner name";
  WriteProject(source);
  fs::path archive = dir_.path() / "in" / "工程B.gcz";
  hostgen::PackProjectArchive(source, archive, kPassword);

  fs::path destination = dir_.path() / "work" / "Tmp" / "工程B";
  conversion::UnpackOutcome outcome =
      conversion::ExtractProjectArchive(archive.string(), destination.string(), TestSettings());
  ASSERT_TRUE(outcome) << outcome.reason;
  EXPECT_EQ(Snapshot(destination), Snapshot(source));

  // A .V17 in lower case is a version archive: no password, content at the top.
  fs::path plain = dir_.path() / "in" / "工程C.v17";
  hostgen::PackProjectArchive(source, plain, std::nullopt);
  ArchiveSettings no_password;
  fs::path other = dir_.path() / "work" / "Tmp" / "工程C";
  ASSERT_TRUE(conversion::ExtractProjectArchive(plain.string(), other.string(), no_password));
  EXPECT_EQ(Snapshot(other), Snapshot(source));
}

// A single-stream archive (bzip2, gzip) of the file made by 7z itself.
fs::path Compressed(const fs::path& file, const fs::path& archive, const std::string& type) {
  const auto seven_zip = platform::FindProgram("7z");
  EXPECT_TRUE(seven_zip.has_value());
  const platform::RunResult run =
      platform::RunProgram(*seven_zip, {"a", "-t" + type, "-mx1", archive.string(), file.string()});
  EXPECT_TRUE(run.succeeded()) << run.output;
  return archive;
}

struct HostileCase {
  std::string name;
  std::string expected_reason;  // part of the message
};

class HostileArchiveTest : public ArchiveTest, public ::testing::WithParamInterface<HostileCase> {
 protected:
  // Builds the archive of the case; the settings may be tightened by it.
  fs::path MakeArchive(const std::string& name, ArchiveSettings& settings) {
    fs::path in = dir_.path() / "in";
    fs::create_directories(in);
    fs::path source = dir_.path() / "src" / "p";
    WriteProject(source);
    auto tar = [&](std::vector<TarEntry> entries) {
      entries.insert(entries.begin(), TarEntry{"000.GC", "x"});
      fs::path file = in / "hostile.V16";
      WriteTar(file, entries);
      return file;
    };
    if (name == "dotdot") return tar({{"../x", "escape"}});
    if (name == "absolute") return tar({{"/abs/x", "escape"}});
    if (name == "backslash") return tar({{"..\\x", "escape"}});
    if (name == "drive") return tar({{"C:x", "escape"}});
    if (name == "link_etc") return tar({{"etc", "", '2', "/etc"}});
    if (name == "link_up") return tar({{"up", "", '2', ".."}});
    if (name == "hard_link") return tar({{"h", "", '1', "000.GC"}});
    if (name == "fifo") return tar({{"f", "", '6'}});
    if (name == "too_large") {
      settings.max_bytes = 2000;
      return tar({{"big", std::string(2001, 'b')}});
    }
    if (name == "too_many") {
      settings.max_entries = 3;
      return tar({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    }
    if (name == "wrong_password" || name == "unset_password") {
      fs::path file = in / "p.gcz";
      hostgen::PackProjectArchive(source, file, std::string("other-pw"));
      if (name == "unset_password") settings.password.reset();
      return file;
    }
    if (name == "encrypted_v17") {
      fs::path file = in / "p.V17";
      hostgen::PackFolder(source, file, {.password = kPassword});
      return file;
    }
    if (name == "truncated" || name == "not_archive") {
      fs::path file = in / "p.V16";
      hostgen::PackProjectArchive(source, file, std::nullopt);
      std::string bytes = fixtures::ReadFile(file);
      fixtures::WriteFile(file, name == "truncated" ? bytes.substr(0, bytes.size() / 2) : "hello, world");
      return file;
    }
    if (name == "no_000_gc") {
      fs::path file = in / "p.V16";
      fs::remove(source / "000.GC");
      hostgen::PackProjectArchive(source, file, std::nullopt);
      return file;
    }
    if (name == "missing_file") return in / "none.V16";
    if (name == "no_entries") {  // a bare bzip2 stream: its listing names no entry and no size
      fixtures::WriteFile(in / "zeros", std::string(100000, '\0'));
      return Compressed(in / "zeros", in / "p.V16", "bzip2");
    }
    if (name == "understated_sizes") {
      // A gzip stream whose trailer claims 100 bytes for 20 MB: the listing passes, the unpack is
      // stopped as soon as its output passes the limit.
      settings.max_bytes = 1 << 20;
      fixtures::WriteFile(in / "zeros", std::string(20 << 20, '\0'));
      std::string bytes = fixtures::ReadFile(Compressed(in / "zeros", in / "p.gz", "gzip"));
      const char claimed[4] = {100, 0, 0, 0};
      bytes.replace(bytes.size() - 4, 4, claimed, 4);
      fixtures::WriteFile(in / "p.V16", bytes);
      return in / "p.V16";
    }
    if (name == "folder") return in;
    if (name == "device") return "/dev/zero";
    if (name == "no_archiver") {
      settings.archiver = "kdxml-no-such-7z";
      settings.program_folder = in.string();
      fs::path file = in / "p.V16";
      hostgen::PackProjectArchive(source, file, std::nullopt);
      return file;
    }
    ADD_FAILURE() << "unknown case " << name;
    return {};
  }
};

TEST_P(HostileArchiveTest, RefusedWholeWithNothingUnpacked) {
  const HostileCase& test = GetParam();
  ArchiveSettings settings = TestSettings();
  fs::path archive = MakeArchive(test.name, settings);
  std::map<std::string, std::string> before = Outside();

  conversion::UnpackOutcome outcome =
      conversion::ExtractProjectArchive(archive.string(), target_.string(), settings);
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.reason.find(test.expected_reason), std::string::npos) << outcome.reason;
  EXPECT_EQ(outcome.reason.find(kPassword), std::string::npos);
  EXPECT_EQ(Outside(), before);  // target as before, no staging, nothing beside it
  EXPECT_FALSE(fs::exists(dir_.path() / "x"));
  EXPECT_FALSE(fs::exists(dir_.path() / "work" / "x"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileArchiveTest,
    ::testing::Values(HostileCase{"dotdot", "不安全的路径：../x"},
                      HostileCase{"absolute", "不安全的路径：/abs/x"},
                      HostileCase{"backslash", "不安全的路径：..\\x"},
                      HostileCase{"drive", "不安全的路径：C:x"},
                      HostileCase{"link_etc", "链接或特殊文件：etc"},
                      HostileCase{"link_up", "链接或特殊文件：up"},
                      HostileCase{"hard_link", "链接或特殊文件：h"},
                      HostileCase{"fifo", "链接或特殊文件：f"},
                      HostileCase{"too_large", "大小超过限制"},
                      HostileCase{"too_many", "条目数超过限制"},
                      HostileCase{"wrong_password", "密码不正确"},
                      HostileCase{"unset_password", "未设置压缩包密码"},
                      HostileCase{"encrypted_v17", "需要密码"},
                      HostileCase{"truncated", "已损坏"},
                      HostileCase{"not_archive", "不是压缩包"},
                      HostileCase{"no_000_gc", "缺少 000.GC"},
                      HostileCase{"no_entries", "没有条目"},
                      HostileCase{"understated_sizes", "超过限制"},
                      HostileCase{"missing_file", "文件不存在"},
                      HostileCase{"folder", "这是一个文件夹，不是文件"},
                      HostileCase{"device", "这不是普通文件（设备、管道或套接字），不能读取"},
                      HostileCase{"no_archiver", "找不到压缩程序"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ArchiveTest, AFileOverAnExistingFolderIsRefusedBeforeAnythingMoves) {
  fs::path source = dir_.path() / "src" / "p";
  WriteProject(source);
  fs::remove_all(source / "empty");
  fixtures::WriteFile(source / "empty", "now a file");
  fs::create_directories(target_ / "empty" / "inner");
  fs::path archive = dir_.path() / "in" / "p.V16";
  hostgen::PackProjectArchive(source, archive, std::nullopt);
  // Unpacked into the folder, or over a copy of it (an upgrade): the folder is named where it is.
  for (const bool over_copy : {false, true}) {
    SCOPED_TRACE(over_copy ? "over a copy" : "into the folder");
    std::map<std::string, std::string> before = Outside();
    conversion::UnpackOutcome outcome;
    if (over_copy) {
      conversion::StagedProject staged(target_.string());
      outcome = staged.Unpack(archive.string(), conversion::WholeProjectRequest(), TestSettings(), true);
    } else {
      outcome = conversion::ExtractArchive(archive.string(), target_.string(), TestSettings());
    }
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.reason.find("文件与已有的文件夹同名：" + platform::ShownPath((target_ / "empty").string())),
              std::string::npos)
        << outcome.reason;
    EXPECT_EQ(Outside(), before);
  }
}

TEST_F(ArchiveTest, DeleteFolderEmptiesWithoutFollowingLinks) {
  EXPECT_FALSE(conversion::DeleteFolder("", true));
  EXPECT_FALSE(conversion::DeleteFolder((dir_.path() / "missing").string(), true));

  fs::path outside = dir_.path() / "outside";
  fixtures::WriteFile(outside / "precious.txt", "p");
  fs::path folder = dir_.path() / "del";
  fixtures::WriteFile(folder / "a" / "b.txt", "b");
  fixtures::WriteFile(folder / ".hidden", "h");
  fs::create_directory_symlink(outside, folder / "link");
  fs::create_directory_symlink(outside, dir_.path() / "link_to_outside");

  // A folder that is itself a link is refused, and what it points at stays.
  EXPECT_FALSE(conversion::DeleteFolder((dir_.path() / "link_to_outside").string(), false));
  EXPECT_TRUE(fs::exists(outside / "precious.txt"));

  EXPECT_TRUE(conversion::DeleteFolder(folder.string(), false));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_TRUE(fs::exists(outside / "precious.txt"));

  // Goes on past what it cannot delete, and says so.
  if (geteuid() != 0) {
    fixtures::WriteFile(folder / "locked" / "x.txt", "x");
    fixtures::WriteFile(folder / "z.txt", "z");
    chmod((folder / "locked").c_str(), 0500);
    EXPECT_FALSE(conversion::DeleteFolder(folder.string(), true));
    EXPECT_FALSE(fs::exists(folder / "z.txt"));
    chmod((folder / "locked").c_str(), 0700);
  }
  EXPECT_TRUE(conversion::DeleteFolder(folder.string(), true));
  EXPECT_FALSE(fs::exists(folder));
}

// The project a new one replaces goes with the private folder: its links go as links, and what they
// lead to (a folder and a file outside the project) stays whole.
TEST_F(ArchiveTest, AReplacedProjectGoesWithoutFollowingItsLinks) {
  const fs::path outside = dir_.path() / "outside";
  fixtures::WriteFile(outside / "precious.txt", "p");
  fs::create_directory_symlink(outside, target_ / "11" / "linked");
  fs::create_symlink(outside / "precious.txt", target_ / "工程库.DB");
  const std::map<std::string, std::string> kept = Snapshot(outside);
  {
    conversion::StagedProject staged(target_.string());
    ASSERT_TRUE(staged.MakeEmpty());
    fixtures::WriteFile(staged.project() / "000.GC", "new");
    ASSERT_TRUE(staged.PutInPlace(true));
  }
  EXPECT_EQ(Snapshot(target_), (std::map<std::string, std::string>{{"000.GC", "new"}}));
  EXPECT_EQ(Snapshot(outside), kept);
  EXPECT_EQ(conversion_fixtures::StagingLeft(target_.parent_path()), 0);
}

// A project folder made from an archive has the permissions of any folder made here, not those of the
// private staging folder it was unpacked into.
TEST_F(ArchiveTest, AProjectFolderMadeFromAnArchiveHasTheUsualPermissions) {
  fs::path source = dir_.path() / "src" / "p";
  WriteProject(source);
  fs::path archive = dir_.path() / "in" / "p.V16";
  hostgen::PackProjectArchive(source, archive, std::nullopt);
  const fs::path fresh = dir_.path() / "work" / "new";
  ASSERT_TRUE(conversion::ExtractArchive(archive.string(), fresh.string(), TestSettings()));
  const fs::path made = dir_.path() / "work" / "made";
  fs::create_directory(made);
  EXPECT_EQ(fs::status(fresh).permissions(), fs::status(made).permissions());
}

// A limit set to something that is not a whole number above zero is refused with a message naming
// it, not left at its default unseen; every unpack is refused while it stands.
TEST_F(ArchiveTest, ALimitThatIsNoPositiveNumberIsRefused) {
  for (const char* setting : {"KDXML_ARCHIVE_MAX_BYTES", "KDXML_ARCHIVE_MAX_ENTRIES", "KDXML_ARCHIVE_SECONDS"}) {
    for (const char* value : {"abc", "-5", "0", "12x"}) {
      SCOPED_TRACE(std::string(setting) + "=" + value);
      setenv(setting, value, 1);
      const ArchiveSettings settings = conversion::ArchiveSettingsFromEnvironment("");
      unsetenv(setting);
      EXPECT_NE(settings.setting_problem.find(setting), std::string::npos) << settings.setting_problem;
      const conversion::UnpackOutcome outcome =
          conversion::ExtractArchive((dir_.path() / "none.V16").string(), target_.string(), settings);
      EXPECT_FALSE(outcome.ok);
      EXPECT_NE(outcome.reason.find(setting), std::string::npos) << outcome.reason;
    }
  }
  setenv("KDXML_ARCHIVE_MAX_ENTRIES", "7", 1);
  const ArchiveSettings settings = conversion::ArchiveSettingsFromEnvironment("");
  unsetenv("KDXML_ARCHIVE_MAX_ENTRIES");
  EXPECT_EQ(settings.setting_problem, "");
  EXPECT_EQ(settings.max_entries, 7u);
}

}  // namespace
