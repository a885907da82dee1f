/*
 * Converts between bytes and base64 text, three bytes to four characters of six bits each.
 * Encoding walks whole groups and then pads the rest; decoding collects characters into a group,
 * writes three bytes whenever it is full, and settles a short last group after the loop.
 */
#include "common/base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  // -1 marks a byte outside the alphabet; the positions 0 to 63 fit the signed type beside it.
  for (auto& value : table) value = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}

constexpr auto kDecodeTable = MakeDecodeTable();

bool IsSkipped(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string text;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts to unsigned char keep bytes of 0x80 and above from sign-extending over the group.
    // "Man" is 0x4D616E, cut into 19, 22, 5, 46: "TWFu".
    const std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16 |
                                static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text += kAlphabet[(group >> shift) & 0x3F];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The absent bytes count as zero bits: "M" gives 19 and 16, so "TQ==".
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    text += kAlphabet[(group >> 18) & 0x3F];
    text += kAlphabet[(group >> 12) & 0x3F];
    text += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    text += '=';
  }
  return text;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  int count = 0;    // characters in the current group
  int padding = 0;  // "=" seen; only more "=" and blanks may follow
  for (const char c : text) {
    if (IsSkipped(c)) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int value = kDecodeTable[static_cast<unsigned char>(c)];
    // Once a "=" was seen, a further alphabet character makes the text invalid.
    if (value < 0 || padding > 0) return std::nullopt;
    group = group << 6 | static_cast<std::uint32_t>(value);
    if (++count == 4) {
      bytes += static_cast<char>(group >> 16 & 0xFF);
      bytes += static_cast<char>(group >> 8 & 0xFF);
      bytes += static_cast<char>(group & 0xFF);
      group = 0;
      count = 0;
    }
  }
  // A final group of one character carries no whole byte; padding must complete the group.
  if (count == 1 || (padding > 0 && count + padding != 4)) return std::nullopt;
  // Two characters hold 12 bits, of which the upper 8 are the byte: "TQ" is 1232, and 1232 >> 4 is
  // 77, "M".
  if (count == 2) bytes += static_cast<char>(group >> 4 & 0xFF);
  if (count == 3) {
    // Three characters hold 18 bits: two bytes and two spare low bits, which are dropped.
    bytes += static_cast<char>(group >> 10 & 0xFF);
    bytes += static_cast<char>(group >> 2 & 0xFF);
  }
  return bytes;
}
