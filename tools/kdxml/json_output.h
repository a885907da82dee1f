// The JSON a --json command prints: one document per run, built with nlohmann::json (keys in the order
// written), and the one conversion of a table's rows and of a message list into JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/forms/mem_table.h"

namespace kdxml_host {

using Json = nlohmann::ordered_json;

// The document on one line. Texts keep every character (control characters escaped as JSON escapes
// them); a byte sequence that is not UTF-8 is written as U+FFFD rather than ending the output.
void WriteJson(std::ostream& out, const Json& document);

// A field's value from its parts (its type, whether it holds no value, its text and, for a number field,
// its value): null when empty or no value; a number field as the number stored, exactly (an integer as
// an integer, a fraction with every digit it holds; a stored text that is no finite number stays that
// text); a Boolean as true or false; any other field as its text.
Json FieldJson(platform::forms::FieldType type, bool is_null, const std::string& text, std::optional<double> number);

// The messages as an array of texts.
Json MessagesJson(const std::vector<std::string>& messages);

// The object of a command's --json run, printed by WriteResultJson once the command has ended, its
// "messages" then every message and note shown (ShownMessages): the notes a command gives after its
// result, and what ended it, are carried too.
void SetResultJson(Json document);
// Prints the object SetResultJson kept, if any, on `out` (main calls it once the command has ended).
void WriteResultJson(std::ostream& out);

}  // namespace kdxml_host
