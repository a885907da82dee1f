// The pre-check road through the kdxml host: every sample pre-checked against the tender sample finds
// nothing, and a copy of the bid with a planted fault raises exactly the finding of that fault (the
// faults scripts/demo.sh plants).
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"
#include "host_program_test.h"

namespace {

namespace fs = std::filesystem;

// What `kdxml precheck` prints of its result grids: the caption lines ("计算错误检查 检查错误汇总：1")
// and the finding rows below each grid's title row and rule.
struct PrecheckReport {
  std::vector<std::string> captions;
  std::vector<std::string> findings;
};

PrecheckReport ReadReport(const std::string& printed) {
  PrecheckReport report;
  std::istringstream lines(printed);
  // Each tab prints its caption, the grid's title row, a rule of dashes, then its findings.
  bool in_rows = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" 检查错误汇总：") != std::string::npos) {
      report.captions.push_back(line);
      in_rows = false;
    } else if (!line.empty() && line.find_first_not_of('-') == std::string::npos) {
      in_rows = !report.captions.empty();
    } else if (in_rows && !line.empty()) {
      report.findings.push_back(line);
    }
  }
  return report;
}

class PrecheckRoad : public e2e::HostProgramTest {
 protected:
  void SetUp() override {
    HostProgramTest::SetUp();
    tender_ = fixtures::WriteSample(root_.path() / "tender.gxzb", Options(hostgen::SampleKind::kTender));
  }

  static hostgen::SampleOptions Options(hostgen::SampleKind kind) {
    hostgen::SampleOptions options;
    options.kind = kind;
    return options;
  }

  // `kdxml precheck FILE --tender TENDER`; exit status 1 means findings, so both 0 and 1 are runs.
  PrecheckReport Precheck(const fs::path& file) {
    const int status = Run({"precheck", file.string(), "--tender", tender_.string()});
    EXPECT_TRUE(status == 0 || status == 1) << output_;
    return ReadReport(output_);
  }

  fs::path tender_;
};

TEST_F(PrecheckRoad, EachSamplePrecheckedAgainstTheTenderSampleFindsNothing) {
  for (const auto& [name, kind] : {std::pair{"bid.gxtb", hostgen::SampleKind::kBid},
                                   std::pair{"control-price.gxtb", hostgen::SampleKind::kControlPrice}}) {
    SCOPED_TRACE(name);
    const PrecheckReport report = Precheck(fixtures::WriteSample(root_.path() / name, Options(kind)));
    EXPECT_EQ(report.captions.size(), 7u) << output_;
    for (const std::string& caption : report.captions)
      EXPECT_TRUE(caption.ends_with("检查错误汇总：0")) << caption;
    for (const std::string& finding : report.findings) ADD_FAILURE() << finding;
  }
}

// Every size and option of `kdxml make-sample`: its bid and its control price pre-check clean against
// the tender made with the same options, as the amounts the generator states are the ones the checks
// recompute (a half cent rounds up on both sides); and every tax line carries the rate its 备注 applies.
struct SampleSize {
  const char* label;
  std::vector<std::string> options;  // of `kdxml make-sample`
};

class SampleSizes : public e2e::HostProgramTest, public testing::WithParamInterface<SampleSize> {
 protected:
  fs::path MakeSample(const char* name, std::vector<std::string> kind) {
    const fs::path file = Root() / name;
    std::vector<std::string> arguments = {"make-sample", file.string()};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    arguments.insert(arguments.end(), kind.begin(), kind.end());
    EXPECT_EQ(Run(arguments), 0) << output_;
    return file;
  }
};

const SampleSize kSampleSizes[] = {
    {"default", {}},
    {"three_units_forty_items", {"--units", "3", "--items", "40"}},
    {"one_unit_one_item", {"--units", "1", "--items", "1"}},
    {"no_quotas", {"--quotas", "0"}},
    {"simple_tax", {"--simple-tax"}},
    {"three_rules", {"--units", "3", "--rules", "建筑2013,安装2015,市政2007"}},
    {"seven_units_in_groups_of_three", {"--units", "7", "--items", "25", "--units-per-group", "3"}},
};

void PrintTo(const SampleSize& size, std::ostream* out) { *out << size.label; }

INSTANTIATE_TEST_SUITE_P(MakeSample, SampleSizes, testing::ValuesIn(kSampleSizes),
                         [](const testing::TestParamInfo<SampleSize>& info) { return info.param.label; });

