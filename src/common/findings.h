// The findings of a run (a loader, a pre-check, the checks of an export): each says where it was
// found (an element path of the exchange file, or a table and row of a project), what kind of
// finding it is, and a text for the user. A finding noted again is counted, not listed twice. The
// list fills the table behind a result grid and makes the message shown at the end of the run.
//
// Errors: noting never fails; a run collects its findings and goes on, and only its caller (the
// command or the window) decides what to show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_map.h"
#include "platform/forms/mem_table.h"
#include "platform/xml.h"

struct Finding {
  std::string where;  // ElementPath or TableRow; empty when the finding is about the whole run
  std::string what;   // the kind of finding, shown as a column and used to group them
  std::string text;
  int count = 1;  // how often the same finding was noted
};

class Findings {
 public:
  // Adds the finding, or counts an equal one (same where, what and text) once more.
  void Note(std::string_view where, std::string_view what, std::string_view text);
  // Adds the finding unless an equal one is listed (then nothing changes, its count neither).
  void NoteOnce(std::string_view where, std::string_view what, std::string_view text);

  // In the order first noted.
  const std::vector<Finding>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  void clear();

  // The field names of a result table; an empty name leaves that field out.
  struct Columns {
    std::string where = "位置";
    std::string what = "类别";
    std::string text = "说明";
    std::string count;  // an integer field, when given
  };
  // Redefines the table with those fields (all text but the count) and fills it, one row per
  // finding in the order noted; the table is left open on its first row.
  void Fill(platform::forms::MemTable& table, const Columns& columns) const;
  void Fill(platform::forms::MemTable& table) const { Fill(table, Columns{}); }

  // The message at the end of a run: the heading on a line of its own, then one line per finding,
  // "where：text" (just the text without a where), with "（N 次）" after a finding noted N > 1 times.
  // Lines end with CR LF. With max_lines > 0, findings past that many are summed up in one line
  // "……另有 N 条". The empty text when there are no findings.
  std::string Message(std::string_view heading, std::size_t max_lines = 0) const;

 private:
  static std::string Key(std::string_view where, std::string_view what, std::string_view text);

  std::vector<Finding> entries_;
  TextMap<std::size_t> index_;  // Key -> position in entries_
};

// Where an element of a document is: the names from the root element down to the element joined by
// "/" ("建设项目/单项工程/单位工程"); the empty text for a null node.
std::string ElementPath(platform::xml::Node element);
// Where a row of a table is: the table and the row counted from 1 ("清单表 第 3 行").
std::string TableRow(std::string_view table, int row);
