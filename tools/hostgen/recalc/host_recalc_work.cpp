// What the host's recalculation changes in a unit's work database: the specialty fee tables, the
// resources' prices and contractor-list values, its list of employer-supplied materials and the total
// of its attendance list.
#include <string>

#include "hostgen/recalc/host_recalc_tables.h"
#include "hostgen/recalc/host_recalc_unit.h"
#include "hostgen/samples/sample_builder.h"

namespace hostgen {

using platform::db::Connection;
using platform::db::QuoteIdentifier;

void WriteFeeTables(RecalcUnit& unit, const UnitFigures& figures) {
  for (const auto& [key, table] : unit.fee_tables) {
    const auto found = figures.by_key.find(key);
    if (found == figures.by_key.end()) continue;
    // A tender import lists the unit's fee tables without making them: the host makes them on pricing.
    if (!HasTable(*unit.work, table)) unit.work->exec(CreateTableSql(FeeTableLayout(table)));
    if (!HasColumn(*unit.work, table, "清单计算式"))
      unit.work->exec("ALTER TABLE " + QuoteIdentifier(table) + " ADD COLUMN \"清单计算式\" TEXT");
    unit.work->exec("DELETE FROM " + QuoteIdentifier(table));
    InsertFeeLines(*unit.work, table, found->second, key);
  }
}

namespace {

// Whether 工料机 holds a resource besides the planted ones.
bool HoldsImportedResources(Connection& db) {
  std::string planted;
  for (const auto& resource : PlantedResources())
    planted += (planted.empty() ? "'" : ",'") + std::string(resource.code) + "'";
  auto count = db.prepare("SELECT count(*) FROM \"工料机\" WHERE ifnull(\"编号\",'') NOT IN (" + planted + ")");
  return count.step() && count.column(0).as_int64() > 0;
}

// A tender imported through the window leaves 工料机 without resources (its bills carry no quotas):
// the host takes the materials of the tender's lists, as a control-price import has them from the
// file: the main materials of the contractor list (招标_承包人材料) with their quantities and prices,
// ticked for output (输出), then the provisional materials (招标_暂估材料) with their supplier.
void TakeTenderMaterials(Connection& db) {
  struct TenderList {
    const char* table;
    const char* supplier;  // 供应方 of the rows taken
    int output;            // 输出
  };
  constexpr TenderList kLists[] = {{"招标_承包人材料", "'乙供'", 1}, {"招标_暂估材料", "\"供应方\"", 0}};
  for (const TenderList& list : kLists) {
    if (!HasTable(db, list.table)) continue;
    db.exec(
        "INSERT INTO \"工料机\" (\"Sort\", \"编号\", \"名称\", \"单位\", \"Mark\", \"基价\", \"预算单价\", "
        "\"增值税率\", \"数量\", \"合价\", \"供应方\", \"甲评\", \"输出\") "
        "SELECT (SELECT ifnull(max(\"Sort\"), 0) FROM \"工料机\") + row_number() OVER (ORDER BY \"Sort\", rowid), "
        "trim(\"编号\"), trim(\"名称\"), \"单位\", '材料', ifnull(\"预算单价\",0), ifnull(\"预算单价\",0), 0, "
        "ifnull(\"数量\",0), round(ifnull(\"数量\",0)*ifnull(\"预算单价\",0)+1e-9, 2), " + std::string(list.supplier) +
        ", 0, " + std::to_string(list.output) + " FROM " + QuoteIdentifier(list.table) +
        " AS t WHERE trim(ifnull(\"名称\",''))<>'' AND NOT EXISTS (SELECT 1 FROM \"工料机\" AS r WHERE "
        "trim(r.\"名称\")=trim(t.\"名称\")) ORDER BY \"Sort\", rowid");
  }
}

// The planted resources go after the imported ones; a second run finds and replaces them.
void PlantResources(Connection& db) {
  auto remove = db.prepare("DELETE FROM \"工料机\" WHERE \"编号\"=?");
  for (const auto& resource : PlantedResources()) remove.bind(1, resource.code).execute();
  auto last = db.prepare("SELECT max(\"Sort\") FROM \"工料机\"");
  double sort = last.step() ? last.column(0).as_double() : 0;
  auto insert = db.prepare(
      "INSERT INTO \"工料机\" (\"Sort\", \"编号\", \"名称\", \"单位\", \"Mark\", \"基价\", \"预算单价\", \"含税价\", "
      "\"增值税率\", \"数量\", \"合价\", \"供应方\", \"甲评\", \"输出\") VALUES (?,?,?,?,?,1,1,1,0,0,0,'乙供',0,0)");
  for (const auto& resource : PlantedResources())
    insert.bind(1, ++sort)
        .bind(2, resource.code)
        .bind(3, resource.name)
        .bind(4, resource.unit)
        .bind(5, resource.mark)
        .execute();
}

// 发包人材料: the resources the employer supplies, then a row without a name and the total.
void WriteEmployerMaterials(Connection& db) {
  const TableSpec layout = EmployerMaterialsLayout();
  db.exec("DROP TABLE IF EXISTS \"发包人材料\"");
  db.exec(CreateTableSql(layout));
  auto supplied = db.prepare(
      "SELECT \"编号\", \"名称\", \"单位\", \"Mark\", \"数量\", \"预算单价\", \"交货方式\", \"送达地点\", \"合价\" "
      "FROM \"工料机\" WHERE instr(\"供应方\", '甲供') > 0 ORDER BY \"Sort\", rowid");
  auto insert = db.prepare(
      "INSERT INTO \"发包人材料\" (\"Sort\", \"序号\", \"编号\", \"名称\", \"单位\", \"Mark\", \"数量\", \"预算单价\", "
      "\"交货方式\", \"送达地点\", \"备注\") VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, '')");
  int sort = 0;
  double total = 0;
  while (supplied.step()) {
    ++sort;
    auto text_or = [&](int column, const char* fallback) {
      const std::string text = supplied.column(column).as_text();
      return text.empty() ? std::string(fallback) : text;
    };
    insert.bind(1, sort).bind(2, supplied.column(0)).bind(3, supplied.column(1)).bind(4, supplied.column(2));
    insert.bind(5, supplied.column(3)).bind(6, supplied.column(4)).bind(7, supplied.column(5));
    insert.bind(8, text_or(6, "送货上门")).bind(9, text_or(7, "施工现场")).execute();
    total += supplied.column(8).as_double();
  }
  // A row without a name is not listed and takes no 序号.
  insert.bind(1, ++sort).bind(2, "").bind(3, "").bind(4, "").bind(5, "材料").bind(6, 0.0).bind(7, 0.0);
  insert.bind(8, "").bind(9, "").execute();
  insert.bind(1, ++sort).bind(2, "").bind(3, "合计").bind(4, "").bind(5, "合计").bind(6, 0.0).bind(7, Round2(total));
  insert.bind(8, "").bind(9, "").execute();
}

}  // namespace

void RecalculateResources(RecalcUnit& unit) {
  Connection& db = *unit.work;
  if (!HasTable(db, "工料机")) return;
  if (!HoldsImportedResources(db)) TakeTenderMaterials(db);
  PlantResources(db);
  // 含税价 from the price and the VAT rate; 控制价 the price; 风险系数 5 unless a line says otherwise.
  db.exec(
      "UPDATE \"工料机\" SET \"含税价\"=round(ifnull(\"预算单价\",0)*(1+ifnull(\"增值税率\",0)/100.0)+1e-9, 2), "
      "\"控制价\"=\"预算单价\", \"风险系数\"=5");
  auto update = db.prepare(
      "UPDATE \"工料机\" SET \"风险系数\"=?2, \"控制价\"=CASE WHEN ?3 THEN 0 ELSE \"预算单价\" END WHERE \"编号\"=?1");
  for (const auto& line : ResourceValueLines())
    update.bind(1, line.code).bind(2, line.risk).bind(3, line.control_price_zero ? 1 : 0).execute();
  WriteEmployerMaterials(db);
}

// 其他_承包表 ends with a 合计 row holding the attendance fee, the sum of its 项 rows: a bid answers a
// tender's 总承包服务费 line from it when the list has no row of that name.
void TotalAttendanceList(RecalcUnit& unit) {
  Connection& db = *unit.work;
  if (!HasTable(db, "其他_承包表")) return;
  db.exec("DELETE FROM \"其他_承包表\" WHERE \"Mark\"='合计'");
  db.exec(
      "INSERT INTO \"其他_承包表\" (\"Sort\", \"名称\", \"综合合价\", \"Mark\") "
      "SELECT ifnull(max(\"Sort\"),0)+1, '合计', round(total(CASE WHEN \"Mark\"='项' THEN \"综合合价\" END), 2), '合计' "
      "FROM \"其他_承包表\"");
}

}  // namespace hostgen
