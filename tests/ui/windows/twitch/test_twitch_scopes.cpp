// The scope flags of the Twitch window: the address each set of flags
// makes, and the flag text written back; the row's badge and expiry line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/system/datetime.h"
#include "ui/windows/twitch/twitch_rows.h"
#include "ui/windows/twitch/twitch_scopes.h"

namespace {

using ui::twitch::authorization_address;
using ui::twitch::read_scope_flags;

// Already holds a query and ends without a scope, so an expected address is this text plus the
// scopes, joined with "&".
constexpr const char* kUrl =
    "https://id.twitch.tv/oauth2/authorize?client_id=abc&redirect_uri=http://localhost:29521/token.html"
    "&response_type=token&state=f00d";

std::string with_flags(std::string flags) { return authorization_address(kUrl, read_scope_flags(flags)); }

// A flag's index is its character's position in the text, and one flag can add several scopes:
// index 20 alone gives "channel:read:polls+channel:manage:polls". With no flag on, the scope
// parameter is left out altogether.
TEST(TwitchScopes, TheAddressAsksForTheScopesSwitchedOnInTableOrder) {
  const std::string defaults(ui::twitch::kDefaultScopeFlags);
  std::string polls_only(48, '0');
  polls_only[20] = '1';
  std::string polls_and_bits = polls_only;
  polls_and_bits[0] = '1';
  // Flag 3 gives chat:read; flag 25 then adds only its "+". They are set here in reverse, yet the
  // address keeps table order.
  std::string reserved(48, '0');
  reserved[25] = '1';
  reserved[3] = '1';
  const struct {
    const char* name;
    std::string flags;
    std::string scopes;
  } cases[] = {
      {"defaults", defaults,
       "&scope=bits:read+channel:read:subscriptions+channel_subscriptions+user:edit+chat:read+chat:edit+"
       "channel:moderate+moderation:read+whispers:edit+whispers:read+channel:manage:redemptions+"
       "channel:read:redemptions+channel:edit:commercial+channel_commercial+"
       "channel:manage:broadcast+channel_editor+user:edit:broadcast+clips:edit"},
      {"none", std::string(48, '0'), ""},
      {"polls only", polls_only, "&scope=channel:read:polls+channel:manage:polls"},
      {"polls after bits", polls_and_bits, "&scope=bits:read+channel:read:polls+channel:manage:polls"},
      // A reserved flag has no scope text: its separator stands alone.
      {"reserved", reserved, "&scope=chat:read+"},
      // Past flag 40 nothing is read.
      {"past forty", std::string(40, '0') + "11111111", ""},
      // Any character above "0" is on, below it off.
      {"odd characters", "2/" + std::string(46, '0'), "&scope=bits:read"},
      {"short", "1", "&scope=bits:read"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(with_flags(c.flags), std::string(kUrl) + c.scopes);
  }
}

// The length comes from the stored text, not from the table: 56 characters stay 56, though the
// address reads just the first 40, and "2/0" stays three characters long as "100".
TEST(TwitchScopes, FlagsAreWrittenBackAsOneOrZeroKeepingTheirLength) {
  const struct {
    std::string stored;
    std::string written;
  } cases[] = {
      {std::string(ui::twitch::kDefaultScopeFlags), std::string(ui::twitch::kDefaultScopeFlags)},
      {"1010" + std::string(52, '0'), "1010" + std::string(52, '0')},
      // Odd characters read as flags become "1" or "0"; no "-1" or "2".
      {"2/0", "100"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::twitch::scope_flags_text(read_scope_flags(c.stored)), c.written) << c.stored;
}

// Days left fall into bands whose lower edge belongs to them: 0 up to 7, 7 up to 14, and 14
// upwards. A negative rest has expired; -1.0 / 1440 is one minute ago, while 0 itself does not
// count as expired yet.
TEST(TwitchRows, TheExpiryLineFollowsTheDaysLeft) {
  const double now = 46000;
  const struct {
    double days_left;
    bool expired;
    std::uint32_t rgb;
  } cases[] = {
      {-1.0 / 1440, true, 0xFF0000}, {0, false, 0xFF5522},  {6.5, false, 0xFF5522}, {7, false, 0xEEAA22},
      {10, false, 0xEEAA22},         {14, false, 0x55EE22}, {20, false, 0x55EE22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days_left);
    const ui::twitch::ExpiryLine line = ui::twitch::expiry_line(now + c.days_left, now);
    EXPECT_EQ(line.expired, c.expired);
    EXPECT_EQ(line.colour.bgr_value(), ui::Colour::rgb(c.rgb).bgr_value());
  }
  rt::DateTime clock;
  // Checks just that the date takes ten characters, not which day it names.
  EXPECT_EQ(ui::twitch::expiry_date_text(clock, rt::DateTime::from_unix_seconds(1767225600)).size(), 10u);
}

// The type is matched by exact case: "normal" is not "Normal", so it shows the same fallback badge
// as an empty type instead of none.
TEST(TwitchRows, BadgesByBroadcasterType) {
  const struct {
    const char* type;
    bool shown;
    std::uint32_t fill, text;
  } cases[] = {
      {"Normal", false, 0, 0},
      {"Affiliate", true, 0x999999, 0xEECC88},
      {"Partner", true, 0xBBBBBB, 0xFFAA44},
      {"normal", true, 0xFFFFFF, 0xEE5522},
      {"", true, 0xFFFFFF, 0xEE5522},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const ui::twitch::Badge badge = ui::twitch::badge_of(c.type);
    EXPECT_EQ(badge.shown, c.shown);
    // A hidden badge has no colours to compare; the zeros in its row of the table are not read.
    if (!c.shown) continue;
    EXPECT_EQ(badge.fill.bgr_value(), ui::Colour::rgb(c.fill).bgr_value());
    EXPECT_EQ(badge.text.bgr_value(), ui::Colour::rgb(c.text).bgr_value());
  }
}

}  // namespace
