// Bad exchange files through both roads of the import (the window road through the scripted UI, the
// headless road through Zj_XmlTb). Every case ends with a message that names the problem; a refused
// file leaves the program folder, projects folder included, exactly as it was; an imported one adds
// its project and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_folders.h"
#include "exports/exports.h"
#include "fixtures/host_installation.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
using e2e::Listing;
using e2e::ListingOf;
using e2e::TmpfsMount;
using hostgen::SampleKind;

enum class Road { kWindow, kHeadless };

// How the import of a file ends.
enum class End {
  kRefusedOnLoad,  // refused when the file is read, before a project number is asked
  kRefused,        // refused after the number; nothing of the project is left
  kImported,       // the project is made; what the file lacked is reported
};

// The listing without the entries of one project folder.
Listing Without(Listing listing, const std::string& project) {
  std::erase_if(listing, [&](const auto& entry) {
    return entry.first == project || entry.first.starts_with(project + "/");
  });
  return listing;
}

bool AnyContains(const std::vector<std::string>& messages, const std::string& part) {
  return std::any_of(messages.begin(), messages.end(),
                     [&](const std::string& message) { return message.find(part) != std::string::npos; });
}

std::string Joined(const std::vector<std::string>& messages) {
  std::string text;
  for (const auto& message : messages) text += "[" + message + "]\n";
  return text;
}

// A small sample: one unit with every section, of the kind the road imports.
hostgen::SampleOptions SmallSample(SampleKind kind, std::vector<hostgen::AttributeRule> rules = {}) {
  hostgen::SampleOptions options;
  options.kind = kind;
  options.units = 1;
  options.items_per_unit = 3;
  options.quotas_per_item = 1;
  options.attribute_rules = std::move(rules);
  return options;
}

std::string Sample(SampleKind kind, std::vector<hostgen::AttributeRule> rules = {}) {
  return hostgen::SampleText(SmallSample(kind, std::move(rules)));
}

// The sample with its declaration naming another encoding, the rest converted to code page 936.
std::string InCp936(SampleKind kind, const std::string& declaration) {
  std::string text = Sample(kind);
  text = text.substr(text.find("?>") + 2);
  return declaration + platform::Utf8ToCp936(text);
}

// The sample with `inner` put right after the opening tag of the first `element`.
std::string WithInside(SampleKind kind, const std::string& element, const std::string& inner) {
  std::string text = Sample(kind);
  const std::size_t open = text.find("<" + element + ">");
  if (open == std::string::npos) return text;
  return text.insert(open + element.size() + 2, inner);
}

std::string Repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

constexpr int kDeep = 20000;

// A top-level division whose nested divisions go kDeep levels down.
std::string DeepDivisions(SampleKind kind) {
  const std::string nested = Repeated(R"(<分部 编号="1" 名称="深" 备注="" 是否税前项目="false">)", kDeep);
  return WithInside(
      kind, "分部分项",
      R"(<分部 编号="01" 名称="顶" 备注="" 是否税前项目="false">)" + nested + Repeated("</分部>", kDeep + 1));
}

// A fee-summary group whose rows go kDeep levels down.
std::string DeepFeeSummary(SampleKind kind) {
  const std::string row =
      R"(<费用汇总明细 序号="1" 费用代码="A" 费用名称="深" 计算基础="" 计算基数="" 费率="" 金额="1" )"
      R"(费用类别="1" 备注=""/>)";
  std::string nested = Repeated(
      R"(<费用汇总明细 序号="1" 费用代码="A" 费用名称="深" 计算基础="" 计算基数="" 费率="" 金额="1" )"
      R"(费用类别="1" 备注="">)",
      kDeep);
  return WithInside(kind, "费用汇总",
                    R"(<费用汇总分部 取费标准ID="0">)" + nested + row + Repeated("</费用汇总明细>", kDeep) +
                        "</费用汇总分部>");
}

// A text with everything a name must not smuggle anywhere: quotes, the separators of INI values and
// lists, a line break, a path out of the folder.
const std::string kHostileName = "甲\"乙'丙|丁;戊=己\n庚..\\..\\..\\外面/../辛";

