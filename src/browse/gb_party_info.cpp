// The parties of a national file (ProjectInfo, TendererInfo, BidderInfo) into 项目信息: one row per
// listed attribute the element has, in the list's order, under the label of the attribute.
#include <array>
#include <utility>

#include "browse/gb_sections.h"
#include "browse/staging_load.h"

namespace browse {

namespace {

// Matched exactly, letter case included ("Tenderername"); one list serves all three elements.
constexpr std::array<std::pair<std::string_view, std::string_view>, 62> kPartyLabels = {{
    {"Designer", "设计单位"},
    {"Contractor", "承包单位"},
    {"CompileCompany", "编制单位"},
    {"Authorizer", "编制单位法定代表人或其授权人"},
    {"Compiler", "编制人"},
    {"CompilerCertNo", "编制人员资格证书编号"},
    {"CompileDate", "编制时间"},
    {"Examiner", "审核人"},
    {"ExaminerCertNo", "审核人资格证书编号"},
    {"ExamineDate", "审核时间"},
    {"Approver", "审定人"},
    {"ApproverCertNo", "审定人资格证书编号"},
    {"ApproverDate", "审定时间"},
    {"Total", "工程总价(元)"},
    {"Tenderername", "招标人"},
    {"TenderAuthorizer", "招标单位法定代表人或其授权人"},
    {"TenderCompiler", "招标人编制人员"},
    {"TenderCompilerCertNo", "招标人编制人员资格证书编号"},
    {"TenderCompileDate", "招标人编制时间"},
    {"TenderExaminer", "招标人审核人"},
    {"TenderExaminerCertNo", "招标人审核人资格证书编号"},
    {"TenderExamineDate", "招标人审核时间"},
    {"TenderApprover", "招标人审定人"},
    {"TenderApproverCertNo", "招标人审定人资格证书编号"},
    {"TenderApproveDate", "招标人审定时间"},
    {"Proxy", "招标代理"},
    {"ProxyCertNo", "招标代理资质证书编号"},
    {"ProxyAuthorizer", "招标代理法定代表人或其授权人"},
    {"ProxyCompiler", "招标代理编制人员"},
    {"ProxyCompilerCertNo", "招标代理编制人员资格证书编号"},
    {"ProxyCompileDate", "招标代理编制时间"},
    {"ProxyExaminer", "招标代理审核人"},
    {"ProxyExaminerCertNo", "招标代理审核人资格证书编号"},
    {"ProxyExamineDate", "招标代理审核时间"},
    {"ProxyApprover", "招标代理审定人"},
    {"ProxyApproverCertNo", "招标代理审定人资格证书编号"},
    {"ProxyApproveDate", "招标代理审定时间"},
    {"Consultant", "造价咨询"},
    {"ConsultantCertNo", "造价咨询资质证书编号"},
    {"ConsultantAuthorizer", "造价咨询法定代表人或其授权人"},
    {"ConsultantCompiler", "造价咨询编制人员"},
    {"ConsultantCompilerCertNo", "造价咨询编制人员资格证书编号"},
    {"ConsultantCompileDate", "造价咨询编制时间"},
    {"ConsultantExaminer", "造价咨询审核人"},
    {"ConsultantExaminerCertNo", "造价咨询审核人资格证书编号"},
    {"ConsultantExamineDate", "造价咨询审核时间"},
    {"ConsultantApprover", "造价咨询审定人"},
    {"ConsultantApproverCertNo", "造价咨询审定人资格证书编号"},
    {"ConsultantApproveDate", "造价咨询审定时间"},
    {"TenderSumLimit", "招标控制价(元)"},
    {"BidName", "投标人"},
    {"BidAuthorizer", "投标单位法定代表人或其授权人"},
    {"BidTotal", "投标总价(元)"},
    {"BidCompiler", "投标人编制人员"},
    {"BidCompilerCertNo", "投标人编制人员资格证书编号"},
    {"BidCompileDate", "投标人编制时间"},
    {"BidExaminer", "投标人审核人"},
    {"BidExaminerCertNo", "投标人审核人资格证书编号"},
    {"BidExamineDate", "投标人审核时间"},
    {"BidApprover", "投标人审定人"},
    {"BidApproverCertNo", "投标人审定人资格证书编号"},
    {"BidApproveDate", "投标人审定时间"},
}};

}  // namespace

void ImportGbPartyInfo(platform::db::Connection& staging, platform::xml::Node element) {
  StagingRows rows;
  if (!rows.Open(staging, "项目信息")) return;
  for (const auto& [attribute, label] : kPartyLabels) {
    const platform::xml::AttributeText value = element.Attribute(attribute);
    if (value.missing) continue;
    rows.Append();
    rows.Set("属性名称", label);
    rows.Set("属性值", value.text);
    rows.Set("Mark", "项目");
    rows.Post();
  }
}

}  // namespace browse
