// A refusal names the true cause first: what could not be written and why, before any work and before
// any program's banner, never a missing template or a bad input file where the disk or the folder is
// at fault. Unwritable folders are tried as the user nobody where the test is root (through setpriv,
// as the shared-folder tests run another user), else as the test's own user on a folder made
// read-only; a full disk is a small file system mounted on TMP (root only).
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/e2e_folders.h"
#include "e2e/program_folder_users.h"
#include "platform/shared_folders/change_rights.h"
#include "platform/shared_folders/system_reason.h"

namespace {

namespace fs = std::filesystem;

class TrueCauseTest : public e2e::ProgramFolderUsersTest {
 protected:
  void SetUp() override {
    ProgramFolderUsersTest::SetUp();
    ASSERT_EQ(OnRoot({"import", File("c.gxtb"), "--control-price", "--project-no", "P"}), 0) << output_;
    ASSERT_EQ(OnRoot({"pack-project", "P", File("fina.V17")}), 0) << output_;
    // A folder the user of the cases below may not write: another user's, or read-only.
    fs::create_directories(scratch_.path() / "ro");
    if (!CanRunAsOtherUser()) fs::permissions(scratch_.path() / "ro", static_cast<fs::perms>(0555));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(scratch_.path() / "ro", fs::perms::owner_all, fs::perm_options::add, ignored);
  }

  // `kdxml --root H COMMAND...`, as a user who may not write ro when asked.
  int OnRootAs(const std::vector<std::string>& command, bool user_who_may_not_write) {
    return user_who_may_not_write && CanRunAsOtherUser() ? RunAsOtherUser(command) : OnRoot(command);
  }
};

// Each refusal's first line says what failed and why, and nothing was packed or unpacked before it.
TEST_F(TrueCauseTest, AnOutputThatCannotBeWrittenIsRefusedFirstWithItsReason) {
  fs::create_directories(scratch_.path() / "mine.V17");
  fixtures::WriteFile(scratch_.path() / "mine.V17" / "keep.txt", "kept");
  const std::string denied = platform::SystemReasonText(EACCES);
  struct Case {
    const char* name;
    std::vector<std::string> command;
    bool as_user_who_may_not_write;
    std::string first_line;
    std::vector<std::string> unsaid;
  };
  const Case cases[] = {
      {"a folder given as the archive to write",
       {"pack-project", "P", "mine.V17", "--overwrite"},
       false,
       "kdxml: " + File("mine.V17") + " is a folder; OUT names the file to write",
       {"7z", "cannot put the archive"}},
      {"an archive in a folder the user may not write",
       {"pack-project", "P", "ro/P.V17"},
       true,
       "kdxml: cannot write the archive " + File("ro/P.V17") + " into " + File("ro") + ": " + denied +
           "; nothing was packed; its owner " + platform::UserName(::geteuid()) +
           " or the administrator may give this user the right to write it, or OUT may name a file in "
           "another folder",
       {"7z"}},
      {"an archive imported into a folder that cannot be made",
       {"convert", "import", "fina.V17", "--rule", "国标", "--target", "ro/new", "--host-version", "16"},
       true,
       "无法把 " + File("fina.V17") + " 解压到 " + File("ro/new/fina") + "：无法建立文件夹 " +
           File("ro/new") + "：" + denied + ": this user may not write " + File("ro") +
           " (owner root): its owner root or the administrator may give this user the right to write it",
       {"No such file or directory", "临时文件夹"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OnRootAs(c.command, c.as_user_who_may_not_write), 1) << output_;
    EXPECT_EQ(output_.substr(0, output_.find('\n')), c.first_line) << output_;
    for (const std::string& unsaid : c.unsaid) EXPECT_EQ(output_.find(unsaid), std::string::npos) << unsaid;
  }
  EXPECT_EQ(fixtures::ReadFile(scratch_.path() / "mine.V17" / "keep.txt"), "kept");
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(scratch_.path() / "ro"), fs::directory_iterator()),
            std::vector<fs::path>{});
}

