/*
 * Checks how a material record is turned into memo text and back, in the long layout of eleven
 * fields and the short one of ten. Single records go through Encode and Decode, whole memos
 * through MaterialMemoWriter and DecodeMaterialMemo. The tests share one sample record and compare
 * whole records, so a field that lands in the wrong member shows up.
 */
#include "common/material_memo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/memo_text.h"

namespace {

using fixtures::MemoFields;

// The values differ from one another, so two swapped fields cannot compare equal.
MaterialMemoLine SampleLine() {
  MaterialMemoLine line;
  line.line_kind = "1";
  line.code = "040101001";
  line.name = "中砂";
  line.unit = "m3";
  line.base_price = "82.5";
  line.price = "90";
  line.vat_rate = "3";
  line.quantity = "0.291";
  line.three_materials = "砂";
  line.supplier = "甲供";
  line.kind = "材料";
  return line;
}

TEST(MaterialMemo, LongLayoutHasElevenFieldsAndShortLeavesOutTheVatRate) {
  const MaterialMemoLine line = SampleLine();
  EXPECT_EQ(line.Encode(MemoLayout::kLong),
            MemoFields({"1", "040101001", "中砂", "m3", "82.5", "90", "3", "0.291", "砂", "甲供", "材料"}));
  EXPECT_EQ(line.Encode(MemoLayout::kShort),
            MemoFields({"1", "040101001", "中砂", "m3", "82.5", "90", "0.291", "砂", "甲供", "材料"}));
  // Empty fields still keep their places: a blank record encodes to eleven of them.
  EXPECT_EQ(MaterialMemoLine().Encode(MemoLayout::kLong), MemoFields(std::vector<std::string>(11)));
}

TEST(MaterialMemo, DecodeReadsBothLayoutsByNameAndRefusesOtherFieldCounts) {
  MaterialMemoLine line = SampleLine();
  EXPECT_EQ(MaterialMemoLine::Decode(line.Encode(MemoLayout::kLong)), line);
  // A short line has no VAT rate: quantity, 三材, supplier and kind are still read as themselves.
  line.vat_rate.clear();
  // The carriage return stands for one left over when a memo is split at line feeds; it must not
  // become part of the last field.
  EXPECT_EQ(MaterialMemoLine::Decode(line.Encode(MemoLayout::kShort) + "\r"), line);
  // Nine is one below the short layout and twelve one above the long one.
  for (size_t count : {1u, 9u, 12u}) {
    SCOPED_TRACE(count);
    EXPECT_FALSE(MaterialMemoLine::Decode(MemoFields(std::vector<std::string>(count, "x"))));
  }
}

TEST(MaterialMemo, WriterPutsBreaksBetweenOrAfterLines) {
  MaterialMemoLine first = SampleLine();
  MaterialMemoLine second = SampleLine();
  // Makes the two lines differ, so that their order in the text is tested too.
  second.line_kind = "2";
  const std::string a = first.Encode(MemoLayout::kLong);
  const std::string b = second.Encode(MemoLayout::kLong);

  MaterialMemoWriter between(MemoLayout::kLong, MemoBreaks::kBetweenLines);
  MaterialMemoWriter after(MemoLayout::kLong, MemoBreaks::kAfterEveryLine);
  EXPECT_TRUE(between.empty());
  for (const auto* line : {&first, &second}) {
    between.Add(*line);
    after.Add(*line);
  }
  EXPECT_EQ(between.text(), a + "\r\n" + b);
  EXPECT_EQ(after.text(), a + "\r\n" + b + "\r\n");
}

TEST(MaterialMemo, DecodeMemoSplitsAtEveryLineBreakAndSkipsLinesThatAreNoRecords) {
  MaterialMemoLine first = SampleLine();
  MaterialMemoLine second = SampleLine();
  second.code = "990101015";
  // This record is written in the short layout, which has no place for the rate; with the rate
  // kept, the comparison would fail.
  second.vat_rate.clear();
  // The memo mixes layouts and line ends: CR LF, an empty line, a bare line feed and a final
  // carriage return.
  const std::string memo =
      first.Encode(MemoLayout::kLong) + "\r\n\r\nnot a record\n" + second.Encode(MemoLayout::kShort) + "\r";
  EXPECT_EQ(DecodeMaterialMemo(memo), (std::vector<MaterialMemoLine>{first, second}));
  EXPECT_TRUE(DecodeMaterialMemo("").empty());
}

}  // namespace
