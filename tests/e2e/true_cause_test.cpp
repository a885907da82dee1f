// A refusal names the true cause first: what could not be written and why, before any work and before
// any program's banner, never a missing template or a bad input file where the disk or the folder is
// at fault. Unwritable folders are tried as the user nobody where the test is root (through setpriv,
// as the shared-folder tests run another user), else as the test's own user on a folder made
// read-only; a full disk is a small file system mounted on TMP (root only).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/e2e_folders.h"
#include "e2e/program_folder_users.h"
#include "platform/system_reason.h"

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
           "; nothing was packed",
       {"7z"}},
      {"an archive imported into a folder that cannot be made",
       {"convert", "import", "fina.V17", "--rule", "国标", "--target", "ro/new", "--host-version", "16"},
       true,
       "无法把 " + File("fina.V17") + " 解压到 " + File("ro/new/fina") + "：无法建立文件夹 " +
           File("ro/new") + "：" + denied,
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
    std::string reason;  // as the failed step tells it: the copy in the user's words, the database's
                         // write as the operating system words it
  };
  // tmpfs counts whole pages: a disk smaller than the template, and one that holds the template only.
  for (const Disk& disk :
       {Disk{"no room for the template", 4096, platform::SystemReasonText(ENOSPC)},
        Disk{"room for the template only", (template_size / 4096 + 2) * 4096, std::strerror(ENOSPC)}}) {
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

}  // namespace