struct BadInput {
  std::string label;                             // ASCII, for the test name
  std::function<std::string(SampleKind)> bytes;  // the file, for the kind of file the road imports
  std::string message;                           // part of a message the user sees; empty: no message
  End end;
};

void PrintTo(const BadInput& input, std::ostream* out) { *out << input.label; }

std::vector<BadInput> BadInputs() {
  using Rule = hostgen::AttributeRule;
  auto text = [](std::string bytes) { return [bytes](SampleKind) { return bytes; }; };
  auto sample_with = [](std::vector<Rule> rules) {
    return [rules](SampleKind kind) { return Sample(kind, rules); };
  };
  return {
      {"EmptyFile", text(""), "文件是空的", End::kRefusedOnLoad},
      {"BlanksOnly", text(" \r\n\t "), "没有任何元素", End::kRefusedOnLoad},
      {"PlainText", text("这不是交换文件，只是一段文字。\r\n"), "没有任何元素", End::kRefusedOnLoad},
      {"BinaryBytes", text(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18)), "UTF-8",
       End::kRefusedOnLoad},
      {"TruncatedBetweenElements",
       [](SampleKind kind) {
         const std::string text = Sample(kind);
         return text.substr(0, text.find('>', text.size() / 2) + 1);
       },
       "不完整", End::kRefusedOnLoad},
      {"TruncatedInsideAnAttribute",
       [](SampleKind kind) {
         const std::string text = Sample(kind);
         return text.substr(0, text.find("=\"", text.size() / 2) + 3);
       },
       "不完整", End::kRefusedOnLoad},
      {"MismatchedEndTag",
       text(R"(<?xml version="1.0" encoding="UTF-8"?><建设项目><单项工程></单位工程></建设项目>)"),
       "结束标记", End::kRefusedOnLoad},
      {"WrongRoot", text(R"(<?xml version="1.0" encoding="UTF-8"?><工程 项目名称="x"/>)"),
       "没有元素 建设项目", End::kRefusedOnLoad},
      {"ProjectElementBelowTheRoot",
       [](SampleKind kind) {
         std::string text = Sample(kind);
         const std::size_t body = text.find("?>") + 2;
         return text.substr(0, body) + "<交换文件>" + text.substr(body) + "</交换文件>";
       },
       "没有元素 建设项目", End::kRefusedOnLoad},
      {"DeclarationAndCommentOnly", text(R"(<?xml version="1.0" encoding="UTF-8"?><!-- <建设项目/> -->)"),
       "没有任何元素", End::kRefusedOnLoad},
      {"UnknownEncoding",
       [](SampleKind kind) { return InCp936(kind, R"(<?xml version="1.0" encoding="BIG5"?>)"); }, "BIG5",
       End::kRefusedOnLoad},
      {"Cp936WithoutDeclaration", [](SampleKind kind) { return InCp936(kind, R"(<?xml version="1.0"?>)"); },
       "UTF-8", End::kRefusedOnLoad},
      {"Cp936Declared",
       [](SampleKind kind) { return InCp936(kind, R"(<?xml version="1.0" encoding="GBK"?>)"); }, "",
       End::kImported},
      // The long value is made when the case runs: gtest copies every parameter many times when it
      // registers the cases, in each start of the test program.
      {"HugeAttribute",
       [](SampleKind kind) { return Sample(kind, {{"单位工程", "工程名称", Repeated("大", 1'000'000)}}); }, "",
       End::kImported},
      {"DeeplyNestedDivisions", DeepDivisions, "", End::kImported},
      {"DeeplyNestedFeeSummary", DeepFeeSummary, "", End::kImported},
      {"NumbersThatAreNotNumbers",
       sample_with(
           {{"清单项目", "工程量", "十二"}, {"清单项目", "综合单价", "1,5"}, {"单位工程", "总造价", "0x"}}),
       "的属性 综合单价=“1,5”", End::kImported},
      {"HostileUnitName", sample_with({{"单位工程", "工程名称", kHostileName}}), "", End::kImported},
      {"HostileProjectNameAndNumber",
       sample_with({{"建设项目", "项目名称", kHostileName}, {"建设项目", "项目编号", kHostileName}}), "",
       End::kImported},
      {"HostileFeeStandardName", sample_with({{"取费标准明细", "取费标准名称", kHostileName}}),
       "取费标准名称", End::kImported},
      {"HostileFeeStandardId",
       sample_with({{"取费标准明细", "取费标准ID", kHostileName},
                    {"清单项目", "取费标准ID", kHostileName},
                    {"费用汇总分部", "取费标准ID", kHostileName}}),
       "取费标准", End::kImported},
      {"HostileCodes",
       sample_with({{"清单项目", "编码", kHostileName},
                    {"定额项目", "编码", kHostileName},
                    {"工料机子目", "编码", kHostileName}}),
       "", End::kImported},
  };
}

