// The five-point pre-check given hostile files as the tender or as the bid: each either runs to its end
// or stops with one message naming the problem, and leaves nothing behind in the files' folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "checks/check_window.h"
#include "common/text_helpers.h"
#include "five_point_fixture.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "platform/text.h"

namespace {

using checks_test::ExchangeFile;
using checks_test::Unit;

const std::string kSections = R"(<分部分项><清单项目 编码="A1" 名称="挖土方" 单位="m3" 工程量="10"/></分部分项>
<其他项目><其他项目分部 取费标准ID="1"><其他项目明细 序号="1" 名称="暂列金额" 合价="1000"/></其他项目分部></其他项目>)";

std::string File(std::string_view kind, std::string_view sections = kSections,
                 std::string_view project_name = "中学") {
  return ExchangeFile("文件类型=\"" + std::string(kind) + "\" 项目编号=\"P-1\" 项目名称=\"" + std::string(project_name) + "\"",
                      Unit("U", sections));
}

// `depth` elements of the name nested one in another, the innermost holding `inner`.
std::string Nested(std::string_view open, std::string_view close, int depth, std::string_view inner) {
  // The tags are written out in loops, so building the text needs no stack frame per level,
  // however large the depth.
  std::string text;
  for (int i = 0; i < depth; ++i) text += open;
  text += inner;
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

std::string Declared(std::string text, std::string_view encoding) {
  // Rewrites the declaration alone; the bytes stay UTF-8 until the caller converts them with
  // Utf8ToCp936.
  ReplaceAll(text, "encoding=\"UTF-8\"", "encoding=\"" + std::string(encoding) + "\"");
  return text;
}

// kEither leaves open whether the run ends or stops; a stop must still give one message and an
// empty report, and the folder is checked in both cases.
enum class Outcome { kRuns, kStops, kEither };

struct HostileCase {
  const char* what;
  std::string file;  // the hostile side; the other side is a sound file
  Outcome outcome;
};

TEST(FivePointHostileFiles, EachRunsToItsEndOrStopsWithOneMessageAndLeavesNothingBehind) {
  const std::string sound = File("0");
  // The first six cases are not well-formed or have no 建设项目, and must stop the run. A GBK file
  // that declares itself must run, and so must an attribute of 3 << 20 = 3,145,728 bytes. For
  // undeclared GBK, a depth of 20,000, unusable numbers and odd characters either result is
  // accepted. Files built with kind 1 keep that file type even when they are given as the tender.
  const HostileCase cases[] = {
      {"empty", "", Outcome::kStops},
      {"not XML", "这不是XML文件", Outcome::kStops},
      {"truncated", sound.substr(0, sound.size() / 2), Outcome::kStops},
      {"no 建设项目", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><单项工程/>", Outcome::kStops},
      {"a unit not well-formed", File("1", "<分部分项><清单项目 编码=\"A1\"></分部分项>"), Outcome::kStops},
      {"an item's attribute without a value", File("1", "<分部分项><清单项目 编码/></分部分项>"), Outcome::kStops},
      {"GBK declared", platform::Utf8ToCp936(Declared(File("1"), "GBK")), Outcome::kRuns},
      {"GBK undeclared", platform::Utf8ToCp936(File("1")), Outcome::kEither},
      {"a 3 MB attribute", File("1", kSections, std::string(3 << 20, 'x')), Outcome::kRuns},
      {"divisions 20,000 deep",
       File("1", Nested("<分部 编号=\"F\" 名称=\"分部\">", "</分部>", 20000,
                        "<清单项目 编码=\"A1\" 名称=\"挖土方\" 单位=\"m3\" 工程量=\"10\"/>")),
       Outcome::kEither},
      {"other items 20,000 deep",
       File("1", "<其他项目><其他项目分部 取费标准ID=\"1\">" +
                     Nested("<其他项目明细 序号=\"1\" 名称=\"暂列金额\" 合价=\"1\">", "</其他项目明细>", 20000, "") +
                     "</其他项目分部></其他项目>"),
       Outcome::kEither},
      {"numbers that are not numbers",
       File("1", R"(<分部分项><清单项目 编码="A1" 名称="挖土方" 单位="m3" 工程量="十"/></分部分项>
<其他项目><其他项目分部 取费标准ID="x"><其他项目明细 序号="1" 名称="暂列金额" 合价="1e999"/></其他项目分部></其他项目>
<计日工><计日工分部 取费标准ID="NaN"><计日工明细 编码="R" 名称="普工" 单位="工日" 费用类型="人" 工程量="--1"/></计日工分部></计日工>)"),
       Outcome::kEither},
      {"IDs and names holding = [ ; quotes and line breaks",
       File("1", R"(<分部分项><清单项目 编码="A1=[x];" 名称="挖&quot;土'方&#10;[a]=b;" 单位="m3" 工程量="10"/></分部分项>
<其他项目><其他项目分部 取费标准ID="1=2[3];'"><其他项目明细 序号="1" 名称="暂列=[金额];&#13;&#10;" 合价="1"/></其他项目分部></其他项目>)",
            "中学=[x];\"&#10;"),
       Outcome::kEither},
  };
  for (const HostileCase& c : cases) {
    // The hostile text is tried in both positions against a sound partner of the matching file
    // type, so a stop points to the hostile side.
    for (const bool as_tender : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (as_tender ? " as the tender" : " as the bid"));
      // A new folder and a new message list per round are what make the counts of two files and
      // one message below exact.
      fixtures::ScratchFolder folder;
      fixtures::ScriptedUi ui;
      fixtures::WriteFile(folder / "t.gxzb", as_tender ? c.file : sound);
      fixtures::WriteFile(folder / "b.gxtb", as_tender ? File("1") : c.file);
      TFormCheck window;
      // Text left over from before shows whether a stopped check clears the caller's report.
      std::string report = "stale";
      const bool ran = window.RunTenderBidPrecheck(folder / "t.gxzb", folder / "b.gxtb", report);
      // Running to the end says nothing about findings; the report of a completed run is not
      // compared here.
      if (c.outcome != Outcome::kEither) {
        EXPECT_EQ(ran, c.outcome == Outcome::kRuns);
      }
      if (!ran) {
        EXPECT_EQ(report, "");
        // ASSERT ends the test before front() would read from an empty list.
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_FALSE(ui.Messages().front().empty());
      }
      std::size_t files = 0;
      // Counts the folder's direct entries while the window still exists. The two inputs make two;
      // a temporary file left beside them would make three.
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++files;
      EXPECT_EQ(files, 2u);
    }
  }
}

