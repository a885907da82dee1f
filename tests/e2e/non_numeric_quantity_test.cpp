// A bill item whose quantity is no number is never lost without a word: the import names it by its
// element on both roads, and a tender export that leaves it out lists it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A bill item of the sample: its code, the first line of its name, and the quantity it is given.
struct BadItem {
  std::string code;
  std::string name;
  std::string quantity;
};

// The attribute `name` of the element that starts at `at` in the text.
std::string AttributeAt(const std::string& text, std::size_t at, const std::string& name) {
  const std::size_t begin = text.find(" " + name + "=\"", at) + name.size() + 3;
  return text.substr(begin, text.find('"', begin) - begin);
}

// Gives the first bill items of the file the quantities, in order; returns the items changed.
std::vector<BadItem> SetQuantities(const fs::path& file, const std::vector<std::string>& quantities) {
  std::string text = fixtures::ReadFile(file);
  std::vector<BadItem> items;
  std::size_t at = 0;
  for (const std::string& quantity : quantities) {
    at = text.find("<清单项目 ", at);
    BadItem item{AttributeAt(text, at, "编码"), AttributeAt(text, at, "名称"), quantity};
    item.name = item.name.substr(0, item.name.find("&#13;"));
    const std::size_t value = text.find(" 工程量=\"", at) + std::string(" 工程量=\"").size();
    text.replace(value, text.find('"', value) - value, quantity);
    items.push_back(item);
    ++at;
  }
  fixtures::WriteFile(file, text);
  return items;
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

TEST(NonNumericQuantities, TheImportNamesEachItemOnBothRoadsAndTheTenderExportListsItsLeftOutItems) {
  const fixtures::ScratchFolder scratch;
  const fs::path root = scratch / "程序";
  fixtures::MakeHostInstallation(root);
  hostgen::SampleOptions options;
  options.units = 1;
  options.items_per_unit = 3;
  options.quotas_per_item = 1;
  const fs::path file = fixtures::WriteSample(scratch / "招标.gxzb", options);
  const std::vector<BadItem> items = SetQuantities(file, {"１２", "1e400"});

  const std::string window = RunHost({"--root", root.string(), "import", file.string(), "--project-no", "W"}, 0);
  const std::string headless =
      RunHost({"--root", root.string(), "import-headless", file.string(), (root / "用户文件" / "H").string()}, 0);
  for (const BadItem& item : items) {
    const std::string source = "编码 " + item.code + " 名称 " + item.name + " 的属性 工程量=“" + item.quantity + "”";
    EXPECT_NE(window.find(source), std::string::npos) << window;
    EXPECT_NE(headless.find(source), std::string::npos) << headless;
  }

  RunHost({"--root", root.string(), "host-recalc", "W"}, 0);
  const std::string exported = RunHost({"--root", root.string(), "export", "W", scratch / "招标导出.gxzb",
                                    "--kind", "tender", "--continue"},
                                   0);
  EXPECT_NE(exported.find("以下清单项目的工程量不是数值，未导出："), std::string::npos) << exported;
  for (const BadItem& item : items) {
    // Once each, though the export walks the bill more than once.
    EXPECT_EQ(Occurrences(exported, "编码 " + item.code + " 名称 " + item.name + " 工程量=“"), 1u) << exported;
    EXPECT_EQ(fixtures::ReadFile(scratch / "招标导出.gxzb").find("编码=\"" + item.code + "\""), std::string::npos);
  }
}

}  // namespace
