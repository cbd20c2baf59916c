/*
 * Converts a side to its stored word, timer number or key mark and back; both directions of a form
 * share one table or offset, and unknown values read as Stranger.
 */
#include "runtime/side.h"

#include <array>
#include <cmath>

namespace rt {

namespace {

// Position = the side's value.
constexpr std::array<std::string_view, 4> kSideWords = {"program", "streamer", "event", "stranger"};
// Indexed by the enum like kSideWords, so reordering Side means reordering both: Streamer, at
// position 1, is stored as 0.
constexpr std::array<double, 4> kTimerSides = {3, 0, 2, 1};

constexpr std::size_t position(Side side) { return static_cast<std::size_t>(side); }

}  // namespace

std::string_view queued_side(Side side) { return kSideWords[position(side)]; }

Side side_of_queued(const Value& stored) {
  if (!stored.is_string()) return Side::Stranger;
  for (std::size_t i = 0; i < kSideWords.size(); ++i)
    if (kSideWords[i] == stored.string()) return static_cast<Side>(i);
  return Side::Stranger;
}

double timer_side(Side side) { return kTimerSides[position(side)]; }

Side side_of_timer(const Value& stored) {
  if (!stored.is_number()) return Side::Stranger;
  // Small whole numbers compare exactly as doubles; 1.5 or NaN matches no entry.
  for (std::size_t i = 0; i < kTimerSides.size(); ++i)
    if (stored.real() == kTimerSides[i]) return static_cast<Side>(i);
  return Side::Stranger;
}

// The added 1 keeps Program, whose value is 0, distinct from the 0 that means no mark.
unsigned char key_press_mark(Side side) { return static_cast<unsigned char>(position(side) + 1); }

Side side_of_key_press_mark(unsigned char mark) {
  if (mark == 0) return Side::Streamer;
  // Marks run from 1 to 4; casting 5 or more would give no named side.
  if (mark > kSideWords.size()) return Side::Stranger;
  return static_cast<Side>(mark - 1);
}

}  // namespace rt
