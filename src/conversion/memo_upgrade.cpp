/*
 * Rewrites a material memo record by record into an eleven-field form, taking prices and VAT rates
 * from an index of the resource library. The index has to be loaded first, for a code it does not
 * hold keeps its own price and gets an empty VAT field. Each line holds one record or two parted
 * by "=="; a line whose record is too short is joined with the lines after it until it can be
 * rebuilt.
 */
#include "conversion/memo_upgrade.h"

#include <optional>

#include "common/material_memo.h"
#include "common/text_helpers.h"
#include "platform/db/connection.h"
#include "platform/text.h"

namespace conversion {

namespace {

// A record needs at least this many fields; fewer means a line break cut it.
constexpr std::size_t kShortestRecord = 9;

// The record in the current eleven-field form.
std::string RebuildRecord(const std::vector<std::string>& f, const ResourceIndex& library) {
  const std::size_t n = f.size();
  std::string unit = f[3], price = f[4], vat;
  if (const LibraryResource* resource = library.Find(f[1])) {
    price = platform::Trim(resource->price);
    vat = platform::Trim(resource->vat);
    if (resource->name == "电") unit = platform::Trim(resource->unit);
  }
  std::string kind;
  if (n > 9) {
    kind = n == 11 ? f[10] : f[9];
    // Main materials and equipment keep the price written in the memo, even when the library has
    // one.
    if (kind == "主材" || kind == "设备") price = f[4];
  }
  // An eleven-field record already has a VAT field at f[6], so its last fields start one later;
  // with nine fields f[6] to f[8] are taken and the kind stays empty.
  const std::size_t tail = n == 11 ? 7 : 6;
  return JoinText({f[0], f[1], f[2], unit, price, f[5], vat, f[tail], f[tail + 1], f[tail + 2], kind},
                  FieldSeparator);
}

// The output of one raw line, or nullopt when a part has fewer fields than a record (the line must be
// joined with the next one).
std::optional<std::string> RebuildLine(const std::string& raw, const ResourceIndex& library) {
  std::string first = raw;
  std::optional<std::string> second;
  if (raw.find("==") != std::string::npos) {
    std::vector<std::string> parts;
    MainfrmSplitText(raw, "==", parts);
    first = parts[0];
    if (parts.size() >= 2) second = parts[1];
  }
  std::string output;
  std::vector<std::string> fields;
  if (!first.empty()) {
    MainfrmSplitText(first, FieldSeparator, fields);
    if (fields.size() < kShortestRecord) return std::nullopt;
    output = RebuildRecord(fields, library);
  }
  if (second) {
    MainfrmSplitText(*second, FieldSeparator, fields);
    if (fields.size() < kShortestRecord) return std::nullopt;
    output += "==" + RebuildRecord(fields, library);
  }
  return output;
}

}  // namespace

void MainfrmSplitText(std::string_view text, std::string_view delimiter, std::vector<std::string>& list) {
  SplitText(text, delimiter, list);
}

std::string UpgradeMaterialMemo(std::string_view memo, const ResourceIndex& library) {
  memo = platform::TrimView(memo);
  if (memo.empty()) return {};
  const std::vector<std::string> lines = SplitLines(memo);
  std::string result;
  for (std::size_t next = 0; next < lines.size();) {
    std::string raw = lines[next++];
    std::optional<std::string> output = RebuildLine(raw, library);
    // Lines are joined with nothing between them: a record cut inside its fifth field gives 5 + 5
    // - 1 = 9 fields and passes.
    while (!output) {
      if (next == lines.size()) {  // nothing left to join: the line stays as read
        output = raw;
        break;
      }
      raw += lines[next++];
      output = RebuildLine(raw, library);
    }
    result += *output + "\r\n";
  }
  return result;
}

void ResourceIndex::Load(platform::db::Connection& library) {
  rows_.clear();
  rows_by_code_ = KeyedRows();
  platform::db::Statement rows =
      library.prepare("SELECT 编号, 名称, 单位, 基价, 增值税率 FROM 资源库 ORDER BY rowid");
  while (rows.step()) {
    const std::string code = rows.column(0).as_text();
    // The first row of a code in rowid order wins. The index stores positions, not pointers,
    // because rows_ may move as it grows.
    if (rows_by_code_.Contains(code)) continue;
    rows_by_code_.Add(code, rows_.size());
    rows_.push_back(LibraryResource{rows.column(1).as_text(), rows.column(2).as_text(), rows.column(3).as_text(),
                                    rows.column(4).as_text()});
  }
}

// The pointer leads into rows_, so it is valid only until the next Load.
const LibraryResource* ResourceIndex::Find(std::string_view code) const {
  const std::optional<std::size_t> found = rows_by_code_.Find(code);
  return found ? &rows_[*found] : nullptr;
}

}  // namespace conversion
