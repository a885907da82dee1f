#include "kdxml/json_output.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include "kdxml/host_session.h"

namespace kdxml_host {

namespace {

using platform::forms::FieldType;

// The object SetResultJson keeps for the end of the command.
std::optional<Json>& ResultJson() {
  static std::optional<Json> result;
  return result;
}

// The stored text as a JSON number when it reads as one whole: an integer that fits 64 bits as an
// integer, anything else as the double it denotes (written back with as many digits as give that double).
std::optional<Json> NumberJson(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  std::int64_t whole = 0;
  if (auto [ptr, error] = std::from_chars(begin, end, whole); error == std::errc() && ptr == end) return Json(whole);
  double value = 0;
  if (auto [ptr, error] = std::from_chars(begin, end, value); error == std::errc() && ptr == end && std::isfinite(value))
    return Json(value);
  return std::nullopt;
}

}  // namespace

void WriteJson(std::ostream& out, const Json& document) {
  out << document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

Json FieldJson(platform::forms::FieldType type, bool is_null, const std::string& text, std::optional<double> number) {
  if (is_null || text.empty()) return nullptr;
  switch (type) {
    case FieldType::kInteger:
    case FieldType::kFloat: {
      if (auto stored = NumberJson(text)) return *stored;
      if (number && std::isfinite(*number)) return Json(*number);
      return text;
    }
    case FieldType::kBoolean: return text == "1";
    default: return text;
  }
}

Json MessagesJson(const std::vector<std::string>& messages) {
  Json list = Json::array();
  for (const std::string& message : messages) list.push_back(message);
  return list;
}

void SetResultJson(Json document) { ResultJson() = std::move(document); }

void WriteResultJson(std::ostream& out) {
  std::optional<Json>& result = ResultJson();
  if (!result) return;
  (*result)["messages"] = MessagesJson(ShownMessages());
  WriteJson(out, *result);
  result.reset();
}

}  // namespace kdxml_host
