/*
 * Converts a stored cell to the form a caller asks for. as_int64 goes through as_double for
 * whatever is not already an integer, and so shares its errors for blobs and texts that hold no
 * number; as_bool settles nulls, texts and blobs itself and passes on only numbers.
 */
#include "platform/db/value.h"

#include <cmath>

#include "platform/db/error.h"
#include "platform/text.h"

namespace platform::db {

std::string FormatNumber(double value) { return FormatGeneral(value); }

std::string Value::as_text() const {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return FormatNumber(v); }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(const Blob& v) const { return v.bytes; }
  };
  return std::visit(Visitor{}, storage_);
}

double Value::as_double() const {
  if (is_null()) return 0.0;
  if (auto* i = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&storage_)) return *d;
  if (auto* s = std::get_if<std::string>(&storage_)) {
    if (TrimView(*s).empty()) return 0.0;
    double parsed = 0.0;
    if (ParseDouble(*s, parsed)) return parsed;
    throw DbError("'" + *s + "' is not a valid number");
  }
  throw DbError("a blob value is not a number");
}

std::int64_t Value::as_int64() const {
  // Returned without going through double, which would lose digits of whole numbers beyond 2^53.
  if (auto* i = std::get_if<std::int64_t>(&storage_)) return *i;
  double d = as_double();
  // The limit lies just under 2^63 (about 9.22e18), so llround cannot overflow; NaN and the
  // infinities fail the first test.
  if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
    throw DbError(FormatNumber(d) + " is not a whole number in range");
  return std::llround(d);
}

bool Value::as_bool() const {
  if (is_null()) return false;
  if (auto* s = std::get_if<std::string>(&storage_)) {
    std::string upper = AsciiUpper(Trim(*s));
    if (upper == "TRUE" || upper == "T") return true;
    double parsed = 0.0;
    // Text that is no number counts as false instead of raising an error: "2" is true, "0.0" and
    // "yes" are false.
    return ParseDouble(upper, parsed) && parsed != 0.0;
  }
  if (is_blob()) return false;
  return as_double() != 0.0;
}

}  // namespace platform::db
