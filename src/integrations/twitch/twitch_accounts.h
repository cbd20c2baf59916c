// The linked Twitch accounts: `twitch_connection` in memory (tokens in
// clear), json/twitch.json on disk (tokens scrambled), and the global
// variable `twitch_accounts`, the logins buttons can read.
//
// The file holds the tokens of the user's accounts: it is written whole
// and atomically, readable by its owner alone, and no token ever goes to a
// message or a log from here.
#pragma once

#include <functional>
#include <string>

#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
}  // namespace core

namespace integrations::twitch {

inline constexpr const char* kTwitchAccountsFile = "json/twitch.json";

struct TwitchAccountServices {
  rt::Runtime& runtime;
  core::CoreState& core;
  core::Alerts& alerts;
  rt::Handle& twitch_connection;  // account key -> twitch_account
  const rt::Handle& global_variable;
  bool& any_pubsub_listen;
};

// Start-up: reads the file into a new `twitch_connection`, fills
// `twitch_accounts` (the chat account first) and `any_pubsub_listen`, and
// unscrambles the tokens. No file: no accounts. A file that is not a JSON
// object is told through `report` and left as it is; no account is loaded.
void load_twitch_accounts(const TwitchAccountServices& services,
                          const std::function<void(const std::string&)>& report);

// `scr_save_twitch`: writes every account to the file and rebuilds
// `twitch_accounts`. False (and the user told) when the file could not be
// written; the accounts in memory stay as they are.
bool scr_save_twitch(const TwitchAccountServices& services);

// Whether some account has one of its listen flags on, whatever its
// broadcaster type: what `any_pubsub_listen` holds after the accounts were
// loaded, and again whenever the options were changed.
bool any_listen_flag(const TwitchAccountServices& services);

// A new account record with the defaults of a first link: the chat account
// when it is the only one, its own channel joined, every PubSub topic
// listened to, no scopes and no expiry yet. Added under `user_id`.
rt::Handle add_twitch_account(const TwitchAccountServices& services, const std::string& user_id);

}  // namespace integrations::twitch
