// The quota-row helpers: base-price sums of a resource memo, a fee rate out of a formula memo, the
// measure-fee flags of a quota's notes, and the coefficient rules of 000.gc [费用系数].
#include "export/quota_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/material_memo.h"
#include "export/unit_fixture.h"

namespace {

// A memo line of the given layout: code, kind, base price and quantity.
std::string Line(std::string_view kind, std::string_view base_price, std::string_view quantity,
                 MemoLayout layout = MemoLayout::kLong) {
  MaterialMemoLine line;
  line.code = "C";
  line.name = "N";
  line.base_price = std::string(base_price);
  line.price = "99";
  line.quantity = std::string(quantity);
  line.three_materials = "7";
  line.kind = std::string(kind);
  return line.Encode(layout) + "\r\n";
}

std::string Fields(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? std::string(FieldSeparator) : "") + fields[i];
  return line + "\r\n";
}

TEST(SumAnalysisByType, SumsRoundedProductsByKind) {
  struct Case {
    std::string memo;
    xml_export::BaseSums expected;
  };
  const std::vector<std::string> twelve(12, "1");
  const Case cases[] = {
      {Line("费用", "5", "2"), {}},
      // each product rounded half up before it is summed
      {Line("人工", "1.005", "1") + Line("人工", "1.005", "1"), {"2.02", "0", "0", "0", "0"}},
      {Line("主材", "2", "3") + Line("设备", "10", "0.5") + Line("机械", "1", "1") + Line("机材", "2", "1") +
           Line("砂浆", "4", "1") + Line("材料", "1.5", "2"),
       {"0", "7", "3", "6", "5"}},
      // the short layout reads its own quantity (not the 三材 field); other field counts are skipped
      {Line("人工", "3", "2", MemoLayout::kShort) + Fields(twelve) +
           Fields(std::vector<std::string>(9, "1")),
       {"6", "0", "0", "0", "0"}},
  };
  for (const Case& c : cases) {
    const xml_export::BaseSums sums = xml_export::SumAnalysisByType(DecodeMaterialMemo(c.memo));
    EXPECT_EQ(sums.labour, c.expected.labour) << c.memo;
    EXPECT_EQ(sums.material, c.expected.material) << c.memo;
    EXPECT_EQ(sums.machinery, c.expected.machinery) << c.memo;
    EXPECT_EQ(sums.main_material, c.expected.main_material) << c.memo;
    EXPECT_EQ(sums.equipment, c.expected.equipment) << c.memo;
  }
}

TEST(FormatRateText, TakesTheRateOfTheFirstSevenFieldLineOfTheFee) {
  const auto formula = [](std::string_view name, std::string_view text, std::size_t count = 7) {
    std::vector<std::string> fields(count, "x");
    fields[1] = std::string(name);
    fields[3] = std::string(text);
    return Fields(fields);
  };
  struct Case {
    std::string memo;
    const char* fee;
    const char* expected;
  };
  const Case cases[] = {
      {formula("利润", "RGF*8%") + formula("管理费", "RGF+JXF*12.345%") + formula("管理费", "RGF*1"), "管理费", "12.35"},
      {formula("管理费", "RGF*12", 6) + formula("管理费", "RGF*12", 8), "管理费", "0"},
      {formula("管理费", "8.5"), "管理费", "8.50"},
      {formula("管理费", "RGF"), "管理费", "0.00"},
      {formula("管理费", "RGF*8"), "利润", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(xml_export::FormatRateText(c.memo, c.fee), c.expected) << c.memo;
}

TEST(QuotaHelpers, MeasureFeeFlagsAndCoefficientRules) {
  export_test::UnitFixture fixture;
  fixture.Mapping("组织措施取费标记", "CG", "超高");
  fixture.Mapping("组织措施取费标记", "JSJ", "脚手架");
  const auto job = fixture.Job(BidFormMode::Bid);
  EXPECT_EQ(xml_export::ReadMeasureFeeFlags(job, "X,JSJ"), "脚手架");
  EXPECT_EQ(xml_export::ReadMeasureFeeFlags(job, "CG,X,JSJ"), "超高;脚手架");
  EXPECT_EQ(xml_export::ReadMeasureFeeFlags(job, "CG"), "超高");
  EXPECT_EQ(xml_export::ReadMeasureFeeFlags(job, ""), "");

  fixture.UnitIni("费用系数", "超高增加费", "人工费*12%=x=A1-1..B9-20,C2-*=A9-9=end");
  fixture.UnitIni("费用系数", "脚手架工程费", "材料费*5=x=D5=end");
  fixture.UnitIni("费用系数", "高层建筑增加费", "人工费*3=x");  // fewer than 5 fields: never applies
  auto unit = xml_export::PrepareExportUnit(job, fixture.UnitDir());
  struct Case {
    const char* fee;
    const char* code;
    double coefficient;
    const char* base;
  };
  const Case cases[] = {
      {"超高增加费", "A1-15换", 12, "人工费"},  // a range tests the numbers after the first "-" only
      {"超高增加费", "A1-21", 0, ""},
      {"超高增加费", "C2-100", 12, "人工费"},   // a pattern
      {"超高增加费", "A9-9", 12, "人工费"},     // an exact code of a later list field
      {"超高增加费", "B9-5", 12, "人工费"},     // the range item only has to contain the prefix somewhere
      {"脚手架工程费", "D5", 5, ""},            // a code without "-" matches only an equal item
      {"脚手架工程费", "D-5", 0, ""},
      {"高层建筑增加费", "A1-1", 0, ""},
  };
  for (const Case& c : cases) {
    const xml_export::FeeCoefficient found = xml_export::MeasureFeeCoefficient(*unit, c.fee, c.code);
    EXPECT_EQ(found.coefficient, c.coefficient) << c.code;
    EXPECT_EQ(found.base, c.base) << c.code;
  }
}

}  // namespace
