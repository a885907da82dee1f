// What the quota rows and item analyses of one unit look up, read once per unit: the fee standards of
// its GxZb.Gf and the mapping file, its 工料机, and the 定额库 of every quota library its quotas name.
// The import context keeps one for the unit being imported (ImportContext::QuotaLookups); the bill and the
// measure sections of a unit share it, and the next unit replaces it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bidform/import_support.h"
#include "bidform/resource_index.h"
#include "platform/db/connection.h"
#include "platform/xml.h"

namespace bidform {

struct ImportContext;

class QuotaImportLookups {
 public:
  // Reads the unit's GxZb.Gf (unit_dir + "\GxZb.Gf") and the mapping file; 工料机 and the libraries
  // are read when first asked.
  QuotaImportLookups(std::string_view unit_dir, platform::db::Connection& unit_db,
                     platform::db::Connection& library_connection, std::string_view root_folder,
                     std::string_view mapping_file, ImportIssues& issues);
  QuotaImportLookups(const QuotaImportLookups&) = delete;
  QuotaImportLookups& operator=(const QuotaImportLookups&) = delete;

  // True when made for this unit folder and the unit connection is still on the same file.
  bool Serves(std::string_view unit_dir) const;

  // The unit-price fee table of a quota's fee standard: its 取费标准名称 mapped through section
  // "取费标准对应岚拓单价取费"; empty when either lookup finds nothing.
  std::string QuotaFeeTable(std::string_view fee_standard_id) const {
    return fees_.UnitPriceFeeTable(fee_standard_id);
  }
  // The fee table of an item below the first division level: the professional fee table of its fee
  // standard, with "建筑装饰装修工程" read as "建筑工程".
  std::string ItemFeeTable(std::string_view fee_standard_id) const;
  // The quota standard (消耗量标准名称) of a 定额库编号; empty when the mapping file lacks it.
  std::string QuotaStandardName(std::string_view quota_library_no) const;
  // 取费信息 of the quota in the library of the standard; null when there is no such library, it
  // cannot be opened, or it lacks the quota. A standard name that is no plain folder name is noted in
  // the issues and has no library.
  const std::string* LibraryFeeTable(std::string_view standard_name, std::string_view quota_code);
  // The unit's 工料机, read at the first call.
  ResourceIndex& Resources();

 private:
  std::string unit_dir_;
  std::string unit_db_file_;
  platform::db::Connection* unit_db_;
  platform::db::Connection* library_connection_;
  std::string root_folder_;
  ImportIssues* issues_;
  IniSnapshot mapping_;
  FeeStandardLookup fees_;
  std::optional<ResourceIndex> resources_;
  std::map<std::string, QuotaLibraryIndex, std::less<>> libraries_;
};

// The fee table that the quota-row import writes into the row of a division whose first item names it:
// that of the division's first item (a child without 编号), empty when it has none.
std::string FeeTableOfFirstItem(const QuotaImportLookups& lookups, platform::xml::Node division);

// The import's lookups for the unit folder, made anew when it holds none or another unit's. Shared, so
// that a holder keeps them even when a call for another unit replaces the import's.
std::shared_ptr<QuotaImportLookups> QuotaLookupsFor(bidform::ImportContext& import,
                                                    std::string_view unit_dir);

}  // namespace bidform