// A folder or a device on either side is refused before it is read, with one message naming it.
TEST(FivePointHostileFiles, WhatIsNoRegularFileIsRefusedWithItsName) {
  fixtures::ScratchFolder folder;
  fixtures::WriteFile(folder / "t.gxzb", File("0"));
  fixtures::WriteFile(folder / "b.gxtb", File("1"));
  // The first path is the scratch folder itself. The second, /dev/zero, supplies bytes without
  // end, so a check that read the file before looking at its type would not return.
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{folder.text(), "这是一个文件夹，不是文件"}, {"/dev/zero", "这不是普通文件（设备、管道或套接字），不能读取"}};
  for (const auto& c : cases) {
    for (const bool as_tender : {true, false}) {
      SCOPED_TRACE(c.path + (as_tender ? " as the tender" : " as the bid"));
      fixtures::ScriptedUi ui;
      TFormCheck window;
      std::string report = "stale";
      EXPECT_FALSE(window.RunTenderBidPrecheck(as_tender ? c.path : folder / "t.gxzb",
                                               as_tender ? folder / "b.gxtb" : c.path, report));
      EXPECT_EQ(report, "");
      // Comparing the entire list also rules out a second message.
      EXPECT_EQ(ui.Messages(), std::vector<std::string>{"无法读取文件“" + c.path + "”：" + c.reason});
    }
  }
}

}  // namespace
