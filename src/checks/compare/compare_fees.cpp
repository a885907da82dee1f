// 五统一 of the fee framework: the project name, the project tree both ways, the fee standards both
// ways with their names, then the fee-summary rates and the lump-sum measures.
#include <string>

#include "checks/compare/compare_frame.h"
#include "checks/compare/fee_finding.h"
#include "checks/compare/five_unified.h"
#include "checks/compare/result_tables.h"

namespace checks::compare {

using platform::db::Connection;
using platform::forms::MemTable;

// Maps a FeeFinding to the columns of qfw. The fee comparisons in this namespace all report
// through it, so a renamed result column is changed here once.
void AppendFeeFinding(MemTable& qfw, const FeeFinding& f) {
  AppendFinding(qfw, {{"工程ID", f.unit_id},
                      {"工程名称", f.unit_name},
                      {"取费标准ID", f.fee_id},
                      {"费用类别", f.category},
                      {"序号", f.code},
                      {"名称", f.name},
                      {"费率", f.rate},
                      {"错误类型", f.error},
                      {"错误项", f.wrong},
                      {"正确项", f.right},
                      {"招标数据", f.tender_line},
                      {"记录", f.place},
                      {"解决方案", f.solution}});
}

namespace {

const std::string kTabs(9, '\t');


// Takes the first matching row; a file without a 项目名称 entry gives an empty name.
std::string ProjectName(Connection& db) {
  const StagingRows rows = StagingRows::Read(db, "select 属性值 from 项目信息 where 属性名称='项目名称'");
  return rows.empty() ? std::string() : rows.At(0, 0).text;
}

// The names must be equal character for character. If both files lack the entry, both names are
// empty and nothing is reported; if only one lacks it, the names differ and a finding follows.
void CompareProjectName(Connection& bid, Connection& tender, MemTable& qfw) {
  const std::string tender_name = ProjectName(tender);
  const std::string bid_name = ProjectName(bid);
  if (tender_name == bid_name) return;
  // The braces fill FeeFinding by position, and the empty ones hold the places of unused fields.
  // Reordering the struct's fields would shift these texts into other columns without a compile
  // error.
  AppendFeeFinding(qfw, {{}, "建设项目信息", {}, {}, "项目名称", bid_name, {}, "【项目名称不符】", bid_name,
                             tender_name, TenderLine({"", "建设项目信息", "项目名称", tender_name, "建设项目信息"}),
                             "建设项目信息", "建设项目名称"});
}

// Compares the project trees by name alone, first for projects the bid lacks, then for those it
// adds. Only rows with a nonzero PARENT are walked, but a name found at any level of the other
// tree counts as present. Repeats are not counted: a name twice in the tender and once in the bid
// gives no finding.
void CompareUnitProjects(Connection& bid, Connection& tender, MemTable& qfw) {
  const std::string walk = "select 序号,工程ID,工程名称" + kTabs + "from 工程项目 where PARENT<>0 order by Sort";
  // The lookups cover every level of the other tree, the root included.
  const std::string every_level = "select 序号,工程ID,工程名称 from 工程项目 order by Sort";
  const StagingRows tender_rows = StagingRows::Read(tender, walk);
  const StagingRows bid_rows = StagingRows::Read(bid, walk);
  // The temporary rows last until the whole call ends, so the index built over them can be used
  // throughout the walk.
  MatchRows(tender_rows, StagingRows::Read(bid, every_level), {"工程名称"},
            [&](std::size_t t, std::optional<std::size_t> match) {
              if (match) return;
              const std::string& name = tender_rows.Text(t, "工程名称");
              AppendFeeFinding(
                  qfw, {tender_rows.Text(t, "工程ID"), name, {}, {}, tender_rows.Text(t, "序号"), name, {},
                        "【投标文件缺项】", {}, name,
                        TenderLine({tender_rows.Text(t, "工程ID"), name, tender_rows.Text(t, "序号"), name, "工程项目"}),
                        "工程项目", "工程缺项"});
            });
  MatchRows(bid_rows, StagingRows::Read(tender, every_level), {"工程名称"},
            [&](std::size_t b, std::optional<std::size_t> match) {
              if (match) return;
              const std::string& name = bid_rows.Text(b, "工程名称");
              AppendFeeFinding(qfw, {bid_rows.Text(b, "工程ID"), name, {}, {}, bid_rows.Text(b, "序号"), name, {},
                                         "【投标文件多项】", name, {}, {}, "工程项目", "工程多项"});
            });
}

// The first walk reports missing and renamed standards, the second only added ones, so a renamed
// standard is reported once. Since the unit project name is part of the key, a project absent from
// the bid also makes its standards count as missing: with three standards, that is one 工程缺项 and
// three 取费标准缺项.
void CompareFeeStandards(Connection& bid, Connection& tender, MemTable& qfw) {
  const std::string walk = "select a.工程ID,b.工程名称,a.取费标准ID,a.取费标准名称 " + kTabs +
                           "from 取费标准 a,工程项目 b where a.工程ID=b.工程ID order by a.Sort";
  const StagingRows tender_rows = StagingRows::Read(tender, walk);
  const StagingRows bid_rows = StagingRows::Read(bid, walk);
  const std::vector<std::string_view> key = {"工程名称", "取费标准ID"};
  // The identifying columns of a fee standard's finding: its 取费标准ID also stands as 序号.
  const auto finding_of = [](const StagingRows& rows, std::size_t row) {
    FeeFinding f;
    f.unit_id = rows.Text(row, "工程ID");
    f.unit_name = rows.Text(row, "工程名称");
    f.fee_id = rows.Text(row, "取费标准ID");
    f.code = f.fee_id;
    f.name = rows.Text(row, "取费标准名称");
    f.place = "取费标准";
    return f;
  };
  MatchRows(tender_rows, bid_rows, key, [&](std::size_t t, std::optional<std::size_t> match) {
    const std::string& tender_name = tender_rows.Text(t, "取费标准名称");
    // Built before the match is tested because both the missing and the renamed finding carry it.
    // It holds the tender's IDs even where the finding itself shows the bid's row.
    const std::string line = TenderLine(
        {tender_rows.Text(t, "工程ID"), tender_rows.Text(t, "工程名称"), tender_rows.Text(t, "取费标准ID"), tender_name,
         "取费标准"});
    if (!match) {
      FeeFinding f = finding_of(tender_rows, t);
      f.error = "【投标文件缺项】";
      f.right = tender_name;
      f.tender_line = line;
      f.solution = "取费标准缺项";
      AppendFeeFinding(qfw, f);
      return;
    }
    if (bid_rows.Text(*match, "取费标准名称") == tender_name) return;
    // From here the row exists in both files, so the finding identifies the bid's row and only 正确项
    // and 招标数据 come from the tender.
    FeeFinding f = finding_of(bid_rows, *match);
    f.error = "【取费标准名称错误】";
    f.wrong = f.name;
    f.right = tender_name;
    f.tender_line = line;
    f.solution = "取费标准名称错误";
    AppendFeeFinding(qfw, f);
  });
  MatchRows(bid_rows, tender_rows, key, [&](std::size_t b, std::optional<std::size_t> match) {
    if (match) return;
    FeeFinding f = finding_of(bid_rows, b);
    f.error = "【投标文件多项】";
    f.wrong = f.name;
    f.solution = "取费标准多项";
    AppendFeeFinding(qfw, f);
  });
}

}  // namespace

// The order of the calls is the order of the findings in qfw. The wait message stays up through
// all of them and is closed when the function is left, also by an exception.
void CompareFees(Connection& bid, Connection& tender, MemTable& qfw) {
  ComparisonWait wait("正在检查取费...请稍候...");
  CompareProjectName(bid, tender, qfw);
  CompareUnitProjects(bid, tender, qfw);
  CompareFeeStandards(bid, tender, qfw);
  CompareFeeSummaryRates(bid, tender, qfw);
  CompareLumpSumMeasures(bid, tender, qfw);
  qfw.First();
}

}  // namespace checks::compare
