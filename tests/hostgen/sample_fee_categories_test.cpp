// The fee summaries of the sample files add up as the re-check of a written file tests them: in every
// 费用汇总分部 the top-level lines of the category set add up to the line of category 21, and in the
// part "0" the line of category 1 is the bill items outside the pre-tax part plus the unit-price
// measure items (default, simple-tax, large and three-quota-rule samples).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hostgen/samples/sample_xml.h"
#include "platform/xml.h"

namespace {

using platform::xml::Node;

double Amount(Node node, const char* attribute) {
  const std::string text = std::string(node.AttributeValue(attribute));
  return text.empty() ? 0 : std::stod(text);
}

// The 综合合价 of the 清单项目 below a node, down to any depth; pre-tax 分部 left out when asked.
double ItemTotal(Node node, bool skip_pre_tax) {
  double sum = 0;
  for (Node child : node.Children()) {
    if (child.Name() == "清单项目") {
      sum += Amount(child, "综合合价");
    } else if (!(skip_pre_tax && child.Name() == "分部" && child.AttributeValue("是否税前项目") == "true")) {
      sum += ItemTotal(child, skip_pre_tax);
    }
  }
  return sum;
}

struct Sample {
  const char* label;
  hostgen::SampleOptions options;
};

std::vector<Sample> Samples() {
  hostgen::SampleOptions simple_tax;
  simple_tax.tax_method = hostgen::TaxMethod::kSimple;
  hostgen::SampleOptions large;
  large.kind = hostgen::SampleKind::kControlPrice;
  large.units = 3;
  large.items_per_unit = 150;
  hostgen::SampleOptions rules;
  rules.kind = hostgen::SampleKind::kControlPrice;
  rules.quota_rules = {"安装2015", "拆除2011", "市政2007"};
  return {{"default", {}}, {"simple tax", simple_tax}, {"large", large}, {"three quota rules", rules}};
}

TEST(SampleFeeSummary, CategoriesAddUpAsTheRecheckTestsThem) {
  const std::vector<std::pair<const char*, std::vector<int>>> sets = {{"2016一般", {1, 3, 5, 6, 8, 15, 20}},
                                                                      {"2016简易", {1, 3, 5, 6, 7, 20}}};
  for (const auto& sample : Samples()) {
    SCOPED_TRACE(sample.label);
    platform::xml::Document document;
    ASSERT_TRUE(document.LoadBytes(hostgen::SampleText(sample.options)));
    int units = 0;
    for (Node single : document.Root().Children("单项工程")) {
      for (Node unit : single.Children("单位工程")) {
        ++units;
        SCOPED_TRACE(std::string(unit.AttributeValue("工程名称")));
        for (Node part : unit.Child("费用汇总").Children("费用汇总分部")) {
          SCOPED_TRACE("取费标准ID " + std::string(part.AttributeValue("取费标准ID")));
          for (const auto& [standard, set] : sets) {
            double sum = 0, total = 0;
            for (Node line : part.Children("费用汇总明细")) {
              const int category = std::stoi(std::string(line.AttributeValue("费用类别")));
              if (category == 21) total = Amount(line, "金额");
              for (int counted : set)
                if (category == counted) sum += Amount(line, "金额");
            }
            EXPECT_GT(total, 0) << standard;
            EXPECT_LT(std::fabs(sum - total), 0.005) << standard << ": " << sum << " against " << total;
          }
          if (part.AttributeValue("取费标准ID") != "0") continue;
          double items = ItemTotal(unit.Child("分部分项"), true);
          for (Node measures : unit.Child("措施项目").Children("措施项目分部"))
            if (measures.AttributeValue("取费标准ID") != "0") items += ItemTotal(measures.Child("技术措施部分"), false);
          int first_category_lines = 0;
          for (Node line : part.Children("费用汇总明细")) {
            if (line.AttributeValue("费用类别") != "1") continue;
            ++first_category_lines;
            EXPECT_LT(std::fabs(Amount(line, "金额") - items), 0.000001) << Amount(line, "金额") << " against " << items;
          }
          EXPECT_EQ(first_category_lines, 1);
        }
      }
    }
    EXPECT_EQ(units, sample.options.units);
  }
}

}  // namespace
