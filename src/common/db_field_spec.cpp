/*
 * Translates between column descriptions as "name:type:size" text, CREATE TABLE definitions and
 * declared SQLite types. ParseFieldSpec checks a text and splits it, ColumnDefinition turns the
 * result into SQL, and FieldSpecOfColumn goes the other way, from a declared type to a spec text.
 */
#include "common/db_field_spec.h"

#include "platform/db/column_type.h"
#include "platform/db/connection.h"
#include "platform/text.h"

std::optional<FieldSpec> ParseFieldSpec(std::string_view text) {
  // Type and size never hold ":", a column name may: the name is everything before the last two.
  const std::size_t size_colon = text.rfind(':');
  // A colon at position 0 leaves no room for a second one, and size_colon - 1 below would wrap
  // around.
  if (size_colon == std::string_view::npos || size_colon == 0) return std::nullopt;
  const std::size_t type_colon = text.rfind(':', size_colon - 1);
  if (type_colon == std::string_view::npos) return std::nullopt;
  // "a:b:text:050" gives the name "a:b", the type "TEXT" and the size "050".
  FieldSpec spec{std::string(text.substr(0, type_colon)),
                 platform::AsciiUpper(text.substr(type_colon + 1, size_colon - type_colon - 1)),
                 std::string(text.substr(size_colon + 1))};
  static constexpr std::string_view kTypes[] = {"REAL", "TEXT", "INTEGER", "BOOLEAN", "BLOB", ""};
  bool known_type = false;
  for (auto type : kTypes) known_type = known_type || spec.type == type;
  if (!known_type) return std::nullopt;
  // The size goes into the SQL text unquoted, so nothing but digits may pass. An empty size passes
  // too.
  for (char c : spec.size)
    if (c < '0' || c > '9') return std::nullopt;
  if (spec.type.empty() && HasSize(spec)) return std::nullopt;
  return spec;
}

// Looks at the characters instead of converting, so a size of any length cannot overflow.
bool HasSize(const FieldSpec& spec) { return spec.size.find_first_not_of('0') != std::string::npos; }

std::string ColumnDefinition(const FieldSpec& spec) {
  std::string definition = platform::db::QuoteIdentifier(spec.name);
  // Only the name is quoted. Type and size go in as they are, so the spec should come from
  // ParseFieldSpec.
  if (!spec.type.empty()) definition += " " + spec.type;
  if (HasSize(spec)) definition += "(" + spec.size + ")";
  return definition;
}

std::string FieldSpecOfColumn(std::string_view name, std::string_view declared_type) {
  using platform::db::FieldKind;
  using platform::db::Storage;
  platform::db::ColumnType type = platform::db::ParseDeclaredType(declared_type);
  std::string kind_type;
  int size = 0;
  switch (type.kind) {
    case FieldKind::kBoolean:
      kind_type = "BOOLEAN";
      break;
    case FieldKind::kInteger:
      kind_type = "INTEGER";
      break;
    case FieldKind::kFloat:
      kind_type = "REAL";
      break;
    case FieldKind::kString:
    case FieldKind::kWideString:
      kind_type = "TEXT";
      // Only the two string kinds carry their declared size over; the others keep 0, memos
      // included.
      size = type.size;
      break;
    case FieldKind::kMemo:
    case FieldKind::kWideMemo:
      kind_type = "TEXT";
      break;
    case FieldKind::kBlob:
      kind_type = "BLOB";
      break;
    case FieldKind::kOther:
      // For a type without a kind of its own the storage decides first, and the declared word only
      // when the storage is none of these three.
      if (type.storage == Storage::kInteger) {
        kind_type = "INTEGER";
      } else if (type.storage == Storage::kReal) {
        kind_type = "REAL";
      } else if (type.storage == Storage::kText) {
        kind_type = "TEXT";
      } else if (type.word.empty()) {
        kind_type = "";
      } else {
        const std::string& w = type.word;
        bool textual = w == "DATE" || w == "DATETIME" || w == "TIME" || w == "TIMESTAMP" || w == "GUID";
        // Any word outside the date, time and GUID list becomes REAL.
        kind_type = textual ? "TEXT" : "REAL";
      }
      break;
  }
  // The size is always written, so a column without one ends in ":0", as in "工程量:REAL:0".
  return std::string(name) + ":" + kind_type + ":" + std::to_string(size);
}
