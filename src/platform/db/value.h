// One cell value: no value (NULL), a whole number, a real number, a text (UTF-8) or a blob.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace platform::db {

struct Blob {
  std::string bytes;
  bool operator==(const Blob&) const = default;
};

class Value {
 public:
  using Storage = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(int v) : storage_(static_cast<std::int64_t>(v)) {}
  Value(std::int64_t v) : storage_(v) {}
  Value(double v) : storage_(v) {}
  Value(std::string v) : storage_(std::move(v)) {}
  Value(std::string_view v) : storage_(std::string(v)) {}
  Value(const char* v) : storage_(std::string(v)) {}
  Value(Blob v) : storage_(std::move(v)) {}

  bool is_null() const { return std::holds_alternative<std::monostate>(storage_); }
  bool is_int() const { return std::holds_alternative<std::int64_t>(storage_); }
  bool is_double() const { return std::holds_alternative<double>(storage_); }
  bool is_number() const { return is_int() || is_double(); }
  bool is_text() const { return std::holds_alternative<std::string>(storage_); }
  bool is_blob() const { return std::holds_alternative<Blob>(storage_); }

  // Text form: "" for no value; a real number in the general number form (FormatGeneral: "2", "1.5",
  // "0.3" for 0.1 + 0.2, "0.00005", "1E20"); a blob as its bytes.
  std::string as_text() const;
  // Number form: 0 for no value; a text must hold a number (blanks around it allowed; the empty
  // text gives 0), else DbError. A blob is not a number: DbError.
  double as_double() const;
  // As as_double, rounded half away from zero.
  std::int64_t as_int64() const;
  // Non-zero numbers and the texts "true"/"t" (any case) or a non-zero number are true.
  bool as_bool() const;

  const Storage& storage() const { return storage_; }
  bool operator==(const Value&) const = default;

 private:
  Storage storage_;
};

// The text form of a real number used by as_text: the general number form (platform::FormatGeneral),
// so that a number read from a database reads as the system writes numbers everywhere.
std::string FormatNumber(double value);

}  // namespace platform::db
