// What a column's declared SQLite type means to the data-access layer: the field kind with its size,
// and how a text assigned to the column is stored.
#pragma once

#include <string>
#include <string_view>

#include "platform/db/value.h"

namespace platform::db {

enum class FieldKind {
  kBoolean,     // BOOLEAN, BOOL, BIT, LOGICAL, YESNO
  kInteger,     // INTEGER, INT, INT32, MEDIUMINT
  kFloat,       // REAL, FLOAT, DOUBLE, DOUBLE PRECISION
  kString,      // VARCHAR(n), CHAR(n): size n
  kWideString,  // TEXT(n), NTEXT(n), NVARCHAR(n)...: size n (characters)
  kMemo,        // CLOB, MEMO, NOTE, MEDIUMTEXT, LONGTEXT
  kWideMemo,    // TEXT, NTEXT, WTEXT, NCLOB, NMEMO without a size
  kBlob,        // BLOB, MEDIUMBLOB, LONGBLOB, GENERAL
  kOther,       // anything else (BIGINT, DATE, INTEGER UNSIGNED, no declared type...)
};

// How an assigned text is stored, derived from the kind (and for kOther from SQLite's affinity rules).
enum class Storage { kBoolean, kInteger, kReal, kText, kBlob, kAsGiven };

struct ColumnType {
  FieldKind kind = FieldKind::kOther;
  int size = 0;      // the declared size of string kinds, else 0
  std::string word;  // the first word of the declaration, upper-cased ("" when none)
  Storage storage = Storage::kAsGiven;
};

// Reads a declaration such as "TEXT(50)", "REAL", "double precision", "INTEGER UNSIGNED" or "".
// A string size of 32768 or more makes the column a memo.
ColumnType ParseDeclaredType(std::string_view declared);

// True for the kinds whose values are texts (strings and memos).
bool IsTextKind(FieldKind kind);

// The value stored for a text assigned to a column of that storage: REAL and INTEGER take a number
// and store the empty text (or blanks) as no value; BOOLEAN stores 0 or 1 ("true"/"false", "t"/"f",
// numbers; the empty text is 0); TEXT stores the text whole; BLOB stores its bytes. A text that does
// not convert gives no value and *converted is set to false.
Value ConvertText(Storage storage, std::string_view text, bool* converted);

}  // namespace platform::db
