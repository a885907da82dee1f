// What the section importers of the tender-file import share beyond the common readers and writers
// (common/attribute_reader.h, common/row_writer.h, common/ini_snapshot.h, common/scoped_window.h):
// the lookups of fee standards and section names (each file read once per section), and the host
// files the import opens.
#pragma once

#include <string>
#include <string_view>

#include "common/attribute_reader.h"
#include "common/import_issues.h"
#include "common/ini_snapshot.h"
#include "common/row_writer.h"

namespace bidform {

// The fee-standard lookups of the section imports. The 取费标准名称 of a 取费标准ID is its value in
// section "取费标准" of the unit's GxZb.Gf up to the first "|" (a value without "|" gives no name);
// the text after the first "|" is its professional fee table. Section "取费标准对应岚拓单价取费" of
// the mapping file gives its unit-price fee table; section "岚拓取费对应岚拓段名" gives the section
// name of a fee table. A lookup that finds nothing gives the empty text.
class FeeStandardLookup {
 public:
  // Reads the unit's GxZb.Gf (UnitDir + "\GxZb.Gf") and uses the mapping file as given.
  FeeStandardLookup(std::string_view unit_dir, const IniSnapshot& mapping);

  // The text before the first "|"; empty when the value has none.
  std::string FeeStandardName(std::string_view fee_standard_id) const;
  std::string UnitPriceFeeTable(std::string_view fee_standard_id) const;
  std::string SectionNameOfFeeTable(std::string_view fee_table) const;
  // The professional fee table (专业工程取费表) of a fee standard: its GxZb.Gf value after the first
  // "|", the whole value when it has none.
  std::string ProfessionalFeeTable(std::string_view fee_standard_id) const;

  // 取费标准ID "0" stands for the unit as a whole: fee table and section name are both "工程总价".
  static constexpr std::string_view kWholeUnitId = "0";
  static constexpr std::string_view kWholeUnitName = "工程总价";
  // The unit-price fee table and the section name of a fee-standard block (measures, other items,
  // day work): both "工程总价" for the unit as a whole, else UnitPriceFeeTable and its section name.
  struct FeeSection {
    std::string fee_table;
    std::string section_name;
  };
  FeeSection SectionOfFeeStandard(std::string_view fee_standard_id) const;

 private:
  IniSnapshot fee_standards_;
  const IniSnapshot* mapping_;
};

// The host files every import reads, under the program folder (which ends with a separator): the
// mapping file and the template work database.
std::string MappingFile(std::string_view root_folder);
std::string TemplateWorkDb(std::string_view root_folder);

// A table the import makes and could not ("建表错误" has been shown, `made` false) ends the import as a
// failure (ImportError naming the table and its file): a project without it is no imported project.
void RequireTableMade(bool made, std::string_view file, std::string_view table);

// ---- Shared by the resource, material and quota imports ----------------------------------------------

// The file of the quota library of a quota standard: root_folder + "定额_" + name + "\" + name + ".DB".
// The name comes from the mapping file and becomes a folder and a file name, so it must be one plain
// name: an empty name gives the empty text, and a name with a separator, a drive or ".." gives the
// empty text and a note in the issues (the import goes on without the library).
std::string QuotaLibraryFile(std::string_view root_folder, std::string_view rule_name, ImportIssues& issues);

}  // namespace bidform
