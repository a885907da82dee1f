// What every section importer of the tender-file import shares: reading attributes with a record of
// what the file lacked, writing rows through a data set with a record of texts a column could not
// take, the lookups of fee standards and section names (each file read once per section), the
// progress window of a long section, and the host files and project tables the import opens.
//
// An exchange file may lack an attribute that the format requires, or carry a text where a number
// belongs. The import then goes on: a missing attribute reads as the empty text, an unconvertible
// text is stored as no value, and the user is told once at the end which element and attribute, or
// which table and column, with how many rows (ImportIssues::Report).
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/data_set.h"
#include "platform/ini.h"
#include "platform/xml.h"

namespace bidform {

// The findings of one import that the user is told of at its end.
class ImportIssues {
 public:
  // A required attribute the element lacked (counted per element and attribute name).
  void NoteMissing(std::string_view element, std::string_view attribute);
  // A text that the column's declared type could not take (counted per table and column).
  void NoteUnconverted(std::string_view table, std::string_view column);
  // Takes over the texts that the columns of a data set could not take, leaving it none.
  void TakeUnconverted(platform::db::DataSet& rows);
  // A value the import changed or refused to keep the project sound (a name with "|" or a line
  // break, a folder name that was taken); each note is one line of the report, given once.
  void NoteChanged(std::string text);

  bool empty() const { return missing_.empty() && unconverted_.empty() && changed_.empty(); }
  void clear();
  // The text shown at the end of the import; empty when there is nothing to report.
  std::string Report() const;

 private:
  std::map<std::pair<std::string, std::string>, int> missing_;
  std::map<std::pair<std::string, std::string>, int> unconverted_;
  std::vector<std::string> changed_;
};

// Reads the attributes of one element. A required attribute that is absent reads as the empty text
// and is noted; an optional one reads as the empty text silently. When two attributes share a name,
// the first one is read.
class AttributeReader {
 public:
  AttributeReader(platform::xml::Node element, ImportIssues& issues) : element_(element), issues_(&issues) {}

  std::string Required(std::string_view name) const;
  std::string Optional(std::string_view name) const;
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  platform::xml::Node element() const { return element_; }

 private:
  // The value of the first attribute of that name; null when there is none.
  const char* Find(std::string_view name) const;

  platform::xml::Node element_;
  ImportIssues* issues_;
  // The element's attributes, listed at the first read: a row element is read for a dozen or more
  // of its attributes, and the list is searched without a call into the parser per attribute. An
  // element with more attributes than the list holds is searched in the document instead.
  struct Listed {
    const char* name;
    const char* value;
  };
  static constexpr int kNotListed = -1;
  static constexpr int kTooMany = -2;
  mutable std::array<Listed, 48> listed_;
  mutable int listed_count_ = kNotListed;
};

// A table of the unit opened through a data set for appending rows. Values are assigned as text and
// converted by the column's declared type; texts that a column could not take are handed to the
// issues when the writer finishes. Columns are looked up once and kept. Only the current row is held
// in memory (RowMemory::kCurrentRow): a section appends tens of thousands of rows and reads back few.
class RowWriter {
 public:
  // Opens the table (all rows, ordered by `order_column` when given). Throws DbError when the table
  // is missing.
  RowWriter(platform::db::Connection& connection, std::string_view table, ImportIssues& issues,
            std::string_view order_column = {});
  ~RowWriter();
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  void Append() { rows_.append(); }
  void Edit() { rows_.edit(); }
  // Assigns a text to a column of the current row (converted by its declared type).
  void Set(std::string_view column, std::string_view text) { Field(column).set_text(text); }
  void SetNumber(std::string_view column, double value) { Field(column).set_double(value); }
  void SetInteger(std::string_view column, std::int64_t value) { Field(column).set_int64(value); }
  void Post() { rows_.post(); }
  bool HasColumn(std::string_view column) const { return rows_.has_field(column); }

  platform::db::DataSet& rows() { return rows_; }
  platform::db::Field Field(std::string_view column);

 private:
  platform::db::DataSet rows_;
  ImportIssues* issues_;
  std::map<std::string, platform::db::Field, std::less<>> fields_;
};

// An INI file read once and then asked many times with the rules of IniReadString (an empty or
// missing value gives the default; values cut as a read cuts them). For files the import does not
// change while it reads them: the mapping file, a unit's GxZb.Gf after its fee standards are written.
class IniSnapshot {
 public:
  IniSnapshot() = default;
  explicit IniSnapshot(std::string_view file) : document_(platform::LoadIniDocument(file)) {}

  std::string Read(std::string_view section, std::string_view key, std::string_view default_text = {}) const;
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

 private:
  platform::IniDocument document_;
};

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

// The progress window of a long section: a bar of `steps` steps and no cancel button (a section runs
// to its end), closed when the section ends, by an error too.
class SectionProgress {
 public:
  SectionProgress(std::string_view caption, int steps);
  ~SectionProgress();
  SectionProgress(const SectionProgress&) = delete;
  SectionProgress& operator=(const SectionProgress&) = delete;

  // Sets the bar to the step (1 to steps) and lets the window redraw.
  void Step(int position) const;

 private:
  std::string caption_;
  int steps_;
};

// Opens a table of a project file on the connection for appending, in Sort order. False, without a
// message, when the file or the table is missing (an earlier step may not have made it); false with
// "打开库出错" when the file cannot be opened.
bool OpenProjectTable(platform::db::Connection& connection, std::optional<RowWriter>& rows,
                      const std::string& file, std::string_view table, ImportIssues& issues);

// The host files every import reads, under the program folder (which ends with a separator): the
// mapping file and the template work database.
std::string MappingFile(std::string_view root_folder);
std::string TemplateWorkDb(std::string_view root_folder);

// ---- Shared by the resource, material and quota imports ----------------------------------------------

// Opens a table of the unit for a section importer as DbOpenTable does: a table that cannot be opened
// shows "打开库出错" and gives no writer, and the caller skips its section.
std::unique_ptr<RowWriter> OpenSectionTable(platform::db::Connection& connection, std::string_view table,
                                            ImportIssues& issues, std::string_view order_column = {});

// The number at the start of a text as the C library's atof reads it: leading blanks skipped, a sign,
// decimals and an exponent taken, the rest ignored; 0 when the text does not begin with a number.
double LeadingNumber(std::string_view text);

// The file of the quota library of a quota standard: root_folder + "定额_" + name + "\" + name + ".DB".
// The name comes from the mapping file and becomes a folder and a file name, so it must be one plain
// name: an empty name gives the empty text, and a name with a separator, a drive or ".." gives the
// empty text and a note in the issues (the import goes on without the library).
std::string QuotaLibraryFile(std::string_view root_folder, std::string_view rule_name, ImportIssues& issues);

// A Boolean attribute by the platform's text-to-Boolean rule ("true"/"false", "t"/"f", numbers). A
// missing one reads as false and is noted as a required attribute; a text that is no Boolean is false.
bool RequiredBoolean(const AttributeReader& reader, std::string_view name);

// The lines of a text as a string list takes them: cut at CR LF, CR or LF; a final line break adds no
// empty line, a blank line inside gives an empty line; the empty text gives none.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace bidform
