/*
 * Fills the header elements for tender, control price and bid with the parties, dates and sums of
 * the project. Each writer builds its own HeaderSource, which reads the project's archive values
 * and its summary row, and then sets the attributes in a fixed order. The bid writer also converts
 * free text: the period to a number and the security to units of 万元, where an evaluation message
 * is added to the project's faults.
 */
#include "export/party_headers.h"

#include "common/date_forms.h"
#include "common/expr.h"
#include "common/ini_snapshot.h"
#include "common/number_forms.h"
#include "common/text_helpers.h"
#include "platform/ui.h"

namespace xml_export {

// The first two lists name the attributes in the order WriteTenderInfo and WriteControlPriceInfo
// set them, and kBidInfoAttributes the first five of WriteBidInfo; keep both sides in step.
const std::vector<std::string> kTenderInfoAttributes = {
    "招标人", "工程造价咨询人", "招标方法定代表人或其授权人", "工程造价咨询方法定代表人或其授权人",
    "编制人", "复核人", "编制时间", "复核时间"};
const std::vector<std::string> kControlPriceInfoAttributes = {
    "招标控制价", "招标人", "工程造价咨询人", "招标方法定代表人或其授权人",
    "工程造价咨询方法定代表人或其授权人", "编制人", "复核人", "编制时间", "复核时间"};
const std::vector<std::string> kBidInfoAttributes = {"投标人", "投标总价", "投标工期", "投标保证金", "质量承诺"};

namespace {

// The project's archive values and the project row's amounts, read once per element.
struct HeaderSource {
  explicit HeaderSource(ProjectExport& project) : archive(project.ProjectIniFile()), today(project.today) {
    // The database layer's message "打开库出错" is shown when the table cannot be opened; the
    // amounts are then 0.
    if (auto rows = ReadProjectSummary(project.project_db)) {
      // The row is copied into the member because rows, from which the pointer was taken, ends
      // with this if.
      if (const ProjectSummaryRow* row = FindProjectRow(*rows)) project_row = *row;
    }
  }
  std::string Archive(std::string_view key) const { return archive.Read("工程档案", key); }
  std::string Date(std::string_view key) const { return NormalizeDate(Archive(key), today); }

  IniSnapshot archive;
  std::string today;
  ProjectSummaryRow project_row;  // all 0 without a project row
};

// Rows 1-6 of 招标信息, which 招标控制价信息 repeats.
void SetTenderParties(const HeaderSource& source, platform::xml::Node element) {
  element.SetAttribute("招标人", source.Archive("建设单位"));
  element.SetAttribute("工程造价咨询人", source.Archive("编制单位"));
  element.SetAttribute("招标方法定代表人或其授权人", source.Archive("建设单位法人"));
  element.SetAttribute("工程造价咨询方法定代表人或其授权人", source.Archive("编制单位法人"));
  element.SetAttribute("编制人", source.Archive("编制人"));
  element.SetAttribute("复核人", source.Archive("审核人"));
}

}  // namespace

void WriteTenderInfo(ProjectExport& project, platform::xml::Node element) {
  const HeaderSource source(project);
  SetTenderParties(source, element);
  element.SetAttribute("编制时间", source.Date("编制日期"));
  element.SetAttribute("复核时间", source.Date("审核日期"));
}

void WriteControlPriceInfo(ProjectExport& project, platform::xml::Node element) {
  const HeaderSource source(project);
  element.SetAttribute("招标控制价", FloatToStr(source.project_row.cost));
  SetTenderParties(source, element);
  element.SetAttribute("编制时间", source.Date("编制日期"));
  // Only here an empty 审核日期 falls back to 编制日期 (招标信息 takes today's date).
  const bool no_review_date = source.Archive("审核日期").empty();
  element.SetAttribute("复核时间", source.Date(no_review_date ? "编制日期" : "审核日期"));
}

void WriteBidInfo(ProjectExport& project, platform::xml::Node element) {
  const HeaderSource source(project);
  const ProjectSummaryRow& row = source.project_row;
  element.SetAttribute("投标人", source.Archive("施工单位"));
  element.SetAttribute("投标总价", FloatToStr(row.cost));
  element.SetAttribute("投标工期", std::to_string(BidPeriodDays(source.Archive("工期要求"))));
  element.SetAttribute("投标保证金", BidSecurityTenThousands(source.Archive("投标保证金"), project.faults));
  element.SetAttribute("质量承诺", "合格");
  element.SetAttribute("项目经理", source.Archive("项目经理"));
  element.SetAttribute("总造价", FloatToStr(row.cost));
  // The cost without fees, taxes and the safety fee: 1000000 with 90000 and 20000 gives 890000.
  element.SetAttribute("投标报价", FloatToStr(row.cost - (row.fees_and_taxes + row.safety_fee)));
  element.SetAttribute("法定代表人或其授权人", source.Archive("施工单位法人"));
  element.SetAttribute("编制人", source.Archive("编制人"));
  element.SetAttribute("编制时间", source.Date("编制日期"));
}

std::int64_t BidPeriodDays(std::string_view text) { return LeadingInteger(text); }

// Gives the sum in 万元 as text: "50万元" is cut to "50", "500000元" becomes (500000)*0.0001, which is
// 50, and a number without a unit is taken as 万元 already. Empty text, or text with nothing before
// the unit, gives 0.
std::string BidSecurityTenThousands(std::string_view text, std::vector<std::string>& faults) {
  std::string value(text);
  // Must run before the search for 元: it also removes the 元 of 万元, which would otherwise send
  // "50万" to the evaluator.
  for (std::string_view unit : {"万元", "万"}) {
    if (const auto at = value.find(unit); at != std::string::npos) value.resize(at);
  }
  if (const auto at = value.find("元"); at != std::string::npos) {
    value.resize(at);
    if (!value.empty()) {
      // The whole text is one term: "100+200元" is 0.03 万元, not 100 + 0.02.
      std::string result;
      std::string message;
      ExprEvaluate("(" + value + ")*0.0001", result, true, message);
      if (!message.empty()) {
        platform::ui::ShowMessage(message);
        faults.push_back(message);
      }
      // Taken even after a message has been shown and recorded; an empty result then ends as 0
      // below.
      value = result;
    }
  }
  return value.empty() ? "0" : value;
}

}  // namespace xml_export