// A host installation in a scratch folder whose projects folder already holds a project, and a
// folder for the exchange files beside it.
class ProgramFolder {
 public:
  ProgramFolder() {
    fixtures::MakeHostInstallation(scratch_.path());
    fixtures::WriteFile(Projects() / "旧工程" / "000.GC", "[工程档案]\r\n工程号=旧工程\r\n");
    fixtures::WriteFile(Projects() / "旧工程" / "41" / "000.GC", "[工程档案]\r\n工程号=41\r\n");
  }

  const fs::path& Root() const { return scratch_.path(); }
  fs::path Projects() const { return Root() / "用户文件"; }

  fs::path WriteExchangeFile(const std::string& bytes) const {
    const fs::path file = Root() / "交换文件" / "导入.gxtb";
    fixtures::WriteFile(file, bytes);
    return file;
  }

  // Imports the file on a road into the project `number` of the projects folder; the messages shown.
  std::vector<std::string> Import(Road road, const fs::path& file, const std::string& number, End end) const {
    fixtures::ScriptedUi ui;
    const std::string root_text = platform::Utf8ToCp936(Root().string() + "/");
    if (road == Road::kWindow) {
      ui.ExpectForm("电子标", {"BitBtn4"});
      ui.ExpectOpenFile("", file.string());
      if (end != End::kRefusedOnLoad) ui.ExpectInput("请输入工程号", number);
      EXPECT_EQ(Zj_Xml(0, root_text.c_str(), 17, 0, 0), 1);
    } else {
      const std::string file_text = platform::Utf8ToCp936(file.string());
      const std::string project_text = platform::Utf8ToCp936(root_text + "用户文件\\" + number);
      EXPECT_EQ(Zj_XmlTb(0, root_text.c_str(), file_text.c_str(), project_text.c_str()), 1);
    }
    return ui.Messages();
  }

 private:
  fixtures::ScratchFolder scratch_;
};

// Checks what an import left: a refusal nothing, an import its project and nothing more.
void ExpectLeftBehind(const Listing& before, const Listing& after, End end, const std::string& project) {
  if (end == End::kImported) {
    EXPECT_TRUE(after.contains("用户文件/" + project + "/工程库.DB"));
    EXPECT_TRUE(Without(after, "用户文件/" + project) == before) << "changed outside the new project";
  } else {
    EXPECT_TRUE(after == before) << "the program folder changed";
  }
}

class BadInputTest : public testing::TestWithParam<std::tuple<BadInput, Road>> {};

TEST_P(BadInputTest, EndsWithAMessageAndLeavesNothingElseChanged) {
  const auto& [input, road] = GetParam();
  const ProgramFolder folder;
  const fs::path file = folder.WriteExchangeFile(
      input.bytes(road == Road::kWindow ? SampleKind::kTender : SampleKind::kControlPrice));
  const Listing before = ListingOf(folder.Root());

  const std::vector<std::string> messages = folder.Import(road, file, "新", input.end);

  ExpectLeftBehind(before, ListingOf(folder.Root()), input.end, "新");
  // Nothing of the platform reaches the user as an error of the import.
  EXPECT_FALSE(AnyContains(messages, "导入出错")) << Joined(messages);
  if (input.message.empty()) {
    const std::vector<std::string> done =
        road == Road::kWindow ? std::vector<std::string>{"转换完毕!"} : std::vector<std::string>{};
    EXPECT_EQ(messages, done) << Joined(messages);
  } else {
    EXPECT_TRUE(AnyContains(messages, input.message)) << Joined(messages);
  }
  // Every refusal on load names the file.
  if (input.end == End::kRefusedOnLoad) {
    EXPECT_TRUE(AnyContains(messages, file.string())) << Joined(messages);
  }
}

