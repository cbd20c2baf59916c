// The keys of a trigger record (one map of a button's triggers list), named
// once so a typo fails to build. The values are the stored names: never
// change one.
#pragma once

namespace model::trigger_keys {

inline constexpr const char* trg = "trg";  // the trigger type id
inline constexpr const char* timer = "timer";            // repeat interval, ms
inline constexpr const char* key = "key";                // hotkey
inline constexpr const char* updatetype = "updatetype";  // OBS event name
inline constexpr const char* obs = "obs";                // OBS connection name

// Filters on the event's roles, text and amounts.
inline constexpr const char* broadcaster = "broadcaster";
inline constexpr const char* moderator = "moderator";
inline constexpr const char* sub = "sub";
inline constexpr const char* founder = "founder";
inline constexpr const char* vip = "vip";
inline constexpr const char* sponsor = "sponsor";
inline constexpr const char* verified = "verified";
inline constexpr const char* message = "message";
inline constexpr const char* case_sensitive = "case_sensitive";
inline constexpr const char* allow_empty_wildcard = "allow_empty_wildcard";
inline constexpr const char* allowcommunity = "allowcommunity";
inline constexpr const char* tier1 = "tier1";
inline constexpr const char* tier2 = "tier2";
inline constexpr const char* tier3 = "tier3";
inline constexpr const char* prime = "prime";
inline constexpr const char* normalsub = "normalsub";
inline constexpr const char* subgift = "subgift";
inline constexpr const char* anonsubgift = "anonsubgift";
inline constexpr const char* monthrange = "monthrange";
inline constexpr const char* monthmin = "monthmin";
inline constexpr const char* monthmax = "monthmax";
inline constexpr const char* minimum = "minimum";
inline constexpr const char* maximum = "maximum";
inline constexpr const char* redeemname = "redeemname";
inline constexpr const char* requireinput = "requireinput";
inline constexpr const char* type = "type";  // extension event name
inline constexpr const char* sent_message = "sent_message";

// Hotkeys: the modifiers as the editor keeps them, and their sum (Ctrl 1 +
// Alt 2 + Shift 4) that the hotkey check compares.
inline constexpr const char* ctrl = "ctrl";
inline constexpr const char* alt = "alt";
inline constexpr const char* shift = "shift";
inline constexpr const char* extrakeys = "extrakeys";
// OBS triggers: made false and kept; nothing reads it.
inline constexpr const char* turntorealm = "turntorealm";

}  // namespace model::trigger_keys
