// The one colour type of the interface.
//
// Colours are kept as the runtime keeps them, blue in the high byte. Most
// windows write their colours that way (0xBBGGRR), the main window writes
// them red first (0xRRGGBB); each literal says which it is, so the same red
// reads Colour::bgr(0x0033DD) in one and Colour::rgb(0xDD3300) in the other.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/graphics/display.h"

namespace ui {

class Colour {
 public:
  constexpr Colour() = default;

  static constexpr Colour bgr(std::uint32_t value) { return Colour(value & 0xFFFFFF); }
  static constexpr Colour rgb(std::uint32_t value) {
    return Colour((value & 0xFF) << 16 | (value & 0xFF00) | (value >> 16 & 0xFF));
  }
  // A colour handed in as a number (a deck file, a caller's argument): its
  // whole part, of which only the low 24 bits count. Not a number gives black.
  static Colour from_number(double number) {
    if (!std::isfinite(number)) return Colour();
    const double whole = std::trunc(std::fmod(number, 4294967296.0));
    return bgr(static_cast<std::uint32_t>(static_cast<std::int64_t>(whole)));
  }

  constexpr rt::Colour runtime() const { return value_; }
  constexpr std::uint32_t bgr_value() const { return value_; }
  constexpr std::uint32_t rgb_value() const { return red() << 16 | green() << 8 | blue(); }
  constexpr std::uint32_t red() const { return value_ & 0xFF; }
  constexpr std::uint32_t green() const { return value_ >> 8 & 0xFF; }
  constexpr std::uint32_t blue() const { return value_ >> 16 & 0xFF; }

  friend constexpr bool operator==(Colour a, Colour b) = default;

 private:
  constexpr explicit Colour(std::uint32_t value) : value_(value) {}
  std::uint32_t value_ = 0;
};

inline constexpr Colour kBlack = Colour::bgr(0x000000);
inline constexpr Colour kWhite = Colour::bgr(0xFFFFFF);

}  // namespace ui