// TMP on a full disk: the template's copy, or the load into it, cannot be written there. The reason
// comes first, the pre-check's error blames the staging folder (not the template, not the bid), and a
// browse names no staging database after its error.
TEST_F(TrueCauseTest, AFullDiskUnderTheStagingFolderIsToldAsSuch) {
  const std::uintmax_t template_size = fs::file_size(Root() / "ztb.db");
  struct Disk {
    const char* name;
    std::uintmax_t size;
    std::string reason;  // as the failed step tells it, in the user's words
  };
  // tmpfs counts whole pages: a disk smaller than the template, and one that holds the template only.
  for (const Disk& disk : {Disk{"no room for the template", 4096, platform::SystemReasonText(ENOSPC)},
                           Disk{"room for the template only", (template_size / 4096 + 2) * 4096,
                                platform::SystemReasonText(ENOSPC)}}) {
    SCOPED_TRACE(disk.name);
    const fs::path tmp = Root() / "TMP";
    {
      const e2e::TmpfsMount mount(tmp, disk.size, false);
      if (!mount.mounted()) GTEST_SKIP() << "no file system can be mounted here (needs root)";
      EXPECT_EQ(OnRoot({"precheck", File("b.gxtb"), "--json"}), 1) << output_;
      const nlohmann::json result = nlohmann::json::parse(output_.substr(output_.find('{')));
      const std::string error = result.value("error", "");
      EXPECT_NE(error.find(disk.reason), std::string::npos) << output_;
      EXPECT_NE(error.find(tmp.string()), std::string::npos) << output_;
      EXPECT_TRUE(result["messages"].back().get<std::string>().ends_with(error)) << output_;
      for (const char* blamed : {"模板库", "was not loaded", "请导入投标文件"})
        EXPECT_EQ(output_.find(blamed), std::string::npos) << blamed << "\n" << output_;
    }
    {
      const e2e::TmpfsMount mount(tmp, disk.size, false);
      EXPECT_EQ(OnRoot({"browse", File("b.gxtb")}), 1) << output_;
      EXPECT_NE(output_.find(disk.reason), std::string::npos) << output_;
      EXPECT_EQ(output_.find("staging: "), std::string::npos) << output_;
      EXPECT_EQ(output_.find("模板库"), std::string::npos) << output_;
    }
  }
}

// Gives the tree to `user` alone: folders `folder_mode`, files `file_mode`.
void GiveTo(const fs::path& tree, unsigned user, unsigned folder_mode, unsigned file_mode) {
  auto give = [&](const fs::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path;
    fs::permissions(path, static_cast<fs::perms>(fs::is_directory(path) ? folder_mode : file_mode));
  };
  give(tree);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) give(entry.path());
}

// Fills the file system of `folder` but for `room` bytes.
void FillBut(const fs::path& folder, std::uintmax_t room) {
  struct statvfs disk {};
  ASSERT_EQ(::statvfs(folder.c_str(), &disk), 0);
  const std::uintmax_t free = static_cast<std::uintmax_t>(disk.f_bfree) * disk.f_frsize;
  ASSERT_GT(free, room);
  fixtures::WriteFile(folder / "filler", std::string(free - room, 'x'));
}

