// What a loader of an exchange file tells the user at its end. An exchange file may lack an attribute
// that the format requires, or carry a text where a number belongs. The loader then goes on: a missing
// attribute reads as the empty text, an unconvertible text is stored as no value, and the user is told
// once at the end which element and attribute, or which table and column, with how many rows.
// The issues are a list of findings (common/findings.h), so they can fill a result grid as well.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/findings.h"
#include "platform/db/data_set.h"
#include "platform/xml.h"

class ImportIssues {
 public:
  // A required attribute the element lacked (counted per element and attribute name).
  void NoteMissing(std::string_view element, std::string_view attribute);
  // A text that the column's declared type could not take (counted per table and column); when the
  // text is given, it is also named by the element being read (see ReadingElement).
  void NoteUnconverted(std::string_view table, std::string_view column, std::string_view text = {});
  // Takes over the texts that the columns of a data set could not take, leaving it none. Each is also
  // listed by the element being read (see ReadingElement), so the user can find it in the file.
  void TakeUnconverted(platform::db::DataSet& rows);
  // A text that the host takes as a number (a quantity) but that is none: not empty and not a finite
  // decimal number as a whole ("１２", "1e400", "NaN", "12 m3"). The column keeps it as text; it is
  // counted per table and column and named by the element being read. A text a later copy cannot
  // take into a number column is then named by that element too. Nothing happens for a number.
  void NoteIfNotNumber(std::string_view table, std::string_view column, std::string_view text);
  // The element whose attributes the loader reads now (an AttributeReader tells it as it is made): a
  // text that a column cannot take is named by this element's 编码 and 名称, the attribute that held it
  // and the text itself. It stays the element read after its reader ends, as a row is often written
  // from values read before; but a reader made while another lives (a bill item's analysis, a quota's
  // consumption lines, read before the item's or the quota's row is posted) hands the element back to
  // the outer reader when it ends. BeginReading returns what EndReading takes.
  platform::xml::Node BeginReading(platform::xml::Node element) {
    ++live_readers_;
    const platform::xml::Node before = reading_;
    reading_ = element;
    return before;
  }
  void EndReading(platform::xml::Node before) {
    if (--live_readers_ > 0) reading_ = before;
  }
  // A value the loader changed or refused to keep the project sound (a name with "|" or a line
  // break, a folder name that was taken); each note is one line of the report, given once.
  void NoteChanged(std::string text);

  bool empty() const { return findings_.empty(); }
  void clear() {
    findings_.clear();
    reading_ = {};
    sources_of_texts_.clear();
  }
  // The text shown at the end of the run; empty when there is nothing to report. The missing
  // attributes by element and name, then the unconverted texts by table and column, then the texts
  // kept that are no number, each with its count of rows, then the changes in the order noted.
  std::string Report() const;

  // The kinds of the findings: where is the element name, the table, or empty for a change; the
  // text is the attribute, the column, or the change.
  static constexpr std::string_view kMissing = "缺少属性";
  static constexpr std::string_view kUnconverted = "无法识别的数值";
  // One unconverted text by the element it came from; where is "table 的列 column".
  static constexpr std::string_view kUnconvertedValue = "无法识别的数值来源";
  // A text kept in a column that the host reads as a number (NoteIfNotNumber), and its source.
  static constexpr std::string_view kNotNumber = "不是数值";
  static constexpr std::string_view kNotNumberValue = "不是数值的来源";
  static constexpr std::string_view kChanged = "已更改";
  const Findings& findings() const { return findings_; }

 private:
  // The source of the value source lines: the element being read, else the source noted for the same
  // text by NoteIfNotNumber and not yet given to a later copy's column.
  std::optional<std::string> SourceOf(std::string_view text);

  Findings findings_;
  platform::xml::Node reading_;
  int live_readers_ = 0;
  std::multimap<std::string, std::string, std::less<>> sources_of_texts_;
};
