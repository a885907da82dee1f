// What a loader of an exchange file tells the user at its end. An exchange file may lack an attribute
// that the format requires, or carry a text where a number belongs. The loader then goes on: a missing
// attribute reads as the empty text, an unconvertible text is stored as no value, and the user is told
// once at the end which element and attribute, or which table and column, with how many rows.
// The issues are a list of findings (common/findings.h), so they can fill a result grid as well.
#pragma once

#include <string>
#include <string_view>

#include "common/findings.h"
#include "platform/db/data_set.h"
#include "platform/xml.h"

class ImportIssues {
 public:
  // A required attribute the element lacked (counted per element and attribute name).
  void NoteMissing(std::string_view element, std::string_view attribute);
  // A text that the column's declared type could not take (counted per table and column).
  void NoteUnconverted(std::string_view table, std::string_view column);
  // Takes over the texts that the columns of a data set could not take, leaving it none. Each is also
  // listed by the element being read (see ReadingElement), so the user can find it in the file.
  void TakeUnconverted(platform::db::DataSet& rows);
  // The element whose attributes the loader reads now (an AttributeReader tells it as it is made): a
  // text that a column cannot take is named by this element's 编码 and 名称, the attribute that held it
  // and the text itself.
  void ReadingElement(platform::xml::Node element) { reading_ = element; }
  // A value the loader changed or refused to keep the project sound (a name with "|" or a line
  // break, a folder name that was taken); each note is one line of the report, given once.
  void NoteChanged(std::string text);

  bool empty() const { return findings_.empty(); }
  void clear() {
    findings_.clear();
    reading_ = {};
  }
  // The text shown at the end of the run; empty when there is nothing to report. The missing
  // attributes by element and name, then the unconverted texts by table and column, each with its
  // count of rows, then the changes in the order noted.
  std::string Report() const;

  // The kinds of the findings: where is the element name, the table, or empty for a change; the
  // text is the attribute, the column, or the change.
  static constexpr std::string_view kMissing = "缺少属性";
  static constexpr std::string_view kUnconverted = "无法识别的数值";
  // One unconverted text by the element it came from; where is "table 的列 column".
  static constexpr std::string_view kUnconvertedValue = "无法识别的数值来源";
  static constexpr std::string_view kChanged = "已更改";
  const Findings& findings() const { return findings_; }

 private:
  Findings findings_;
  platform::xml::Node reading_;
};
