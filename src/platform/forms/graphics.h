// Colours and fonts of the headless windows: what a drawing rule sets on a cell or tree item.
#pragma once

#include <cstdint>
#include <string>

namespace platform::forms {

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

// The platform's named colours. The system colours have fixed stand-ins here (a classic light theme).
namespace colors {
inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kRed{255, 0, 0};
inline constexpr Color kBlue{0, 0, 255};
inline constexpr Color kNavy{0, 0, 128};
inline constexpr Color kWhite{255, 255, 255};
inline constexpr Color kSkyBlue{166, 202, 240};
inline constexpr Color kWindow{255, 255, 255};   // background of grids and trees
inline constexpr Color kWindowText{0, 0, 0};     // their text
inline constexpr Color kHighlight{0, 120, 215};  // selected items
inline constexpr Color kHighlightText{255, 255, 255};
inline constexpr Color kBtnShadow{160, 160, 160};
inline constexpr Color kInfoBk{255, 255, 225};  // info-tip background
}  // namespace colors

struct Font {
  std::string name = "宋体";
  int size = 12;  // pixels
  bool bold = false;
  Color color = colors::kWindowText;
  friend bool operator==(const Font&, const Font&) = default;
};

enum class Alignment { kLeft, kCenter, kRight };

}  // namespace platform::forms
