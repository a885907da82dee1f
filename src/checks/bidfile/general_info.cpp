// 综合信息检查: gaps in the file that show in no amount.
#include <string>

#include "checks/compare/result_tables.h"
#include "checks/bidfile/single_file_checks.h"
#include "checks/compare/staging_rows.h"

namespace checks::bidfile {

using checks::compare::AppendFinding;
using checks::compare::StagingRows;


namespace {

// Serves as the display text of findings that belong to no single unit, not as the table name in
// the queries.
constexpr std::string_view kWholeProject = "工程项目";
// Plain whitespace to SQL: it separates the from list from the where clause and does not affect
// which rows are found.
const std::string kNineTabs(9, '\t');

// Grouping by LEVEL yields one row per distinct level, so the row count is the depth of the tree.
// Levels 1, 2 and 3 pass; a tree with only 1 and 3 counts two and is reported.
void CheckTreeLevels(platform::db::Connection& bid, platform::forms::MemTable& zh) {
  if (StagingRows::Read(bid, "select * from 工程项目 group by LEVEL").size() == 3) return;
  AppendFinding(zh, {{"工程名称", kWholeProject},
                     {"编号", kWholeProject},
                     {"名称", kWholeProject},
                     {"错误类型", "【项目工程不是三级目录】"},
                     {"记录", "单项工程汇总"},
                     {"解决方案", "项目目录"}});
}

// A missing 编制说明 row and a row with empty 内容 end in the same finding. If there are several such
// rows, the first one returned decides.
void CheckNotes(platform::db::Connection& bid, platform::forms::MemTable& zh) {
  const StagingRows rows = StagingRows::Read(bid, "select 内容 from 编制表 where 名称='编制说明'");
  // Not trimmed: a text of blanks is notes.
  const std::string notes = rows.empty() ? std::string() : rows.Text(0, "内容");
  if (!notes.empty()) return;
  AppendFinding(zh, {{"工程名称", kWholeProject},
                     {"编号", "编制说明"},
                     {"名称", notes},
                     {"错误类型", "【编制说明内容为空，可能会影响上传】"},
                     {"记录", "编制表"},
                     {"解决方案", "编制表"}});
}

// One priced measure anywhere in the project is enough to pass, so this gives at most one finding
// and not one per unit.
void CheckUnitPriceMeasures(platform::db::Connection& bid, platform::forms::MemTable& zh) {
  if (!StagingRows::Read(bid, "select * from 措施表 where Mark='项'").empty()) return;
  const StagingRows units = StagingRows::Read(bid, "select 工程ID,工程名称 from 工程项目 where Mark='定额'");
  // The finding needs a unit to point at and takes the first one returned; a project without units
  // falls back to the project text and an empty 工程ID.
  const bool has_unit = !units.empty();
  AppendFinding(zh, {{"工程ID", has_unit ? units.Text(0, "工程ID") : std::string()},
                     {"工程名称", has_unit ? units.Text(0, "工程名称") : std::string(kWholeProject)},
                     {"编号", "单价措施"},
                     {"错误类型", "【整个项目无单价措施，可能会影响上传】"},
                     {"记录", "单价措施"},
                     {"解决方案", "单价措施清单"}});
}

// One finding per row of the query, the code taken from `code_column`.
void ListRows(platform::db::Connection& bid, platform::forms::MemTable& zh, const std::string& sql,
              std::string_view code_column, std::string_view error, std::string_view place) {
  // The statement has to deliver 工程ID, 工程名称, 名称 and the column named by `code_column`, since the
  // findings are filled from these by name.
  const StagingRows rows = StagingRows::Read(bid, sql);
  for (std::size_t row = 0; row < rows.size(); ++row)
    AppendFinding(zh, {{"工程ID", rows.Text(row, "工程ID")},
                       {"工程名称", rows.Text(row, "工程名称")},
                       {"编号", rows.Text(row, code_column)},
                       {"名称", rows.Text(row, "名称")},
                       {"错误类型", error},
                       {"记录", place},
                       {"解决方案", place}});
}

}  // namespace

// Runs the three whole-project tests first, then the two listings that give a finding per row.
void CheckGeneralInfo(platform::db::Connection& bid, platform::forms::MemTable& zh) {
  CheckTreeLevels(bid, zh);
  CheckNotes(bid, zh);
  CheckUnitPriceMeasures(bid, zh);
  // The join supplies the unit's name; a resource whose 工程ID has no row in 工程项目 is not listed.
  // Null is tested apart from the empty string because SQL does not treat them as equal.
  ListRows(bid, zh,
           "select a.工程ID,b.工程名称,a.编号,a.名称 from 工料机 a,工程项目 b " + kNineTabs +
               "where a.工程ID=b.工程ID and (a.编号='' or a.编号 is null) order by a.Sort",
           "编号", "【材料编号为空，清单工料机分析表可能会错乱】", "工料机");
  // This table keeps its code in 编码 and not in 编号, hence the different code column. A quantity
  // that is null counts like 0.
  ListRows(bid, zh,
           "select a.工程ID,b.工程名称,a.编码,a.名称 from 承包人材料_信息差额 a,工程项目 b " + kNineTabs +
               "where a.工程ID=b.工程ID and (a.数量=0 or a.数量 is null) order by a.Sort",
           "编码", "【承包人主要材料数量为0】", "承包人材料_信息差额");
  // Puts the table back on its first finding once all tests have appended theirs.
  zh.First();
}

}  // namespace checks::bidfile
