// The window that the exports open: what it is given before it shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bidform/bid_window.h"
#include "common/files.h"
#include "common/settings.h"
#include "exports/exports.h"
#include "fixtures/scratch_folder.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace {

// What the window held when the backend was asked to show it; the user then closes it.
struct WindowSeen {
  bool host_is_v17 = false;
  std::string root_folder;
  std::string project_no;
  int left = 0;
  int top = 0;
};

// Stands in for the user: it copies the window's values while FormPbLz is still set, since the
// window is gone after the call, and refuses each prompt so that no test waits for an answer.
class WindowProbe : public platform::ui::DefaultBackend {
 public:
  platform::ui::Reply Ask(const platform::ui::Prompt& prompt) override {
    if (prompt.kind == platform::ui::PromptKind::kForm && FormPbLz != nullptr) {
      seen.push_back(
          {FormPbLz->host_is_v17, FormPbLz->RootFolder, FormPbLz->ProjectNo, FormPbLz->Left, FormPbLz->Top});
    }
    return platform::ui::Refusal(prompt);
  }
  std::vector<WindowSeen> seen;
};

class ExportWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KDXML_DRIVE_C", (scratch.path() / "c").c_str(), 1);
    KdXml_InitVar(3, platform::Utf8ToCp936(scratch.text()).c_str());
  }
  void TearDown() override { unsetenv("KDXML_DRIVE_C"); }
  void SetCurrentProject(const std::string& project) {
    KdXml_RefreshVar("", "", "", platform::Utf8ToCp936(project).c_str(), "", 0);
  }

  // scope refers to probe and is declared after it, so it is destroyed first. Both exist before
  // SetUp, so the InitVar call there already runs with the probe in place.
  fixtures::ScratchFolder scratch;
  WindowProbe probe;
  platform::ui::BackendScope scope{probe};
};

TEST_F(ExportWindowTest, ZjXmlTellsTheWindowItsRootVersionAndPlace) {
  struct Case {
    int version;
    bool host_is_v17;
  };
  // Taken before any window opens, to compare with the roots after each one closes.
  const std::vector<std::string> roots = DeleteTreeRoots();
  for (const Case& c : {Case{17, true}, Case{16, false}, Case{0, false}}) {
    SCOPED_TRACE(c.version);
    // The probe outlives each turn of the loop; without this the second turn would find two
    // entries and read the first one's values.
    probe.seen.clear();
    // The call passes the handle 9 and SetUp passed 3, but 0 is expected once the window has
    // closed.
    EXPECT_EQ(Zj_Xml(9, platform::Utf8ToCp936("/程序/").c_str(), c.version, 40, 50), 1);
    // The projects folder may be deleted in while the window is open only.
    EXPECT_EQ(DeleteTreeRoots(), roots);
    ASSERT_EQ(probe.seen.size(), 1u);
    EXPECT_EQ(probe.seen[0].host_is_v17, c.host_is_v17);
    EXPECT_EQ(probe.seen[0].root_folder, "/程序/");
    EXPECT_EQ(probe.seen[0].left, 40);
    EXPECT_EQ(probe.seen[0].top, 50);
    EXPECT_EQ(ApplicationHandle, 0u) << "the window gives the application handle back when it closes";
    EXPECT_EQ(FormPbLz, nullptr);
  }
}

TEST_F(ExportWindowTest, KdXmlPbShowsNothingWithoutACurrentProjectAndElseWorksInTheProgramFolder) {
  SetCurrentProject("");
  EXPECT_EQ(KdXml_Pb(), 1);
  EXPECT_TRUE(probe.seen.empty());

  SetCurrentProject("工程一");
  EXPECT_EQ(KdXml_Pb(), 1);
  ASSERT_EQ(probe.seen.size(), 1u);
  EXPECT_EQ(probe.seen[0].host_is_v17, 0);
  // KdXml_Pb takes no root argument: the window gets the base folder with a backslash added,
  // whereas Zj_Xml hands on its own argument unchanged.
  EXPECT_EQ(probe.seen[0].root_folder, scratch.text() + "\\");
  EXPECT_EQ(probe.seen[0].project_no, "工程一");
}

TEST_F(ExportWindowTest, SettingsFollowTheProgramFolderAndTheHost) {
  EXPECT_EQ(BaseDir, scratch.text());
  EXPECT_EQ(TempDir, scratch.text() + "\\Tmp");
  EXPECT_EQ(UserFilesDir, scratch.text() + "\\用户文件");
  EXPECT_EQ(ApplicationHandle, 3u);
  // The third text replaces the projects folder that InitVar derived from the base folder, and the
  // fourth becomes the current project.
  KdXml_RefreshVar(nullptr, nullptr, platform::Utf8ToCp936("/别处/用户文件").c_str(),
                   platform::Utf8ToCp936("工程二").c_str(), nullptr, 0);
  EXPECT_EQ(UserFilesDir, "/别处/用户文件");
  EXPECT_EQ(CurrentProjectName, "工程二");
}

TEST_F(ExportWindowTest, ProjectsFolderComesFromInitIniWhenItNamesOne) {
  fixtures::WriteFile(scratch.path() / "INIT.INI",
                      platform::Utf8ToCp936("[软件设置]\r\n工程目录=/数据/工程\r\n"));
  // SetUp called InitVar before INIT.INI existed, so a second call is needed for the file to
  // count.
  KdXml_InitVar(0, platform::Utf8ToCp936(scratch.text()).c_str());
  EXPECT_EQ(UserFilesDir, "/数据/工程");
}

TEST_F(ExportWindowTest, EmptyBaseFolderTakesTheHostExecutableFolder) {
  SetHostExeFolder(scratch.text() + "/宿主");
  KdXml_InitVar(0, "");
  // Reset before the checks, so that the setting does not reach later tests; BaseDir already has
  // its value from InitVar.
  SetHostExeFolder("");
  EXPECT_EQ(BaseDir, scratch.text() + "/宿主");
  // The test never makes 宿主 itself, so InitVar has to create it along with TMP.
  EXPECT_TRUE(std::filesystem::is_directory(scratch.path() / "宿主" / "TMP"));
}

}  // namespace
