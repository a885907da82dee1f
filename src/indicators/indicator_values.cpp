/*
 * Fetches indicator values from a unit's summary tables and keeps them by key. FillIndicatorValues
 * splits each mapping line into row name and column, checks the column, queries one cell and
 * stores its text through Set. The writers read it back through Plain or Percent, which supply "0"
 * for what is empty or absent.
 */
#include "indicators/indicator_values.h"

#include <algorithm>
#include <set>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/data_set.h"
#include "platform/db/error.h"

namespace indicators {

namespace {

// Other bytes pass unchanged, so Chinese text compares exactly.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The column names of a table of the unit's summary database; none when the table is missing.
std::set<std::string, KeyLess> ColumnsOf(platform::db::Connection& db, std::string_view table) {
  std::set<std::string, KeyLess> columns;
  auto info = db.prepare("SELECT name FROM pragma_table_info(?)");
  info.bind(1, std::string(table));
  while (info.step()) columns.insert(info.column(0).as_text());
  return columns;
}

// "12.5%" becomes "12.5", and a lone "%" becomes empty, which the readers show as "0".
std::string WithoutPercentSigns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '%'), text.end());
  return text;
}

}  // namespace

bool KeyLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return AsciiLower(x) < AsciiLower(y); });
}

void IndicatorValues::Set(std::string_view key, std::string value) {
  if (key.empty()) return;
  const auto found = values_.find(key);
  // Only the value is replaced; the key keeps the spelling it was first stored with, even if the
  // new one differs in case.
  if (found != values_.end()) {
    found->second = std::move(value);
  } else {
    values_.emplace(std::string(key), std::move(value));
  }
}

std::string IndicatorValues::Stored(std::string_view key) const {
  const auto found = values_.find(key);
  return found == values_.end() ? std::string() : found->second;
}

std::string IndicatorValues::Plain(std::string_view key) const {
  std::string value = Stored(key);
  return value.empty() ? "0" : value;
}

std::string IndicatorValues::Percent(std::string_view key) const {
  std::string value = Stored(key);
  return value.empty() || value == "%" ? "0" : value;
}

void FillIndicatorValues(const xml_export::ExportContext& job, xml_export::UnitContext& unit,
                         std::string_view section, std::string_view table, IndicatorValues& values) {
  const auto lines = job.mapping.Entries(section);
  // Without lines the database is not touched, so a missing table raises no error then.
  if (lines.empty()) return;
  platform::db::Connection& db = unit.summary_db;
  const auto columns = ColumnsOf(db, table);
  for (const auto& [key, rest] : lines) {
    const std::string line = key + "=" + rest;
    // The first colon divides the line, so a row name cannot contain one but a column name can.
    // Without a colon the whole text is the row name and the column is empty, which the column
    // check below reports.
    const auto colon = rest.find(':');
    const std::string row_name = rest.substr(0, colon);
    const std::string column = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    // Named as a database that cannot be read past is named (its owner and file), with the mapping
    // line that asked for it.
    const std::string asked_by = "（映射节[" + std::string(section) + "] “" + line + "”）";
    if (columns.empty())
      throw xml_export::ExportDataError(platform::db::DbFailureText(xml_export::UnitOwner(unit.unit_no),
                                                                    db.shown_file(),
                                                                    "缺少表 " + std::string(table)) +
                                        asked_by);
    // Must come before the query: SQLite can take a double-quoted name that matches no column as a
    // string literal, and the column's own name would then be stored as the value. The set ignores
    // ASCII case, as SQLite does for column names.
    if (!columns.count(column))
      throw xml_export::ExportDataError(
          xml_export::MissingColumnError(xml_export::UnitOwner(unit.unit_no), db.shown_file(), table, column)
              .what() +
          asked_by);
    platform::db::DataSet rows;
    xml_export::OpenUnitQuery(unit, db, rows, table,
                              "SELECT " + platform::db::QuoteIdentifier(column) + " FROM " +
                                  platform::db::QuoteIdentifier(table) + " WHERE \"名称\" = ? LIMIT 1",
                              {platform::db::Value(row_name)});
    // Stays when no row has the name; a row holding NULL stores an empty text instead.
    std::string value = "0";
    if (!rows.eof()) value = WithoutPercentSigns(xml_export::UnitRows(unit, rows, std::string(table)).Rendered(column));
    values.Set(key, std::move(value));
  }
}

}  // namespace indicators
