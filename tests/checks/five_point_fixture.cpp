/*
 * Wraps project and unit text in the frame of an exchange file, loads such a file into a run and
 * prints a scratch table as text. The pieces are joined without escaping, so callers pass ready
 * XML.
 */
#include "five_point_fixture.h"

#include <gtest/gtest.h>

#include "common/text_helpers.h"
#include "platform/db/connection.h"

namespace checks_test {

std::string ExchangeFile(std::string_view project_attributes, std::string_view units) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<建设项目 " + std::string(project_attributes) +
         ">\n<招标信息 招标人=\"甲\"/>\n<单项工程 工程名称=\"单项\">\n" + std::string(units) + "</单项工程>\n</建设项目>\n";
}

std::string Unit(std::string_view name, std::string_view sections) {
  return "<单位工程 工程名称=\"" + std::string(name) +
         "\">\n<取费标准><取费标准明细 取费标准ID=\"1\" 取费标准名称=\"建筑\"/>"
         "<取费标准明细 取费标准ID=\"2\" 取费标准名称=\"安装\"/></取费标准>\n" +
         std::string(sections) + "</单位工程>\n";
}

std::string Dump(checks::FivePointRun& run, std::string_view table) {
  auto rows = run.FDZtb.prepare("SELECT * FROM " + platform::db::QuoteIdentifier(table) + " ORDER BY rowid");
  std::string text;
  while (rows.step()) {
    // Column 0 holds Sort, so the output starts at 1.
    for (int i = 1; i < rows.column_count(); ++i) {
      const platform::db::Value value = rows.column(i);
      std::string cell = value.is_null() ? std::string("~") : value.as_text();
      // Line breaks inside a cell are spelled out, which keeps one row on one line.
      ReplaceAll(cell, "\r", "\\r");
      ReplaceAll(cell, "\n", "\\n");
      text += (i > 1 ? "|" : "") + cell;
    }
    text += "\n";
  }
  return text;
}

void Load(checks::FivePointRun& run, const fixtures::ScratchFolder& folder, std::string_view name, std::string_view text,
          std::string_view tag) {
  const std::string file = folder / std::string(name);
  fixtures::WriteFile(file, std::string(text));
  std::string error;
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
  ASSERT_TRUE(run.ImportTenderFile(file, tag, &error)) << error;
}

}  // namespace checks_test
