/*
 * Serves the quota import's lookups for one unit from memory: the mapping file and fee standards
 * are handed over at construction, while the resource rows and each quota library wait for the
 * first request. Callers obtain the object through QuotaLookupsFor, which keeps or replaces the
 * one in the import context. Both connections and the issue list are held by pointer and must
 * outlive it.
 */
#include "bidform/quota_lookups.h"

#include "bidform/import_context.h"

namespace bidform {

// fees_ is built from mapping_, so mapping_ has to stay declared before it in the class.
QuotaImportLookups::QuotaImportLookups(std::string_view unit_dir, platform::db::Connection& unit_db,
                                       platform::db::Connection& library_connection,
                                       std::string_view root_folder, std::string_view mapping_file,
                                       ImportIssues& issues)
    : unit_dir_(unit_dir),
      unit_db_file_(unit_db.file()),
      unit_db_(&unit_db),
      library_connection_(&library_connection),
      root_folder_(root_folder),
      issues_(&issues),
      mapping_(mapping_file),
      fees_(unit_dir, mapping_) {}

bool QuotaImportLookups::Serves(std::string_view unit_dir) const {
  return unit_dir == unit_dir_ && unit_db_->file() == unit_db_file_;
}

std::string QuotaImportLookups::ItemFeeTable(std::string_view fee_standard_id) const {
  std::string fee_table = fees_.ProfessionalFeeTable(fee_standard_id);
  return fee_table == "建筑装饰装修工程" ? "建筑工程" : fee_table;
}

std::string FeeTableOfFirstItem(const QuotaImportLookups& lookups, platform::xml::Node division) {
  // Children that carry 编号 are passed over; the first one without it decides, even if its fee
  // table turns out empty.
  for (const platform::xml::Node child : division.Children())
    if (!child.HasAttribute("编号")) return lookups.ItemFeeTable(child.AttributeValue("取费标准ID"));
  return {};
}

std::string QuotaImportLookups::QuotaStandardName(std::string_view quota_library_no) const {
  return mapping_.Read("编号与消耗量标准名称对照表", quota_library_no);
}

const std::string* QuotaImportLookups::LibraryFeeTable(std::string_view standard_name,
                                                       std::string_view quota_code) {
  // A library that could not be opened stays in the map too, so it is tried only once. Map entries
  // do not move, so a returned pointer survives the loading of further libraries.
  auto library = libraries_.find(standard_name);
  if (library == libraries_.end())
    library = libraries_
                  .try_emplace(std::string(standard_name), *library_connection_,
                               QuotaLibraryFile(root_folder_, standard_name, *issues_))
                  .first;
  return library->second.available() ? library->second.FeeTable(quota_code) : nullptr;
}

ResourceIndex& QuotaImportLookups::Resources() {
  // Rows added to 工料机 by other code after this first read are not seen.
  if (!resources_) resources_.emplace(*unit_db_);
  return *resources_;
}

std::shared_ptr<QuotaImportLookups> QuotaLookupsFor(bidform::ImportContext& import,
                                                    std::string_view unit_dir) {
  if (!import.QuotaLookups || !import.QuotaLookups->Serves(unit_dir))
    import.QuotaLookups =
        std::make_shared<QuotaImportLookups>(unit_dir, import.SqConDw, import.SqConTmp1, import.RootFolder,
                                             import.MappingIniPath, import.ImportReport);
  return import.QuotaLookups;
}

}  // namespace bidform