std::string CaseName(const testing::TestParamInfo<std::tuple<BadInput, Road>>& info) {
  return std::get<0>(info.param).label + (std::get<1>(info.param) == Road::kWindow ? "_Window" : "_Headless");
}

INSTANTIATE_TEST_SUITE_P(BothRoads, BadInputTest,
                         testing::Combine(testing::ValuesIn(BadInputs()),
                                          testing::Values(Road::kWindow, Road::kHeadless)),
                         CaseName);

// A folder or a device given as the exchange file is refused on both roads before it is read, with a
// message that names it; the program folder stays as it was. (The open dialog adds its extension to a
// name without one: the window road gets names that have one.)
TEST(NotAFile, AFolderOrADeviceIsRefusedWithItsName) {
  const ProgramFolder folder;
  const fixtures::ScratchFolder elsewhere;  // the listing of the program folder reads every file in it
  const fs::path exchange = elsewhere.path() / "交换文件";
  fs::create_directories(exchange / "目录.gxtb");
  fs::create_symlink("/dev/zero", exchange / "zero.gxtb");
  const Listing before = ListingOf(folder.Root());
  const char* const folder_reason = "这是一个文件夹，不是文件";
  const char* const device_reason = "这不是普通文件（设备、管道或套接字），不能读取";
  const struct {
    fs::path path;
    const char* reason;
    Road road;
  } cases[] = {{exchange / "目录.gxtb", folder_reason, Road::kWindow},
               {exchange / "zero.gxtb", device_reason, Road::kWindow},
               {exchange, folder_reason, Road::kHeadless},
               {"/dev/zero", device_reason, Road::kHeadless}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    const std::vector<std::string> messages = folder.Import(c.road, c.path, "新", End::kRefusedOnLoad);
    EXPECT_TRUE(AnyContains(messages, "无法读取文件“" + c.path.string() + "”：" + c.reason))
        << Joined(messages);
    EXPECT_TRUE(ListingOf(folder.Root()) == before) << "the program folder changed";
  }
}

// ---- The projects folder itself ------------------------------------------------------------------

// A project number that leads out of the projects folder: the window road refuses it when typed, the
// headless road when the host hands over such a folder.
TEST(BadProjectFolder, ANumberWithSeparatorsIsRefusedOnBothRoads) {
  const ProgramFolder folder;
  const fs::path file = folder.WriteExchangeFile(Sample(SampleKind::kTender));
  const Listing before = ListingOf(folder.Root());
  for (const std::string number : {"..\\外面", "../外面", "a\\..\\..\\外面", ".."}) {
    SCOPED_TRACE(number);
    const auto window = folder.Import(Road::kWindow, file, number, End::kRefused);
    EXPECT_TRUE(AnyContains(window, "工程号只能是一个文件夹名")) << Joined(window);
    const auto headless = folder.Import(Road::kHeadless, file, number, End::kRefused);
    EXPECT_TRUE(AnyContains(headless, "工程文件夹")) << Joined(headless);
    EXPECT_TRUE(ListingOf(folder.Root()) == before);
    EXPECT_FALSE(fs::exists(folder.Root().parent_path() / "外面"));
  }
}

TEST(BadProjectFolder, AnExistingProjectIsNeverTouchedByTheWindowRoad) {
  const ProgramFolder folder;
  const fs::path file = folder.WriteExchangeFile(Sample(SampleKind::kTender));
  const Listing before = ListingOf(folder.Root());
  const auto messages = folder.Import(Road::kWindow, file, "旧工程", End::kRefused);
  EXPECT_EQ(messages, std::vector<std::string>{"工程号已存在，请重新输入!"});
  EXPECT_TRUE(ListingOf(folder.Root()) == before);
}

