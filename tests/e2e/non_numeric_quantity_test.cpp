// A bill item or quota whose quantity is no number is never lost without a word: every import road
// names it by its element, and every export that leaves it out lists it and never writes its quantity.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// An element of the sample (清单项目 or 定额项目): its code, the first line of its name, and the
// quantity it is given.
struct BadRow {
  std::string element;
  std::string code;
  std::string name;
  std::string quantity;

  // How the import names it: by its element's code and name, the attribute and the text.
  std::string Source() const {
    return "编码 " + code + " 名称 " + name + " 的属性 工程量=“" + quantity + "”";
  }
  // How the export's notice lists it, up to the quantity as the unit's summary holds it (the host's
  // recalculation may have made "INF" of "1e400").
  std::string Listed() const { return element + " 编码 " + code + " 名称 " + name + " 工程量=“"; }
};

// The attribute `name` of the element that starts at `at` in the text.
std::string AttributeAt(const std::string& text, std::size_t at, const std::string& name) {
  const std::size_t begin = text.find(" " + name + "=\"", at) + name.size() + 3;
  return text.substr(begin, text.find('"', begin) - begin);
}

// Gives the elements named `element` at the positions (0-based, in file order) the quantities;
// returns the elements changed.
std::vector<BadRow> SetQuantities(const fs::path& file, const std::string& element,
                                  const std::vector<std::pair<int, std::string>>& quantities) {
  std::string text = fixtures::ReadFile(file);
  std::vector<BadRow> rows;
  for (const auto& [position, quantity] : quantities) {
    std::size_t at = text.find("<" + element + " ");
    for (int i = 0; i < position; ++i) at = text.find("<" + element + " ", at + 1);
    BadRow row{element, AttributeAt(text, at, "编码"), AttributeAt(text, at, "名称"), quantity};
    row.name = row.name.substr(0, std::min(row.name.find("&#13;"), row.name.find("&#10;")));
    const std::size_t value = text.find(" 工程量=\"", at) + std::string(" 工程量=\"").size();
    text.replace(value, text.find('"', value) - value, quantity);
    rows.push_back(row);
  }
  fixtures::WriteFile(file, text);
  return rows;
}

