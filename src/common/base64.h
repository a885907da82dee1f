// Base64 of RFC 4648 (the standard alphabet, "=" padding): the national exchange files carry the
// compiling software's and machine's identifiers this way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The bytes as base64 text, padded with "=" to a multiple of four characters.
std::string Base64Encode(std::string_view bytes);

// The bytes that base64 text stands for. Blanks and line breaks between the characters are
// skipped; padding may be left out. Nullopt when the text holds another character, a "=" before
// its end, or a length that no byte sequence gives.
std::optional<std::string> Base64Decode(std::string_view text);
