// Files no user should hand the browse windows, opened as a user opens them: what is not a regular file
// is refused with a message naming it before anything is read; nesting far deeper than a call stack
// holds and thousands of detail lines of one row load in seconds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browse/browse_fixture.h"
#include "browse/regional_viewer.h"
#include "browse/national_viewer.h"
#include "staging/staging_folder.h"
#include "platform/shared_folders/paths.h"

namespace {

using browsetest::BrowseTest;
using browsetest::RegionalXml;
using browsetest::UnitXml;
using Messages = std::vector<std::string>;

constexpr int kDeep = 20000;

// `count` copies of open, then inner, then `count` copies of close.
std::string Nested(const std::string& open, const std::string& close, int count, const std::string& inner = "") {
  std::string text;
  text.reserve((open.size() + close.size()) * static_cast<std::size_t>(count) + inner.size());
  for (int i = 0; i < count; ++i) text += open;
  text += inner;
  for (int i = 0; i < count; ++i) text += close;
  return text;
}

std::string Repeated(const std::string& element, int count) { return Nested(element, "", count); }

// A national filing file: the project with its required attributes over the given tree of sections.
std::string NationalXml(const std::string& works) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ConstructionProject Number=\"P-1\" Name=\"国标项目\" "
         "FileKind=\"1\" ValuationMethod=\"1\" TaxModel=\"1\" StandardName=\"s\" StandardNumber=\"n\" Scale=\"1\" "
         "ScaleUnit=\"m2\" MaterialPriceDate=\"2024-01\"><ConstructionSummary><ConstructionCost>"
         "<ProjectInstallationWorkCost>" +
         works + "</ProjectInstallationWorkCost></ConstructionCost></ConstructionSummary></ConstructionProject>";
}

std::string NationalUnit(const std::string& sections) {
  return "<SectionalWorks Name=\"一号楼\"><UnitWorks Number=\"U1\" Name=\"土建\" ValuationMethod=\"1\" "
         "TaxModel=\"1\">" +
         sections + "</UnitWorks></SectionalWorks>";
}

const std::string kRegionalItem = "<清单项目 编码=\"A1\" 名称=\"挖土方\" 单位=\"m3\" 工程量=\"10\" 取费标准ID=\"1\"/>";
const std::string kNationalItem = "<WorkElement Number=\"A1\" Name=\"挖土方\" Unit=\"m3\" Attr=\"a\"/>";

// A path that is not a regular file, made in the scratch folder.
struct NotAFile {
  const char* what;
  std::function<std::string(const std::filesystem::path& scratch)> path;
  const char* reason;
};

// Each name has an extension: the open dialog adds its own to a name without one.
std::vector<NotAFile> NotFiles() {
  return {
      {"a folder",
       [](const std::filesystem::path& scratch) {
         std::filesystem::create_directory(scratch / "folder.xml");
         return (scratch / "folder.xml").string();
       },
       "这是一个文件夹，不是文件"},
      {"a device",
       [](const std::filesystem::path& scratch) {
         std::filesystem::create_symlink("/dev/zero", scratch / "zero.xml");
         return (scratch / "zero.xml").string();
       },
       "这不是普通文件（设备、管道或套接字），不能读取"},
      {"a FIFO",
       [](const std::filesystem::path& scratch) {
         const std::filesystem::path fifo = scratch / "fifo.xml";
         mkfifo(fifo.c_str(), 0600);
         return fifo.string();
       },
       "这不是普通文件（设备、管道或套接字），不能读取"},
      {"no file", [](const std::filesystem::path& scratch) { return (scratch / "none.xml").string(); }, "文件不存在"},
  };
}

class HostileLoadTest : public BrowseTest {
 protected:
  std::filesystem::path Staging(const browse::BrowseWindow& window) const {
    return platform::ResolvePath(staging::StagingDbPath(window.StagingDir));
  }
};

// Both windows refuse what is not a regular file with one message that names it, whether the path
// comes from the pre-check window or from the open dialog.
TEST_F(HostileLoadTest, WhatIsNoRegularFileIsRefusedWithItsName) {
  for (const NotAFile& c : NotFiles()) {
    SCOPED_TRACE(c.what);
    const std::string path = c.path(scratch.path());
    const std::string message = "无法读取文件“" + path + "”：" + c.reason;
    {
      fixtures::ScriptedUi shown;
      browse::TFormReadZtb regional;
      regional.FormShow();
      regional.OpenZtbFile(path, 0);
      EXPECT_EQ(shown.Messages(), Messages{message});
      EXPECT_EQ(regional.LoadOk, 0);
    }
    for (const bool national : {false, true}) {
      fixtures::ScriptedUi shown;
      browse::TFormReadZtb regional;
      browse::TFormReadZtb_Gb national_window;
      shown.ExpectOpenFile("", path);
      if (national) {
        national_window.FormShow();
        national_window.RzBitBtn1Click();
      } else {
        regional.FormShow();
        regional.RzBitBtn1Click();
      }
      EXPECT_EQ(shown.Messages(), Messages{message});
      EXPECT_TRUE(national ? national_window.StagingDir.empty() : regional.StagingDir.empty());
    }
  }
}

