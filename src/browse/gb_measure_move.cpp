// The organisational measures of a national file, loaded into 措施表 with the unit-price measures,
// belong to the lump-sum measures (其他措施): named "施工组织措施项目", or with 计算方式 3.
#include <string>
#include <vector>

#include "browse/gb_project.h"
#include "browse/staging_load.h"
#include "common/text_helpers.h"
#include "platform/db/data_set.h"

namespace browse {

namespace {

constexpr std::string_view kOrganisationalMeasures = "施工组织措施项目";
constexpr std::int64_t kLumpSumCalculation = 3;

// 其他措施 column <- 措施表 column.
constexpr std::pair<std::string_view, std::string_view> kMovedColumns[] = {
    {"工程ID", "工程ID"}, {"序号", "编号"},         {"名称", "名称"},         {"单位", "单位"},
    {"计算基数", "计算基数"}, {"费率", "管理费费率"}, {"合价", "综合合价"},     {"专业类别", "专业类别"},
    {"备注", "备注"}};

struct MovedRow {
  std::int64_t rowid;
  std::vector<platform::db::Value> values;  // in the order of kMovedColumns
};

}  // namespace

void MoveOrganisationalMeasures(platform::db::Connection& staging) {
  StagingRows target;
  if (!target.Open(staging, "其他措施")) return;
  // Collected first: the rows are deleted from 措施表 only once the walk over it has ended. Only the
  // rows that move are held, with the columns they take along.
  std::vector<MovedRow> moved;
  {
    std::string columns;
    for (const auto& [to, from] : kMovedColumns) columns += "," + platform::db::QuoteIdentifier(from);
    platform::db::Statement measures =
        staging.prepare("select rowid,名称,计算方式" + columns + " from 措施表 order by Sort");
    constexpr int kFirstMoved = 3;
    std::string buffer;
    while (measures.step()) {
      const bool moves = measures.column_text(1, buffer) == kOrganisationalMeasures ||
                         LeadingInteger(measures.column_text(2, buffer)) == kLumpSumCalculation;
      if (!moves) continue;
      MovedRow row{measures.column(0).as_int64(), {}};
      for (int i = 0; i < static_cast<int>(std::size(kMovedColumns)); ++i)
        row.values.push_back(measures.column(kFirstMoved + i));
      moved.push_back(std::move(row));
    }
  }
  int sort = 0;
  for (const MovedRow& row : moved) {
    target.Append();
    target.Set("Sort", std::to_string(++sort));
    for (size_t i = 0; i < row.values.size(); ++i) target.rows().field(kMovedColumns[i].first).set_value(row.values[i]);
    target.Post();
    staging.execute("delete from 措施表 where rowid=?", {platform::db::Value(row.rowid)});
  }
}

}  // namespace browse
