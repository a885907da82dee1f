// The plug-in as a host loads it: dlopen of libkdxml.so, the five exports called with code-page-936
// texts.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixtures/scratch_folder.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using fixtures::ReadFile;
using fixtures::ScratchFolder;
using fixtures::WriteFile;

// Owns the loaded library and the addresses of its five exports. dlsym gives untyped addresses, so
// the function types above the constructor have to match the library's signatures by hand; the
// compiler can't check them.
struct Plugin {
  using InitVar = void (*)(std::uint32_t, const char*);
  using RefreshVar = void (*)(const char*, const char*, const char*, const char*, const char*, std::int32_t);
  using Pb = std::int32_t (*)();
  using Xml = std::int32_t (*)(std::uint32_t, const char*, std::int32_t, std::int32_t, std::int32_t);
  using XmlTb = std::int32_t (*)(std::int32_t, const char*, const char*, const char*);

  // RTLD_NOW binds the library's undefined functions at load, so a missing one fails here and not
  // in the middle of a test. RTLD_LOCAL keeps its symbols from serving libraries loaded later.
  Plugin() : handle(dlopen(KDXML_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL)) {
    if (handle == nullptr) return;
    init_var = reinterpret_cast<InitVar>(dlsym(handle, "KdXml_InitVar"));
    refresh_var = reinterpret_cast<RefreshVar>(dlsym(handle, "KdXml_RefreshVar"));
    pb = reinterpret_cast<Pb>(dlsym(handle, "KdXml_Pb"));
    zj_xml = reinterpret_cast<Xml>(dlsym(handle, "Zj_Xml"));
    zj_xml_tb = reinterpret_cast<XmlTb>(dlsym(handle, "Zj_XmlTb"));
  }
  ~Plugin() {
    if (handle != nullptr) dlclose(handle);
  }
  // A copy would close the same handle a second time in its destructor.
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;
  bool complete() const { return init_var && refresh_var && pb && zj_xml && zj_xml_tb; }

  void* handle;
  InitVar init_var = nullptr;
  RefreshVar refresh_var = nullptr;
  Pb pb = nullptr;
  Xml zj_xml = nullptr;
  XmlTb zj_xml_tb = nullptr;
};

std::string Cp936(const std::string& utf8) { return platform::Utf8ToCp936(utf8); }

// A program folder with a Chinese name, drive C mapped into the scratch folder.
class PluginTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so no test calls through a null
  // pointer. The handle is checked first, while dlerror still tells of the failed dlopen. Drive C
  // is mapped before any export is called.
  void SetUp() override {
    ASSERT_NE(plugin.handle, nullptr) << dlerror();
    ASSERT_TRUE(plugin.complete()) << "an export is missing from " << KDXML_PLUGIN_PATH;
    setenv("KDXML_DRIVE_C", (scratch / "c").c_str(), 1);
  }
  // The variable belongs to the whole process and would otherwise name this test's scratch folder
  // in the next test.
  void TearDown() override { unsetenv("KDXML_DRIVE_C"); }

  // May be called again within a test to change the current project. The converted texts are
  // temporaries that live only until their call returns.
  void InitHost(const std::string& project) {
    plugin.init_var(7, Cp936(program.string()).c_str());
    plugin.refresh_var("a", "b", Cp936((program / "用户文件").string()).c_str(), Cp936(project).c_str(), "e",
                       6);
  }
  std::string RootArgument() const { return Cp936(program.string() + "\\"); }

  // The order of these members matters: program is made from scratch, and plugin, declared last,
  // is destroyed first, so the library is closed before the scratch folder goes.
  ScratchFolder scratch;
  fs::path program = scratch.path() / "程序目录";
  Plugin plugin;
};

TEST_F(PluginTest, InitVarMakesTheProgramFoldersAndTheMappedTempOfDriveC) {
  // The INI file names another projects folder, yet 用户文件 is still expected in the program folder.
  WriteFile(program / "INIT.INI", Cp936("[软件设置]\r\n工程目录=D:\\别处\r\n"));
  plugin.init_var(1, Cp936(program.string()).c_str());
  for (const char* folder : {"TMP", "用户文件", "备份文件"}) {
    EXPECT_TRUE(fs::is_directory(program / folder)) << folder;
  }
  EXPECT_TRUE(fs::is_directory(scratch.path() / "c" / "Temp"));
}

// The first call comes before any InitVar; the check of TMP at the end shows that InitVar still
// did its work after it.
TEST_F(PluginTest, RefreshVarWithNullTextsBeforeOrAfterInitVarFailsNothing) {
  plugin.refresh_var(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  InitHost("");
  plugin.refresh_var(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_TRUE(fs::is_directory(program / "TMP"));
}

TEST_F(PluginTest, WindowExportsReturnOneWithAndWithoutACurrentProject) {
  InitHost("");
  testing::internal::CaptureStdout();
  EXPECT_EQ(plugin.pb(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  InitHost("工程一");
  EXPECT_EQ(plugin.pb(), 1);
  EXPECT_EQ(plugin.zj_xml(0, RootArgument().c_str(), 16, 10, 20), 1);
  // Neither 无.gxtb nor the folder 工程二 exists, and the result is still 1.
  EXPECT_EQ(plugin.zj_xml_tb(0, RootArgument().c_str(), Cp936((scratch.path() / "无.gxtb").string()).c_str(),
                             Cp936((program / "用户文件" / "工程二").string()).c_str()),
            1);
}

TEST_F(PluginTest, ZjXmlMarksTheTenderFlagInTheCurrentProjectOnlyWhenItsFileExists) {
  const fs::path project_file = program / "用户文件" / "工程一" / "000.GC";
  WriteFile(project_file, Cp936("[工程档案]\r\n工程名称=甲\r\n"));
  InitHost("工程一");
  EXPECT_EQ(plugin.zj_xml(0, RootArgument().c_str(), 17, 0, 0), 1);
  // The file starts without a section 工程文件, so the call has to add both the section and the key.
  // The file is in code page 936, hence the converted search text.
  EXPECT_NE(ReadFile(project_file).find(Cp936("[工程文件]\r\n招标文件=1")), std::string::npos)
      << platform::Cp936ToUtf8(ReadFile(project_file));

  // 工程三 has no folder: the call still returns 1 and must not create one.
  InitHost("工程三");
  EXPECT_EQ(plugin.zj_xml(0, RootArgument().c_str(), 17, 0, 0), 1);
  EXPECT_FALSE(fs::exists(program / "用户文件" / "工程三"));
}

TEST_F(PluginTest, ZjXmlMarksNothingOutsideTheProjectsFolder) {
  // A current project ".." would name the program folder's own 000.GC.
  const fs::path outside = program / "000.GC";
  // The file has to exist, since a project without its file is not marked anyway and the test
  // would then prove nothing.
  WriteFile(outside, "[x]\r\n");
  InitHost("..");
  EXPECT_EQ(plugin.zj_xml(0, RootArgument().c_str(), 17, 0, 0), 1);
  EXPECT_EQ(ReadFile(outside), "[x]\r\n");
}

}  // namespace