struct DeepCase {
  const char* what;
  std::string xml;
  std::string query;     // on the staging database after the load
  std::string expected;  // its one value
};

std::string Count(const char* table) { return std::string("select count(*) from ") + table; }

// The length of `count` detail lines of the fields, each line ended by CR LF.
std::string LinesLength(std::initializer_list<std::string_view> fields, int count) {
  std::size_t line = 2;
  for (std::string_view field : fields) line += field.size() + std::string_view("\uE02F").size();
  line -= std::string_view("\uE02F").size();
  return std::to_string(line * static_cast<std::size_t>(count));
}

// Divisions and measure groups 20,000 deep, and an item with 20,000 feature lines, load whole.
TEST_F(HostileLoadTest, TheRegionalLoaderTakesDeepNestingAndLongDetails) {
  const std::string division = "<分部 编号=\"F\" 名称=\"分部\" 是否税前项目=\"false\">";
  const std::string group = "<技术措施费用 序号=\"1\" 名称=\"组\" 单位=\"项\">";
  const DeepCase cases[] = {
      {"divisions 20,000 deep",
       UnitXml("土建", "<分部分项>" + Nested(division, "</分部>", kDeep, kRegionalItem) + "</分部分项>"),
       Count("清单表"), std::to_string(kDeep + 1)},
      {"measure groups 20,000 deep",
       UnitXml("土建", "<措施项目><措施项目分部 取费标准ID=\"1\"><技术措施部分>" +
                           Nested(group, "</技术措施费用>", kDeep, kRegionalItem) +
                           "</技术措施部分></措施项目分部></措施项目>"),
       Count("措施表"), std::to_string(kDeep + 1)},
      {"20,000 feature lines",
       UnitXml("土建", "<分部分项><清单项目 编码=\"A1\" 名称=\"挖土方\" 单位=\"m3\" 工程量=\"10\" 取费标准ID=\"1\"><项目特征>" +
                           Repeated("<特征 特征名称=\"n\" 特征描述=\"d\"/>", kDeep) + "</项目特征></清单项目></分部分项>"),
       "select length(CAST(项目特征 AS BLOB)) from 清单表", LinesLength({"n", "d"}, kDeep)},
  };
  for (const DeepCase& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::ScriptedUi shown;
    browse::TFormReadZtb window;
    window.FormShow();
    window.OpenZtbFile(WriteXml("deep.gxtb", RegionalXml(c.xml)), 0);
    EXPECT_EQ(shown.Messages(), Messages{"导入完成！"});
    ASSERT_EQ(window.LoadOk, 1);
    EXPECT_EQ(Rows(Staging(window), c.query), Messages{c.expected});
  }
}

// Divisions 20,000 deep, sections 2,000 deep, and an item with 20,000 lines in one detail column, load whole.
TEST_F(HostileLoadTest, TheNationalLoaderTakesDeepNestingAndLongDetails) {
  const std::string expression = "<ExpressElement OrderNumber=\"1\" Express=\"2*3\" Quantity=\"6\" Kind=\"1\"/>";
  const std::string unit_total = "<DivisionalAndElementalWorks>";
  const DeepCase cases[] = {
      {"divisions 20,000 deep",
       NationalXml(NationalUnit(unit_total + Nested("<DivisionalWorks Name=\"分部\">", "</DivisionalWorks>", kDeep,
                                                     kNationalItem) +
                                "</DivisionalAndElementalWorks>")),
       Count("清单表"), std::to_string(kDeep + 1)},
      // A section's 序号 holds its parents' (1.1.1...), so the text of the rows grows with the square
      // of the depth: 2,000 levels keep the test small, the call stack is spared just the same.
      {"sections 2,000 deep",
       NationalXml(Nested("<SectionalWorks Name=\"段\">", "</SectionalWorks>", kDeep / 10, NationalUnit(""))),
       Count("工程项目_Gb"), std::to_string(kDeep / 10 + 3)},
      {"20,000 expression lines of one item",
       NationalXml(NationalUnit(unit_total + "<WorkElement Number=\"A1\" Name=\"挖土方\" Unit=\"m3\" Attr=\"a\">" +
                                Repeated(expression, kDeep) + "</WorkElement></DivisionalAndElementalWorks>")),
       "select length(CAST(算式工程量 AS BLOB)) from 清单表", LinesLength({"1", "2*3", "6", "1"}, kDeep)},
  };
  for (const DeepCase& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::ScriptedUi shown;
    browse::TFormReadZtb_Gb window;
    window.FormShow();
    shown.ExpectOpenFile("", WriteXml("deep.xml", c.xml));
    window.RzBitBtn1Click();
    EXPECT_EQ(shown.Messages(), Messages{"导入完成！"});
    ASSERT_EQ(window.LoadOk, 1);
    EXPECT_EQ(Rows(Staging(window), c.query), Messages{c.expected});
  }
}

}  // namespace
