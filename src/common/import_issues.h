// What a loader of an exchange file tells the user at its end. An exchange file may lack an attribute
// that the format requires, or carry a text where a number belongs. The loader then goes on: a missing
// attribute reads as the empty text, an unconvertible text is stored as no value, and the user is told
// once at the end which element and attribute, or which table and column, with how many rows.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/data_set.h"

class ImportIssues {
 public:
  // A required attribute the element lacked (counted per element and attribute name).
  void NoteMissing(std::string_view element, std::string_view attribute);
  // A text that the column's declared type could not take (counted per table and column).
  void NoteUnconverted(std::string_view table, std::string_view column);
  // Takes over the texts that the columns of a data set could not take, leaving it none.
  void TakeUnconverted(platform::db::DataSet& rows);
  // A value the loader changed or refused to keep the project sound (a name with "|" or a line
  // break, a folder name that was taken); each note is one line of the report, given once.
  void NoteChanged(std::string text);

  bool empty() const { return missing_.empty() && unconverted_.empty() && changed_.empty(); }
  void clear();
  // The text shown at the end of the run; empty when there is nothing to report.
  std::string Report() const;

 private:
  std::map<std::pair<std::string, std::string>, int> missing_;
  std::map<std::pair<std::string, std::string>, int> unconverted_;
  std::vector<std::string> changed_;
};
