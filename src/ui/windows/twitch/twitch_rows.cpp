/*
 * Chooses the badge colours, expiry colour and date text of an account row from the values passed
 * in, keeping no state.
 */
#include "ui/windows/twitch/twitch_rows.h"

#include <cstdio>

#include "runtime/system/datetime.h"
#include "ui/paint/palette.h"

namespace ui::twitch {

namespace {

constexpr double kTolerance = 0.00001;

}  // namespace

Badge badge_of(std::string_view broadcaster_type) {
  if (broadcaster_type == "Normal") return {};
  if (broadcaster_type == "Affiliate") return {true, Colour::rgb(0x999999), Colour::rgb(0xEECC88)};
  if (broadcaster_type == "Partner") return {true, palette::kText, Colour::rgb(0xFFAA44)};
  // Any other text, an empty one included, gets this badge.
  return {true, Colour::rgb(0xFFFFFF), Colour::rgb(0xEE5522)};
}

ExpiryLine expiry_line(double expire, double now) {
  // Equal times are not yet expired. With `expire` at 100, `now` at 94 leaves 6 days and the first
  // colour below, 93 leaves exactly 7 and the second.
  if (now > expire + kTolerance) return {true, Colour::rgb(0xFF0000)};
  const double days = expire - now;
  if (days < 7 - kTolerance) return {false, Colour::rgb(0xFF5522)};
  if (days < 14 - kTolerance) return {false, Colour::rgb(0xEEAA22)};
  return {false, Colour::rgb(0x55EE22)};
}

std::string expiry_date_text(const rt::DateTime& clock, double expire) {
  const rt::DateFields fields = clock.fields(expire);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(fields.year), fields.month, fields.day);
  return text;
}

}  // namespace ui::twitch
