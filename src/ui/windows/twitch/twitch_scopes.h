// The scopes a link can ask Twitch for: the table of the scope editor, the
// flag string that settings.ini keeps under `scopes` (one character a flag,
// "1" on, "0" off), and the authorization address that the flags make.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ui::twitch {

struct ScopeRow {
  // Appended to the address unchanged; may join several scopes with "+".
  const char* scope_text;
  // Its name in the texts section "Scopes".
  const char* name_key;
  bool on_by_default;
};

inline constexpr std::size_t kScopeRows = 22;
inline constexpr std::array<ScopeRow, kScopeRows> kScopeTable{{
    {"bits:read", "bits", true},
    {"channel:read:subscriptions+channel_subscriptions", "subscription", true},
    {"user:edit", "userProfile", true},
    {"chat:read", "viewChatMessages", true},
    {"chat:edit", "sendChatMessages", true},
    {"channel:moderate+moderation:read", "moderation", true},
    {"whispers:edit", "sendWhispers", true},
    {"whispers:read", "viewWhispers", true},
    {"channel:manage:redemptions", "manageChannelPoints", true},
    {"channel:read:redemptions", "viewChannelPoints", true},
    {"channel:edit:commercial+channel_commercial", "runCommercials", true},
    {"channel:manage:broadcast+channel_editor+user:edit:broadcast", "manageBroadcast", true},
    {"clips:edit", "createClip", true},
    {"channel:manage:extensions", "manageExtensions", false},
    {"channel:read:hype_train", "hypeTrain", false},
    {"channel:read:stream_key", "streamKey", false},
    {"analytics:read:extensions+analytics:read:games", "analytics", false},
    {"user_follows_edit+user:edit:follows+user:read:follows", "editFollows", false},
    {"user:read:broadcast", "broadcastSettings", false},
    {"user:read:email", "email", false},
    {"channel:read:polls+channel:manage:polls", "polls", false},
    {"channel:read:predictions+channel:manage:predictions", "predictions", false},
}};

// The flags the address reads, the table's and the reserved ones after them.
inline constexpr std::size_t kAddressFlags = 40;
// The stored value when settings.ini has none: the table's defaults, then
// reserved flags off, 48 in all.
inline constexpr std::string_view kDefaultScopeFlags = "111111111111100000000000000000000000000000000000";

// `scope_on` from the stored text: one flag a character, its code minus 48
// (so every character above "0" is on).
std::vector<double> read_scope_flags(std::string_view stored);
// A flag is on above 0.5; a missing one is off.
bool scope_on(const std::vector<double>& flags, std::size_t index);
// The text written back: "1" or "0" for every flag read, so the stored
// value keeps its length.
std::string scope_flags_text(const std::vector<double>& flags);
// User event 4: `url`, then for each of the first 40 flags that is on,
// "&scope=" (the first) or "+" and its scope text ("" past the table).
std::string authorization_address(const std::string& url, const std::vector<double>& flags);

}  // namespace ui::twitch
