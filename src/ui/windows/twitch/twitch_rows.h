// What an account row shows beside the account's name: the broadcaster
// badge's colours, the token's expiry line by the days left, and the
// listen options with their places.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "ui/paint/colour.h"

namespace rt {
class DateTime;
}

namespace ui::twitch {

struct Badge {
  bool shown = false;  // "Normal" accounts have none
  Colour fill, text;
};
Badge badge_of(std::string_view broadcaster_type);

struct ExpiryLine {
  bool expired = false;  // "Token has expired" instead of the date
  Colour colour;
};
// By the days from `now` to `expire`: expired, under 7, under 14, more.
ExpiryLine expiry_line(double expire, double now);
// The date part of `expire` as the row writes it.
std::string expiry_date_text(const rt::DateTime& clock, double expire);

struct ListenOption {
  const char* key;       // in the twitch_account record
  const char* text_key;  // in TwitchConnections
  bool every_account;    // else only for accounts that are not "Normal"
  double box_x, box_y;   // from (x, row_y)
  double grey_x, grey_y; // where a "Normal" account shows it greyed
};
inline constexpr std::size_t kListenOptions = 10;
inline constexpr std::array<ListenOption, kListenOptions> kListenTable{{
    {"join_channel", "joinChannel", true, 123, 50, 0, 0},
    {"listen_follow", "newFollowers", true, 382, 27, 0, 0},
    {"listen_whispers", "whispers", true, 382, 48, 0, 0},
    {"listen_moderation", "moderation", true, 382, 69, 0, 0},
    {"listen_subs", "subscribers", false, 488, 27, 505, 25},
    {"listen_hypetrain", "hypeTrain", false, 578, 27, 596, 25},
    {"listen_bits", "bits", false, 488, 48, 505, 46},
    {"listen_redeem", "channelsPoints", false, 488, 69, 505, 67},
    {"listen_predictions", "predictions", false, 488, 90, 505, 88},
    {"listen_polls", "polls", false, 382, 90, 399, 88},
}};

}  // namespace ui::twitch