std::string RunHost(const std::vector<std::string>& arguments, int expected_status) {
  std::string output;
  EXPECT_EQ(fixtures::RunKdxml(arguments, output), expected_status) << output;
  return output;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// An export that left the rows out: its notice lists each once (though the export walks the bill more
// than once), and the file carries none of their quantities.
void ExpectListedAndLeftOut(const std::string& printed, const fs::path& file,
                            const std::vector<BadRow>& rows) {
  EXPECT_NE(printed.find("以下清单项目或定额项目的工程量不是数值，未导出："), std::string::npos) << printed;
  const std::string written = fixtures::ReadFile(file);
  for (const BadRow& row : rows) {
    EXPECT_EQ(Occurrences(printed, row.Listed()), 1u) << row.Listed() << "\n" << printed;
    EXPECT_EQ(written.find("工程量=\"" + row.quantity + "\""), std::string::npos) << row.quantity;
    if (row.element == "清单项目") {
      EXPECT_EQ(written.find("编码=\"" + row.code + "\""), std::string::npos) << row.code;
    }
  }
}

class NonNumericQuantities : public testing::Test {
 protected:
  void SetUp() override { fixtures::MakeHostInstallation(root_); }

  fs::path Sample(hostgen::SampleKind kind, const char* name) {
    hostgen::SampleOptions options;
    options.kind = kind;
    options.units = 1;
    options.items_per_unit = 7;
    options.quotas_per_item = 1;
    return fixtures::WriteSample(scratch_ / name, options);
  }
  std::vector<std::string> Host(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--root", root_.string()});
    return arguments;
  }

  const fixtures::ScratchFolder scratch_;
  const fs::path root_ = scratch_ / "程序";
};

TEST_F(NonNumericQuantities, TheTenderRoadNamesEachItemAndTheTenderExportListsThemAndWritesNone) {
  const fs::path file = Sample(hostgen::SampleKind::kTender, "招标.gxzb");
  const std::vector<BadRow> items =
      SetQuantities(file, "清单项目", {{0, "１２"}, {1, "1e400"}, {2, "12 m3"}, {3, "abc"}});

  const std::string window = RunHost(Host({"import", file.string(), "--project-no", "W"}), 0);
  const std::string headless =
      RunHost(Host({"import-headless", file.string(), (root_ / "用户文件" / "H").string()}), 0);
  for (const BadRow& item : items) {
    EXPECT_NE(window.find(item.Source()), std::string::npos) << window;
    EXPECT_NE(headless.find(item.Source()), std::string::npos) << headless;
  }

  RunHost(Host({"host-recalc", "W"}), 0);
  const fs::path exported = scratch_ / "招标导出.gxzb";
  ExpectListedAndLeftOut(
      RunHost(Host({"export", "W", exported.string(), "--kind", "tender", "--continue"}), 0), exported,
      items);
}

// The control-price roads import the quotas too: items and quotas are named on both, and the project
// exports as a control price and as a bid, and as one unit, each listing what it leaves out.
TEST_F(NonNumericQuantities, TheControlPriceRoadsNameItemsAndQuotasAndEveryExportKindListsThem) {
  const fs::path file = Sample(hostgen::SampleKind::kControlPrice, "控制价.gxtb");
  std::vector<BadRow> rows = SetQuantities(file, "清单项目", {{0, "abc"}, {1, "12 m3"}, {2, "１２"}});
  // The quotas of other items: a left-out item takes its quotas with it.
  for (BadRow& quota : SetQuantities(file, "定额项目", {{3, "abc"}, {4, "12 m3"}, {5, "１２"}}))
    rows.push_back(std::move(quota));

  const std::string window =
      RunHost(Host({"import", file.string(), "--control-price", "--project-no", "W"}), 0);
  const std::string headless =
      RunHost(Host({"import-headless", file.string(), (root_ / "用户文件" / "H").string()}), 0);
  for (const BadRow& row : rows) {
    EXPECT_NE(window.find(row.Source()), std::string::npos) << row.Source() << "\n" << window;
    EXPECT_NE(headless.find(row.Source()), std::string::npos) << row.Source() << "\n" << headless;
  }

  RunHost(Host({"host-recalc", "W"}), 0);
  // What a bid needs of the project besides its bills.
  RunHost(Host({"project-archive", "W", "--set", "施工单位=广西某建筑工程有限公司", "--set", "工期要求=365天",
                "--set", "项目经理=赵立新"}),
          0);
  for (const char* kind : {"control-price", "bid"}) {
    SCOPED_TRACE(kind);
    const fs::path exported = scratch_ / (std::string(kind) + ".gxtb");
    ExpectListedAndLeftOut(RunHost(Host({"export", "W", exported.string(), "--kind", kind, "--continue"}), 0),
                           exported, rows);
  }
  // One unit on its own: the file on stdout, the notice on stderr.
  const fs::path unit_file = scratch_ / "单位工程.xml", unit_notes = scratch_ / "单位工程.txt";
  fixtures::KdxmlIo io;
  io.output = unit_file;
  io.error = unit_notes;
  EXPECT_EQ(fixtures::RunKdxml(Host({"export-unit", "W", "51", "--kind", "bid"}), io), 0);
  const std::string notes = fixtures::ReadFile(unit_notes), unit = fixtures::ReadFile(unit_file);
  for (const BadRow& row : rows) {
    EXPECT_NE(notes.find(row.Listed()), std::string::npos) << row.Listed() << "\n" << notes;
    EXPECT_EQ(unit.find("工程量=\"" + row.quantity + "\""), std::string::npos) << row.quantity;
  }
}

}  // namespace