// Another user's project, and a full disk, are told as what they are: B's recalculation of A's
// project says that B may not write it and whose it is (not a copy it could not make); B's upgrade of
// A's private project says that it is there and B may not read it (not that there is none); a copy of
// a project onto a full disk says the disk is full and names the project and the folder on that disk
// (not the private copy, not an I/O error); an import into a new folder on a full disk, which takes its
// folder away again, says the cause only (not that its work was removed under it).
TEST_F(TrueCauseTest, AnotherUsersProjectAndAFullDiskAreToldAsSuch) {
  constexpr unsigned kOwner = 4100;  // A: a user the system knows by number only
  const fs::path projects = Root() / "用户文件";
  const std::string owner = "(owner " + std::to_string(kOwner) + ")";
  const fs::path full_tmp = scratch_.path() / "full-tmp";
  struct Case {
    const char* name;
    bool as_other_user;
    std::function<std::unique_ptr<e2e::TmpfsMount>()> set_up;  // a full disk, when the case needs one
    std::vector<std::string> command;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> said;
    std::vector<std::string> unsaid;
  };
  const Case cases[] = {
      {"another user's project recalculated",
       true,
       [&] {
         GiveTo(projects / "P", kOwner, 0755, 0644);
         return nullptr;
       },
       {"host-recalc", "P"},
       {},
       {"this user may not write project P " + owner, (projects / "P").string()},
       {"cannot copy"}},
      {"another user's private project upgraded",
       true,
       [&] {
         EXPECT_EQ(Run({"make-project", (projects / "PRIV").string(), "--version", "V2010", "--units", "1", "--items", "3"}), 0);
         GiveTo(projects / "PRIV", kOwner, 0700, 0600);
         return nullptr;
       },
       {"convert", "upgrade", "PRIV", "--host-version", "16", "--rule", "国标"},
       {},
       {(projects / "PRIV").string() + " " + owner, "this user may not read"},
       {"no project PRIV"}},
      {"a project packed through a full temporary folder",
       false,
       [&] { return std::make_unique<e2e::TmpfsMount>(full_tmp, 64 * 1024, false); },
       {"pack-project", "P", File("pa.V17")},
       {{"TMPDIR", full_tmp.string()}},
       {platform::SystemReasonText(ENOSPC), (projects / "P").string(), "the disk of " + full_tmp.string() + " is full"},
       {"kdxml-pack-", std::strerror(EIO)}},
      {"a project upgraded on a full program disk",
       false,
       [&] {
         auto mount = std::make_unique<e2e::TmpfsMount>(projects, 4 << 20, false);
         if (!mount->mounted()) return mount;
         EXPECT_EQ(Run({"make-project", (projects / "OLD").string(), "--version", "V2010", "--units", "1", "--items", "3"}), 0);
         // The listing records each project's number before the disk fills.
         EXPECT_EQ(OnRoot({"convert", "list"}), 0) << output_;
         FillBut(projects, 16 * 1024);
         return mount;
       },
       {"convert", "upgrade", "OLD", "--host-version", "16", "--rule", "国标"},
       {},
       {platform::SystemReasonText(ENOSPC), (projects / "OLD").string(),
        "文件夹 " + projects.string() + " 所在的磁盘已满"},
       {".kdxml-unpack", platform::SystemReasonText(EIO)}},
      // The import takes its new folder away again: the full disk is the cause, and all that is said.
      {"a project imported into a new folder on a full program disk",
       false,
       [&] {
         auto mount = std::make_unique<e2e::TmpfsMount>(projects, 4 << 20, false);
         if (mount->mounted()) FillBut(projects, 128 * 1024);
         return mount;
       },
       {"import-headless", File("c.gxtb"), (projects / "NEW").string()},
       {},
       {platform::SystemReasonText(ENOSPC), (projects / "NEW").string()},
       {"was removed while this command wrote it", "the import did not end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.as_other_user && !CanRunAsOtherUser()) {
      std::cout << "skipped " << c.name << ": needs root and setpriv to run a command as another user\n";
      continue;
    }
    const std::unique_ptr<e2e::TmpfsMount> mount = c.set_up();
    if (mount && !mount->mounted()) {
      std::cout << "skipped " << c.name << ": no file system can be mounted here (needs root)\n";
      continue;
    }
    fixtures::KdxmlIo io;
    io.environment = c.environment;
    if (c.as_other_user) io.user = kOtherUser;
    EXPECT_EQ(OnRoot(c.command, io), 1) << output_;
    for (const std::string& said : c.said) EXPECT_NE(output_.find(said), std::string::npos) << said << "\n" << output_;
    for (const std::string& unsaid : c.unsaid) EXPECT_EQ(output_.find(unsaid), std::string::npos) << unsaid << "\n" << output_;
  }
}

}  // namespace
