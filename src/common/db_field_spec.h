// FieldSpec: one column as text, its name, type and size joined by ":" ("编码:TEXT:50", "工程量:REAL:0").
// It is the form in which tables are described when they are created from code and in which a
// table's structure is read back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct FieldSpec {
  std::string name;
  std::string type;  // REAL, TEXT, INTEGER, BOOLEAN, BLOB, or "" (a column without a type)
  std::string size;  // digits as written ("050"), "" or all zeros for none
};

// Reads a FieldSpec text: the size after the last ":", the type before it, and the name everything
// before that (a name may hold ":" itself). Nothing comes back (it is to be skipped) unless there are
// two ":" at least,
// the type is one of REAL, TEXT, INTEGER, BOOLEAN, BLOB (any ASCII case; returned upper-cased) or
// empty, and the size is digits only (or empty); an empty type is accepted only without a size. Only
// such texts ever reach SQL text.
std::optional<FieldSpec> ParseFieldSpec(std::string_view text);

// True when the size is other than zero ("050" is, "0", "00" and "" are not).
bool HasSize(const FieldSpec& spec);

// The column definition for CREATE TABLE: the quoted name, the type and "(size)" as written when the
// size is not zero: "\"编码\" TEXT(050)".
std::string ColumnDefinition(const FieldSpec& spec);

// The spec of a column from its name and declared SQLite type: REAL/INTEGER/BOOLEAN/BLOB with size 0,
// TEXT with the declared size (0 for a memo). Declarations without a type of their own get the
// nearest one that keeps their values readable: whole-number words INTEGER, MONEY/DECIMAL-like REAL,
// dates, times and GUIDs TEXT, no declared type "" (SQLite keeps values as stored).
std::string FieldSpecOfColumn(std::string_view name, std::string_view declared_type);
