// The parties of a national file (ProjectInfo, TendererInfo, BidderInfo) into 项目信息: one row per
// listed attribute the element has, in the list's order, under the label of the attribute.
#include <array>
#include <utility>

#include "browse/gb_sections.h"
#include "browse/staging_load.h"
#include "common/exchange_format_national.h"

namespace national = exchange_format::national;

namespace browse {

namespace {

// Matched exactly, letter case included (national::kTenderername); one list serves all three elements.
constexpr std::array<std::pair<std::string_view, std::string_view>, 62> kPartyLabels = {{
    {national::kDesigner, "设计单位"},
    {national::kContractor, "承包单位"},
    {national::kCompileCompany, "编制单位"},
    {national::kAuthorizer, "编制单位法定代表人或其授权人"},
    {national::kCompiler, "编制人"},
    {national::kCompilerCertNo, "编制人员资格证书编号"},
    {national::kCompileDate, "编制时间"},
    {national::kExaminer, "审核人"},
    {national::kExaminerCertNo, "审核人资格证书编号"},
    {national::kExamineDate, "审核时间"},
    {national::kApprover, "审定人"},
    {national::kApproverCertNo, "审定人资格证书编号"},
    {national::kApproverDate, "审定时间"},
    {national::kTotal, "工程总价(元)"},
    {national::kTenderername, "招标人"},
    {national::kTenderAuthorizer, "招标单位法定代表人或其授权人"},
    {national::kTenderCompiler, "招标人编制人员"},
    {national::kTenderCompilerCertNo, "招标人编制人员资格证书编号"},
    {national::kTenderCompileDate, "招标人编制时间"},
    {national::kTenderExaminer, "招标人审核人"},
    {national::kTenderExaminerCertNo, "招标人审核人资格证书编号"},
    {national::kTenderExamineDate, "招标人审核时间"},
    {national::kTenderApprover, "招标人审定人"},
    {national::kTenderApproverCertNo, "招标人审定人资格证书编号"},
    {national::kTenderApproveDate, "招标人审定时间"},
    {national::kProxy, "招标代理"},
    {national::kProxyCertNo, "招标代理资质证书编号"},
    {national::kProxyAuthorizer, "招标代理法定代表人或其授权人"},
    {national::kProxyCompiler, "招标代理编制人员"},
    {national::kProxyCompilerCertNo, "招标代理编制人员资格证书编号"},
    {national::kProxyCompileDate, "招标代理编制时间"},
    {national::kProxyExaminer, "招标代理审核人"},
    {national::kProxyExaminerCertNo, "招标代理审核人资格证书编号"},
    {national::kProxyExamineDate, "招标代理审核时间"},
    {national::kProxyApprover, "招标代理审定人"},
    {national::kProxyApproverCertNo, "招标代理审定人资格证书编号"},
    {national::kProxyApproveDate, "招标代理审定时间"},
    {national::kConsultant, "造价咨询"},
    {national::kConsultantCertNo, "造价咨询资质证书编号"},
    {national::kConsultantAuthorizer, "造价咨询法定代表人或其授权人"},
    {national::kConsultantCompiler, "造价咨询编制人员"},
    {national::kConsultantCompilerCertNo, "造价咨询编制人员资格证书编号"},
    {national::kConsultantCompileDate, "造价咨询编制时间"},
    {national::kConsultantExaminer, "造价咨询审核人"},
    {national::kConsultantExaminerCertNo, "造价咨询审核人资格证书编号"},
    {national::kConsultantExamineDate, "造价咨询审核时间"},
    {national::kConsultantApprover, "造价咨询审定人"},
    {national::kConsultantApproverCertNo, "造价咨询审定人资格证书编号"},
    {national::kConsultantApproveDate, "造价咨询审定时间"},
    {national::kTenderSumLimit, "招标控制价(元)"},
    {national::kBidName, "投标人"},
    {national::kBidAuthorizer, "投标单位法定代表人或其授权人"},
    {national::kBidTotal, "投标总价(元)"},
    {national::kBidCompiler, "投标人编制人员"},
    {national::kBidCompilerCertNo, "投标人编制人员资格证书编号"},
    {national::kBidCompileDate, "投标人编制时间"},
    {national::kBidExaminer, "投标人审核人"},
    {national::kBidExaminerCertNo, "投标人审核人资格证书编号"},
    {national::kBidExamineDate, "投标人审核时间"},
    {national::kBidApprover, "投标人审定人"},
    {national::kBidApproverCertNo, "投标人审定人资格证书编号"},
    {national::kBidApproveDate, "投标人审定时间"},
}};

}  // namespace

// Called by WriteInformation once per party element that exists, right after it has posted that
// party's heading row, so the rows written here follow their heading. The caller has already
// tested the element for null and emptied 项目信息; this function only appends, and clearing the table
// here would lose the project, system and precision rows.
void ImportGbPartyInfo(platform::db::Connection& staging, platform::xml::Node element) {
  StagingRows rows;
  // The table is opened a second time here, beside the caller's own InformationRows. If that
  // fails, the heading stays without rows and the caller goes on to the next party, as nothing is
  // reported back.
  if (!rows.Open(staging, "项目信息")) return;
  // The list drives the loop, not the element: a file that gives kBidName before kCompiler still
  // yields 编制人 first and 投标人 after it. An attribute that is not in the list leaves no row.
  for (const auto& [attribute, label] : kPartyLabels) {
    const platform::xml::AttributeText value = element.Attribute(attribute);
    // Only an absent attribute is skipped. One that is present but empty still gets its row, with
    // an empty 属性值.
    if (value.missing) continue;
    rows.Append();
    rows.Set("属性名称", label);
    rows.Set("属性值", value.text);
    // The same Mark that InformationRows::Add writes. 分类 is left unset, since there only heading
    // rows carry "类".
    rows.Set("Mark", "项目");
    // No sort value is set, so the sequence rests on the order of posting alone: each row must be
    // posted before the caller adds the next heading.
    rows.Post();
  }
}

}  // namespace browse
