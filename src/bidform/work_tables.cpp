#include "bidform/pblz.h"
#include "common/db_helpers.h"
#include "common/table_copy.h"
#include "common/table_defs.h"
#include "platform/xml.h"

namespace {

// The work tables a unit gets from the template, and the template table each is a copy of.
struct TemplateCopy {
  const char* table;
  const char* template_table;
};
constexpr TemplateCopy kTemplateCopies[] = {
    {"清单表", "清单表"},         {"措施表", "清单表"},         {"其他_暂列表", "其他_暂列表"},
    {"其他_承包表", "其他_暂列表"}, {"其他_计日工", "其他_暂列表"}, {"其他_专业表", "其他_暂列表"},
    {"工料机", "工料机"},         {"招标_承包人材料", "工料机"}, {"招标_发包人材料", "工料机"},
    {"招标_甲评材料", "工料机"},   {"招标_暂估材料", "工料机"},
};

// The tender tables every unit import starts empty, with their column lists.
struct TenderTable {
  const char* table;
  const char* kind;
};
constexpr TenderTable kTenderTables[] = {
    {"招标费率表", "招标费率表"},       {"招标_费用汇总", "费用汇总"},     {"招标_总价措施", "总价措施"},
    {"招标_其他项目", "招标_其他项目"}, {"招标_计日工", "招标_计日工"},
};

}  // namespace

void TFormPbLz::EnsureWorkTables(const std::string& unit_work_db) {
  DbOpen(SqConDw, unit_work_db);
  const std::string template_db = RootFolder + "工作库\\工程库.DB";
  for (const auto& copy : kTemplateCopies)
    if (!DbTableExists(unit_work_db, copy.table))
      DbCopyTableAcross(template_db, copy.template_table, unit_work_db, copy.table);
  for (const auto& tender : kTenderTables) ::CreateTableBySpec(unit_work_db, tender.table, tender.kind);
}

void TFormPbLz::CopyRowsToSummary(platform::db::DataSet&, const std::string&, const std::string&, int&,
                                  std::uint8_t) {}

void TFormPbLz::InsertSectionRows(const std::string&, const std::string&) {}

void TFormPbLz::CreateTableBySpec(const std::string& file, const std::string& table, const std::string& kind) {
  ::CreateTableBySpec(file, table, kind);
}
