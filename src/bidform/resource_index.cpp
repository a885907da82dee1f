/*
 * Holds the unit's 工料机 rows and a quota library's fee tables in memory, so that lookups need no
 * query. Both classes keep their data in a vector and a separate index from code to vector
 * position, filled in step. SetMark is the one operation here that writes back, changing memory
 * and table together.
 */
#include "bidform/resource_index.h"

#include <cmath>

#include "common/db_helpers.h"
#include "platform/db/data_set.h"

namespace bidform {

ResourceIndex::ResourceIndex(platform::db::Connection& unit_db) : unit_db_(&unit_db) {
  auto query = unit_db.prepare(
      R"(SELECT "编号", "名称", "单位", "基价", "信息价", "三材", "供应方", "Mark", "备注" FROM "工料机" )"
      R"(ORDER BY "Sort", rowid)");
  while (query.step()) {
    auto code = query.column(0);
    // A price that is not a number stays empty instead of becoming 0, so the price search passes
    // over that row.
    auto info_price = query.column(4);
    ResourceRow row{code.as_text(),
                    query.column(1).as_text(),
                    query.column(2).as_text(),
                    query.column(3).as_text(),
                    info_price.is_number() ? std::optional<double>(info_price.as_double()) : std::nullopt,
                    query.column(5).as_text(),
                    query.column(6).as_text(),
                    query.column(7).as_text(),
                    query.column(8).as_text()};
    // The size before push_back is the position the row is about to get, 0 for the first. Indexing
    // must also precede the move, which gives up row.code. A row with a null code is stored but
    // can be found only by name.
    if (!code.is_null()) rows_by_code_.Add(row.code, rows_.size());
    rows_.push_back(std::move(row));
  }
}

const ResourceRow* ResourceIndex::First(std::string_view code) const {
  const std::optional<std::size_t> found = rows_by_code_.Find(code);
  return found ? &rows_[*found] : nullptr;
}

const ResourceRow* ResourceIndex::FirstPricedNear(std::string_view code, std::string_view mark, double price,
                                                  double tolerance) const {
  for (auto index = rows_by_code_.Find(code); index; index = rows_by_code_.NextWithSameKey(*index)) {
    const ResourceRow& row = rows_[*index];
    // The comparison is strict: with price 12.50 and tolerance 0.02, a row at 12.51 matches and
    // one at 12.53 does not; a tolerance of 0 matches nothing.
    if (row.mark == mark && row.info_price && std::fabs(*row.info_price - price) < tolerance) return &row;
  }
  return nullptr;
}

const ResourceRow* ResourceIndex::FirstNameContaining(std::string_view text) {
  // A failed search is remembered as well, as an entry without a position, so each text is scanned
  // for once.
  auto [entry, added] = rows_by_name_part_.try_emplace(std::string(text));
  if (added) {
    for (std::size_t index = 0; index < rows_.size(); ++index) {
      if (rows_[index].name.find(text) != std::string::npos) {
        entry->second = index;
        break;
      }
    }
  }
  return entry->second ? &rows_[*entry->second] : nullptr;
}

void ResourceIndex::SetMark(std::string_view code, std::string_view mark) {
  bool changed = false;
  for (auto index = rows_by_code_.Find(code); index; index = rows_by_code_.NextWithSameKey(*index)) {
    if (rows_[*index].mark != mark) {
      rows_[*index].mark = mark;
      changed = true;
    }
  }
  // One UPDATE covers all rows sharing the code; it is skipped when the code is unknown or every
  // row already has the mark.
  if (changed)
    unit_db_->execute(R"(UPDATE "工料机" SET "Mark" = ? WHERE "编号" = ?)",
                      {platform::db::Value(mark), platform::db::Value(code)});
}

QuotaLibraryIndex::QuotaLibraryIndex(platform::db::Connection& library_connection,
                                     std::string_view library_file) {
  platform::db::DataSet quotas;
  if (library_file.empty() || !DbOpenFileTable(library_connection, quotas, library_file, "定额库", "Sort"))
    return;
  available_ = true;
  auto code = quotas.field("编号");
  auto fee_table = quotas.field("取费信息");
  for (quotas.first(); !quotas.eof(); quotas.next()) {
    fee_table_by_code_.Add(code.as_text(), fee_tables_.size());
    fee_tables_.push_back(fee_table.as_text());
  }
}

const std::string* QuotaLibraryIndex::FeeTable(std::string_view quota_code) const {
  const std::optional<std::size_t> found = fee_table_by_code_.Find(quota_code);
  // Null means the code is not in the library; a quota whose 取费信息 is blank still gives a pointer,
  // to an empty text.
  return found ? &fee_tables_[*found] : nullptr;
}

}  // namespace bidform