// The headless road imports into the folder the host names, existing or not; what the host kept there
// stays.
TEST(BadProjectFolder, TheHeadlessRoadKeepsWhatTheHostHadInItsFolder) {
  const ProgramFolder folder;
  const fs::path file = folder.WriteExchangeFile(Sample(SampleKind::kControlPrice));
  fixtures::WriteFile(folder.Projects() / "宿主" / "说明.txt", "留下");
  const Listing before = ListingOf(folder.Root());
  const auto messages = folder.Import(Road::kHeadless, file, "宿主", End::kImported);
  EXPECT_TRUE(messages.empty()) << Joined(messages);
  const Listing after = ListingOf(folder.Root());
  EXPECT_EQ(after.at("用户文件/宿主/说明.txt"), "留下");
  EXPECT_TRUE(Without(after, "用户文件/宿主") == Without(before, "用户文件/宿主"));
}

constexpr const char* kNoMount =
    "needs root with CAP_SYS_ADMIN to mount a small tmpfs on the projects folder (as root a folder's "
    "permissions do not make it read-only)";

TEST(BadProjectFolder, AReadOnlyProjectsFolderIsReportedOnBothRoads) {
  const ProgramFolder folder;
  const fs::path file = folder.WriteExchangeFile(Sample(SampleKind::kTender));
  const TmpfsMount mount(folder.Projects(), 1 << 20, true);
  if (!mount.mounted()) {
    GTEST_SKIP() << kNoMount;
  }
  const Listing before = ListingOf(folder.Root());

  const auto window = folder.Import(Road::kWindow, file, "P1", End::kRefused);
  // The system's text, then the folder and the reason; no "转换完毕!" after it: nothing was converted.
  const std::string refusal =
      "错误: 目标工作库不可写,请重新选择!（" + (folder.Projects() / "P1").string() + "：磁盘为只读）";
  EXPECT_EQ(window, std::vector<std::string>{refusal});
  const auto headless = folder.Import(Road::kHeadless, file, "P1", End::kRefused);
  EXPECT_EQ(headless, std::vector<std::string>{refusal});
  EXPECT_TRUE(ListingOf(folder.Root()) == before);
}

// The bytes of the files under a folder.
std::uintmax_t BytesUnder(const fs::path& folder) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) bytes += entry.file_size();
  return bytes;
}

// A disk that fills up while the project is written, at several points of the import (disks of a
// fraction of what the project takes): the user is told the disk is full, and the half-built project
// is gone.
TEST(BadProjectFolder, AFullDiskEndsTheImportAndRemovesTheHalfBuiltProject) {
  const ProgramFolder folder;
  for (Road road : {Road::kWindow, Road::kHeadless}) {
    const SampleKind kind = road == Road::kWindow ? SampleKind::kTender : SampleKind::kControlPrice;
    const fs::path file = folder.WriteExchangeFile(Sample(kind));
    folder.Import(road, file, "量", End::kImported);
    const std::uintmax_t project_bytes = BytesUnder(folder.Projects() / "量");
    fs::remove_all(folder.Projects() / "量");
    for (int eighths : {1, 3, 5, 7}) {
      SCOPED_TRACE(std::to_string(eighths) + "/8 of the project, " +
                   (road == Road::kWindow ? "window" : "headless"));
      const TmpfsMount mount(folder.Projects(), project_bytes * eighths / 8, false);
      if (!mount.mounted()) {
        GTEST_SKIP() << kNoMount;
      }
      const Listing before = ListingOf(folder.Root());
      const auto messages = folder.Import(road, file, "P1", End::kRefused);
      EXPECT_TRUE(AnyContains(messages, "磁盘空间不足")) << Joined(messages);
      EXPECT_FALSE(AnyContains(messages, "转换完毕!")) << Joined(messages);
      EXPECT_TRUE(ListingOf(folder.Root()) == before);
    }
  }
}

}  // namespace
