// Files no user should hand the pre-check window, loaded through its button as a user would: each ends
// with a message or a finished run, never with a database opened outside the staging folder, a
// statement changed by a value, or a fault the sanitizers see.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/settings.h"
#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "hostgen/samples/sample_national.h"
#include "hostgen/samples/sample_xml.h"
#include "platform/shared_folders/paths.h"
#include "precheck/precheck_window.h"

namespace {

namespace fs = std::filesystem;

hostgen::SampleOptions SmallBid(std::vector<hostgen::AttributeRule> rules = {}) {
  hostgen::SampleOptions options;
  options.kind = hostgen::SampleKind::kBid;
  options.units = 2;
  options.items_per_unit = 3;
  options.quotas_per_item = 1;
  options.attribute_rules = std::move(rules);
  return options;
}

std::string Truncated(const std::string& text) { return text.substr(0, text.size() / 2); }

struct HostileFile {
  const char* what;
  std::string bytes;
  const char* message;  // part of the first message shown
  bool loads;           // the window connects, and a run then finishes
};

std::vector<HostileFile> HostileFiles() {
  return {
      {"an empty file", "", "", false},
      {"no XML", "项目 GXJS-2024", "", false},
      {"half of a bid file", Truncated(hostgen::SampleText(SmallBid())), "", false},
      {"a file of the national standard", hostgen::NationalSampleText({}), "该文件不属于区标准文件", false},
      {"no project name", hostgen::SampleText(SmallBid({{"建设项目", "项目名称", std::nullopt}})), "项目名称", false},
      {"an item without its quantity", hostgen::SampleText(SmallBid({{"清单项目", "工程量", std::nullopt}})),
       "工程量", false},
      {"a project name that climbs out of the staging folder",
       hostgen::SampleText(SmallBid({{"建设项目", "项目名称", "../../../逃出"}})), "导入完成！", true},
      {"numbers that are none, or out of range",
       hostgen::SampleText(SmallBid({{"清单项目", "工程量", "1e999"},
                                     {"清单项目", "综合单价", "nan"},
                                     {"清单项目", "综合合价", "-"},
                                     {"费用汇总明细", "金额", "-1e400"},
                                     {"费用汇总明细", "费率", "0x1p9999"}})),
       "导入完成！", true},
      {"quotes and statements in codes and names",
       hostgen::SampleText(SmallBid({{"清单项目", "编码", "1' or '1'='1"},
                                     {"清单项目", "名称", "\"; drop table 清单表; --"},
                                     {"单位工程", "工程名称", "x'); delete from 工程项目; --"}})),
       "导入完成！", true},
  };
}

TEST(PrecheckHostileInput, EachFileEndsWithAMessageOrAFinishedRun) {
  fixtures::ScratchFolder scratch;
  const fs::path root = scratch.path() / "程序";
  fixtures::MakeHostInstallation(root);
  SetHostExeFolder(root.string());
  const fs::path staging_root = platform::ResolvePath((root / "tmp").string());
  // Opens the file through the window's button and runs the checks.
  const auto open_and_run = [&](const std::string& file, const std::string& message, bool loads) {
    fixtures::ScriptedUi ui;
    precheck::TFormZtbWty window;
    window.FormShow();
    ui.ExpectOpenFile("", file);
    window.RzBitBtn1Click();
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_NE(ui.Messages().front().find(message), std::string::npos) << ui.Messages().front();
    EXPECT_EQ(window.SqConXmtb.is_open(), loads);
    if (window.SqConXmtb.is_open()) {
      const fs::path database = platform::ResolvePath(window.SqConXmtb.file()).lexically_normal();
      EXPECT_TRUE(database.string().starts_with(staging_root.string())) << database;
    }
    window.RzBitBtn3Click();
    EXPECT_EQ(window.RzLabel5.visible, loads) << ui.Messages().back();
    if (!loads) {
      EXPECT_EQ(ui.Messages().back(), "请导入投标文件或控制价文件！");
    }
    window.FormClose();
  };
  for (const HostileFile& c : HostileFiles()) {
    SCOPED_TRACE(c.what);
    const fs::path file = scratch.path() / "input.gxtb";
    fixtures::WriteFile(file, c.bytes);
    open_and_run(file.string(), c.message, c.loads);
  }
  // What is no regular file is refused with its name before it is read. (The open dialog adds its
  // extension to a name without one.)
  const fs::path folder = scratch.path() / "程序" / "目录.gxtb";
  const fs::path device = scratch.path() / "程序" / "zero.gxtb";
  fs::create_directories(folder);
  fs::create_symlink("/dev/zero", device);
  for (const auto& [path, reason] : {std::pair<fs::path, std::string>{folder, "这是一个文件夹，不是文件"},
                                     {device, "这不是普通文件（设备、管道或套接字），不能读取"}}) {
    SCOPED_TRACE(path);
    open_and_run(path.string(), "无法读取文件“" + path.string() + "”：" + reason, false);
  }
  // Nothing was written beside the program folder.
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(scratch.path())) beside.push_back(entry.path().filename().string());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"input.gxtb", "程序"}));
  SetHostExeFolder({});
}

}  // namespace
