// The detail tables: memo lines of each kind, short and full, unfolded into rows.
#include <gtest/gtest.h>

#include "browse/detail_tables.h"
#include "fixtures/memo_text.h"
#include "platform/forms/form.h"

namespace {

using browse::DetailKind;
using fixtures::MemoFields;
using Texts = std::vector<std::string>;

class DetailTablesTest : public ::testing::Test {
 protected:
  // Each row's fields joined by "|", in the table's field order.
  Texts Rows() {
    Texts rows;
    for (std::size_t i = 0; i < table.RecordCount(); ++i) {
      table.MoveTo(i);
      std::string row;
      for (std::size_t f = 0; f < table.fields().size(); ++f) {
        row += (f > 0 ? "|" : "") + table.FieldText(table.fields()[f].name);
      }
      rows.push_back(row);
    }
    return rows;
  }

  platform::forms::Form form{"TestForm"};
  platform::forms::MemTable& table = form.Add<platform::forms::MemTable>("MemTable");
};

TEST_F(DetailTablesTest, EachKindTakesItsFieldsInOrder) {
  struct Case {
    DetailKind kind;
    std::string memo;
    Texts expected;  // id|Sort|columns...|Mark
  };
  const Case cases[] = {
      {DetailKind::kAnalysis,
       MemoFields({"0001", "人工", "工日", "1.5", "120", "180", "extra"}) + "\r\n" +
           MemoFields({"0002", "水泥", "t", "0.3", "abc", "90"}) + "\r\n" + MemoFields({"0003", "砂"}) + "\r\n",
       {"|1|0001|人工|工日|1.5|120|180|", "|2|0002|水泥|t|0.3||90|", "|3|0003|砂|||||"}},
      {DetailKind::kQuotaInfo, MemoFields({"定额编号", "A1-1"}) + "\n" + MemoFields({"说明", ""}),
       {"|1|定额编号|A1-1|", "|2|说明||"}},
      {DetailKind::kConsumption, MemoFields({"0001", "甲供", "2.5"}) + "\r\n", {"|1|0001|甲供|2.5|"}},
      // a machine part has no supplier; the line gives the consumption before the supplier
      {DetailKind::kMaterialParts, MemoFields({"0101", "0.8", ""}) + "\r\n" + MemoFields({"0102", "1.2", "乙供"}),
       {"|1|0101||0.8|", "|2|0102|乙供|1.2|"}},
      {DetailKind::kAnalysis, "", {}},
      // the national tables: the unit-price build-up, and 不计价材料 in place of the supplier
      {DetailKind::kUnitPriceBuildup,
       MemoFields({"人工费", "RGF", "100", "1234.5", "A", "注"}) + "\r\n" + MemoFields({"利润", "", "", "x", "B", ""}),
       {"|1|人工费|RGF|100|1234.5|A|注|", "|2|利润||||B||"}},
      {DetailKind::kUnpricedConsumption, MemoFields({"0001", "2.5", "是"}), {"|1|0001|2.5|是|"}},
      {DetailKind::kUnpricedParts, MemoFields({"0101", "0.8", "否"}), {"|1|0101|否|0.8|"}},
  };
  for (const Case& c : cases) {
    browse::FillDetailTable(table, c.kind, c.memo);
    EXPECT_EQ(Rows(), c.expected) << c.memo;
  }
}

TEST_F(DetailTablesTest, RefillingReplacesTheRowsAndFields) {
  browse::FillDetailTable(table, DetailKind::kAnalysis, MemoFields({"1", "2", "3", "4", "5", "6"}));
  browse::FillDetailTable(table, DetailKind::kQuotaInfo, MemoFields({"名", "值"}));
  EXPECT_EQ(Rows(), Texts{"|1|名|值|"});
  EXPECT_EQ(table.fields().size(), 5u);
}

}  // namespace
