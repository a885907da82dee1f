/*
 * Maps a column's declared type to a field kind, size and storage, and converts text to a value
 * for a given storage. ParseDeclaredType matches the first word against fixed lists and leaves
 * unknown words to AffinityStorage. The storage it finds is the kind of argument ConvertText
 * switches on. Words are compared in upper case, so the case of the declaration does not matter.
 */
#include "platform/db/column_type.h"

#include <charconv>
#include <cmath>
#include <initializer_list>

#include "platform/text.h"

namespace platform::db {
namespace {

bool IsOneOf(const std::string& word, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (word == w) return true;
  return false;
}

// Lower-case letters are missing because the text has already been put in upper case.
bool IsWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// SQLite's affinity rules, for declarations this layer does not name.
Storage AffinityStorage(const std::string& upper) {
  // The order of the tests decides when several match: "FLOATING POINT" contains INT and so
  // becomes an integer, as in SQLite.
  if (upper.find("INT") != std::string::npos) return Storage::kInteger;
  if (upper.find("CHAR") != std::string::npos || upper.find("CLOB") != std::string::npos ||
      upper.find("TEXT") != std::string::npos)
    return Storage::kText;
  if (upper.find("REAL") != std::string::npos || upper.find("FLOA") != std::string::npos ||
      upper.find("DOUB") != std::string::npos)
    return Storage::kReal;
  return Storage::kAsGiven;
}

bool ParseWholeInt64(std::string_view text, std::int64_t& value) {
  // std::from_chars does not accept a leading plus sign, so it is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

ColumnType ParseDeclaredType(std::string_view declared) {
  std::string upper = AsciiUpper(Trim(declared));
  ColumnType type;
  size_t pos = 0;
  while (pos < upper.size() && IsWordChar(upper[pos])) ++pos;
  // The word ends at the first blank or bracket: "NVARCHAR(40)" gives the word NVARCHAR and the
  // rest "(40)".
  type.word = upper.substr(0, pos);
  std::string rest = Trim(std::string_view(upper).substr(pos));
  bool has_size = false;
  if (!rest.empty() && rest.front() == '(') {
    size_t digits = 1;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    // At least one digit must follow the bracket; "VARCHAR(MAX)" counts as having no size and ends
    // up as a memo.
    if (digits > 1) {
      has_size = true;
      std::from_chars(rest.data() + 1, rest.data() + digits, type.size);
    }
  }
  // This refers into type itself. In the assignments below the braces build a complete new value,
  // with a copy of the word, before type is overwritten.
  const std::string& w = type.word;
  bool unsigned_int = rest.rfind("UNSIGNED", 0) == 0;
  constexpr int kMaxStringSize = 32767;

  // The sized text branches must stay ahead of the memo branches, which list the same words:
  // NVARCHAR(40) becomes a wide string of size 40, while plain NVARCHAR or NVARCHAR(40000) falls
  // through to a wide memo of size 0.
  if (IsOneOf(w, {"BOOLEAN", "BOOL", "BIT", "LOGICAL", "YESNO"})) {
    type = {FieldKind::kBoolean, 0, w, Storage::kBoolean};
  } else if (IsOneOf(w, {"INTEGER", "INT", "INT32", "MEDIUMINT"}) && !unsigned_int) {
    type = {FieldKind::kInteger, 0, w, Storage::kInteger};
  } else if (IsOneOf(w, {"REAL", "FLOAT", "DOUBLE"})) {
    type = {FieldKind::kFloat, 0, w, Storage::kReal};
  } else if (IsOneOf(w, {"TEXT", "NTEXT", "WTEXT", "NVARCHAR", "NCHAR", "NVARCHAR2"}) && has_size &&
             type.size <= kMaxStringSize) {
    type = {FieldKind::kWideString, type.size, w, Storage::kText};
  } else if (IsOneOf(w, {"VARCHAR", "CHAR", "VARCHAR2"}) && has_size && type.size <= kMaxStringSize) {
    type = {FieldKind::kString, type.size, w, Storage::kText};
  } else if (IsOneOf(w, {"TEXT", "NTEXT", "WTEXT", "NCLOB", "NMEMO", "NVARCHAR", "NCHAR", "NVARCHAR2"})) {
    type = {FieldKind::kWideMemo, 0, w, Storage::kText};
  } else if (IsOneOf(w, {"CLOB", "MEMO", "NOTE", "MEDIUMTEXT", "LONGTEXT", "VARCHAR", "CHAR", "VARCHAR2"})) {
    type = {FieldKind::kMemo, 0, w, Storage::kText};
  } else if (IsOneOf(w, {"BLOB", "MEDIUMBLOB", "LONGBLOB", "GENERAL"})) {
    type = {FieldKind::kBlob, 0, w, Storage::kBlob};
  } else {
    // The word and any size read stay as they are. "INTEGER UNSIGNED" lands here and still gets
    // integer storage by its affinity.
    type.kind = FieldKind::kOther;
    type.storage = AffinityStorage(upper);
  }
  return type;
}

// Goes by kind, not storage: TINYTEXT is stored as text but has the kind kOther, so the answer is
// false.
bool IsTextKind(FieldKind kind) {
  return kind == FieldKind::kString || kind == FieldKind::kWideString || kind == FieldKind::kMemo ||
         kind == FieldKind::kWideMemo;
}

// Blank text for a number and text that cannot be converted both give a default Value; the
// converted flag, which may be null, tells them apart.
Value ConvertText(Storage storage, std::string_view text, bool* converted) {
  if (converted) *converted = true;
  auto fail = [&]() {
    if (converted) *converted = false;
    return Value();
  };
  switch (storage) {
    case Storage::kText:
    case Storage::kAsGiven:
      return Value(text);
    case Storage::kBlob:
      return Value(Blob{std::string(text)});
    case Storage::kReal: {
      std::string_view trimmed = TrimView(text);
      if (trimmed.empty()) return Value();
      double parsed = 0.0;
      if (!ParseDouble(trimmed, parsed)) return fail();
      return Value(parsed);
    }
    case Storage::kInteger: {
      std::string_view trimmed = TrimView(text);
      if (trimmed.empty()) return Value();
      std::int64_t whole = 0;
      // Whole numbers are tried as integers first, because a double cannot hold every 64-bit value
      // exactly.
      if (ParseWholeInt64(trimmed, whole)) return Value(whole);
      double parsed = 0.0;
      // Accepts forms such as "12.0" as 12 and refuses "12.5". The limit lies just below the
      // largest 64-bit integer, so the cast stays in range; infinity fails it, and NaN fails the
      // floor comparison.
      if (!ParseDouble(trimmed, parsed) || parsed != std::floor(parsed) || std::fabs(parsed) >= 9.2e18)
        return fail();
      return Value(static_cast<std::int64_t>(parsed));
    }
    case Storage::kBoolean: {
      std::string upper = AsciiUpper(Trim(text));
      // Unlike the numeric cases, blank text gives 0 here and counts as converted.
      if (upper.empty() || upper == "FALSE" || upper == "F") return Value(0);
      if (upper == "TRUE" || upper == "T") return Value(1);
      double parsed = 0.0;
      if (!ParseDouble(upper, parsed)) return fail();
      return Value(parsed != 0.0 ? 1 : 0);
    }
  }
  return fail();
}

}  // namespace platform::db