TEST_P(SampleSizes, BidAndControlPricePrecheckCleanAgainstTheirTender) {
  const fs::path tender = MakeSample("tender.gxzb", {});
  for (const auto& [name, kind] :
       {std::pair{"bid.gxtb", "--bid"}, std::pair{"control-price.gxtb", "--control-price"}}) {
    SCOPED_TRACE(name);
    const fs::path file = MakeSample(name, {kind});
    EXPECT_EQ(Run({"precheck", file.string(), "--tender", tender.string()}), 0) << output_;
    const PrecheckReport report = ReadReport(output_);
    EXPECT_EQ(report.captions.size(), 7u) << output_;
    for (const std::string& finding : report.findings) ADD_FAILURE() << finding;

    // A tax line's 备注 ends in "*<rate>%"; its 费率 is that rate.
    const std::string text = fixtures::ReadFile(file);
    int tax_lines = 0;
    for (std::size_t at = text.find("<费用汇总明细 "); at != std::string::npos;
         at = text.find("<费用汇总明细 ", at + 1)) {
      const std::string line = text.substr(at, text.find('>', at) - at);
      if (line.find("费用名称=\"税金\"") == std::string::npos &&
          line.find("费用名称=\"增值税\"") == std::string::npos)
        continue;
      ++tax_lines;
      const std::size_t rate = line.find(" 费率=\"") + std::string(" 费率=\"").size();
      const std::string stated = line.substr(rate, line.find('"', rate) - rate);
      const std::size_t remark = line.find(" 备注=\"") + std::string(" 备注=\"").size();
      const std::string formula = line.substr(remark, line.find('"', remark) - remark);
      const std::string percent = formula.substr(formula.rfind('*') + 1);
      EXPECT_EQ(stated, percent.substr(0, percent.size() - 1) + ".00") << line;
    }
    EXPECT_GT(tax_lines, 0);
  }
}

// A project imported from a sample, recalculated by the host, exported as a tender, as a control price
// and as a bid against that tender: the three files agree as a host's own do. Each pre-check finds
// nothing and ends with 0, and so does the five-point check.
struct RecalculatedRoad {
  const char* label;
  std::vector<std::string> sample_options;  // of `kdxml make-sample`
  const char* file;
};

class RecalculatedExportRoad : public e2e::HostProgramTest, public testing::WithParamInterface<RecalculatedRoad> {
 protected:
  // `kdxml precheck FILE --tender TENDER`: exit 0 and every grid empty.
  void ExpectPrecheckFindsNothing(const fs::path& file, const fs::path& tender) {
    SCOPED_TRACE(file.filename().string() + " against " + tender.filename().string());
    EXPECT_EQ(Run({"precheck", file.string(), "--tender", tender.string()}), 0) << output_;
    const PrecheckReport report = ReadReport(output_);
    EXPECT_EQ(report.captions.size(), 7u) << output_;
    for (const std::string& caption : report.captions)
      EXPECT_TRUE(caption.ends_with("检查错误汇总：0")) << caption;
    for (const std::string& finding : report.findings) ADD_FAILURE() << finding;
  }
};

const RecalculatedRoad kRecalculatedRoads[] = {
    {"control_price", {"--control-price"}, "sample.gxtb"},
    {"three_rules", {"--control-price", "--units", "3", "--rules", "建筑2013,安装2015,市政2007"}, "sample.gxtb"},
    {"simple_tax", {"--control-price", "--simple-tax"}, "sample.gxtb"},
    {"tender", {}, "sample.gxzb"},
};

void PrintTo(const RecalculatedRoad& road, std::ostream* out) { *out << road.label; }

INSTANTIATE_TEST_SUITE_P(Samples, RecalculatedExportRoad, testing::ValuesIn(kRecalculatedRoads),
                         [](const testing::TestParamInfo<RecalculatedRoad>& info) { return info.param.label; });

TEST_P(RecalculatedExportRoad, TenderBidAndControlPriceOfOneProjectPrecheckClean) {
  const fs::path sample = Root() / GetParam().file;
  std::vector<std::string> make_sample = {"make-sample", sample.string()};
  make_sample.insert(make_sample.end(), GetParam().sample_options.begin(), GetParam().sample_options.end());
  ASSERT_EQ(fixtures::RunKdxml(make_sample, output_), 0) << output_;
  ASSERT_EQ(Run({"import-headless", sample.string(), (Root() / "用户文件" / "工程").string()}), 0) << output_;
  ASSERT_EQ(Run({"host-recalc", "工程"}), 0) << output_;
  // The project properties the exports need (a tender file brings none of the control price's).
  std::vector<std::string> archive = {"project-archive", "工程"};
  for (const char* property :
       {"建设单位=南宁市某中学", "建设单位法人=李建国", "编制单位=广西某工程造价咨询有限公司", "编制单位法人=王海燕",
        "编制人=陈晓明", "审核人=黄志强", "编制日期=2024-03-18", "审核日期=2024-03-20",
        "施工单位=广西某建筑工程有限公司", "工期要求=365天", "项目经理=赵立新"})
    archive.insert(archive.end(), {"--set", property});
  ASSERT_EQ(Run(archive), 0) << output_;
  const fs::path tender = Root() / "招标导出.gxzb", bid = Root() / "投标导出.gxtb";
  const fs::path control_price = Root() / "控制价导出.gxtb";
  ASSERT_EQ(Run({"export", "工程", tender.string(), "--kind", "tender", "--continue"}), 0) << output_;
  ASSERT_EQ(Run({"export", "工程", control_price.string(), "--kind", "control-price", "--continue"}), 0) << output_;
  // The five-point check's notice that it found nothing is shown without --verbose: it is its only sign.
  ASSERT_EQ(Run({"export", "工程", bid.string(), "--kind", "bid", "--continue", "--tender", tender.string()}), 0)
      << output_;
  EXPECT_NE(output_.find("检测完成，未发现五统一问题!"), std::string::npos) << output_;

  ExpectPrecheckFindsNothing(bid, tender);
  ExpectPrecheckFindsNothing(control_price, tender);
  EXPECT_EQ(Run({"five-point", tender.string(), bid.string()}), 0) << output_;
  EXPECT_NE(output_.find("检测完成，未发现五统一问题!"), std::string::npos) << output_;
  // A bid made from an imported tender answers that tender file as well.
  if (sample.extension() == ".gxzb") ExpectPrecheckFindsNothing(bid, sample);
}

// A fault planted into the bid: the first text found is replaced, and the pre-check shows exactly one
// finding, in the grid named, with the error type given.
struct PlantedFault {
  const char* what;
  const char* found;
  const char* planted;
  const char* grid;        // the caption's label
  const char* error_type;  // 错误类型 of the finding
};

const PlantedFault kPlantedFaults[] = {
    {"a declared 投标报价 that is not the price of the bills", "投标报价=\"", "投标报价=\"1", "计算错误检查",
     "【投标报价!=工程量清单报价】"},
    {"a bill item renamed", "名称=\"挖沟槽土方", "名称=\"挖基坑土方", "清单项目符合性检查", "【名称错误】"},
    // The second fee standard's measures stand on a base of 0: the changed rate leaves every amount
    // as it was.
    {"the safety fee's rate changed in a fee standard",
     "费用代号=\"QTCS1\" 计算基数=\"0.00\" 计算基础=\"FBFXHJ\" 费率=\"7.36\"",
     "费用代号=\"QTCS1\" 计算基数=\"0.00\" 计算基础=\"FBFXHJ\" 费率=\"7.00\"", "五统一取费检查", "【费率错误】"},
};

TEST_F(PrecheckRoad, EachFaultPlantedInTheBidGivesExactlyItsFinding) {
  const std::string bid =
      fixtures::ReadFile(fixtures::WriteSample(root_.path() / "bid.gxtb", Options(hostgen::SampleKind::kBid)));
  std::string all_faults = bid;
  auto plant = [](std::string& text, const PlantedFault& fault) {
    const size_t at = text.find(fault.found);
    ASSERT_NE(at, std::string::npos) << fault.found;
    text.replace(at, std::string(fault.found).size(), fault.planted);
  };
  for (const PlantedFault& fault : kPlantedFaults) {
    SCOPED_TRACE(fault.what);
    std::string faulty = bid;
    plant(faulty, fault);
    plant(all_faults, fault);
    const fs::path file = root_.path() / "faulty.gxtb";
    fixtures::WriteFile(file, faulty);
    const PrecheckReport report = Precheck(file);
    ASSERT_EQ(report.findings.size(), 1u) << output_;
    EXPECT_NE(report.findings[0].find(fault.error_type), std::string::npos) << report.findings[0];
    for (const std::string& caption : report.captions)
      EXPECT_EQ(caption.ends_with("检查错误汇总：1"), caption.starts_with(std::string(fault.grid) + " ")) << caption;
  }
  // All three in one copy, as the demo plants them: the three findings and no other.
  const fs::path file = root_.path() / "faulty.gxtb";
  fixtures::WriteFile(file, all_faults);
  EXPECT_EQ(Precheck(file).findings.size(), std::size(kPlantedFaults)) << output_;
}

}  // namespace
