#include "integrations/twitch/twitch_accounts.h"

#include <optional>
#include <string>

#include "core/core_state.h"
#include "core/hashing/scramble.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "model/connections/twitch_account_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::twitch {

namespace {

namespace keys = model::twitch_account_keys;

// `twitch_accounts`, emptied; made anew when a button put something else
// under its name.
rt::Handle empty_login_list(rt::Runtime& runtime, rt::Handle global_variable) {
  rt::MapStore& maps = runtime.maps();
  if (!maps.exists(global_variable)) return rt::kNoHandle;
  if (!maps.is_list(global_variable, "twitch_accounts")) {
    maps.set_list(global_variable, "twitch_accounts", runtime.lists().create());
    return maps.find(global_variable, "twitch_accounts").handle();
  }
  const rt::Handle logins = maps.find(global_variable, "twitch_accounts").handle();
  runtime.lists().clear(logins);
  return logins;
}

void add_login(rt::Runtime& runtime, rt::Handle logins, rt::Handle account) {
  if (logins == rt::kNoHandle) return;
  const rt::Value login = runtime.maps().find(account, keys::login);
  if (runtime.maps().find(account, keys::default_chat).truthy())
    runtime.lists().insert(logins, 0, login);
  else
    runtime.lists().add(logins, login);
}

}  // namespace

void load_twitch_accounts(const TwitchAccountServices& s, const std::function<void(const std::string&)>& report) {
  rt::Runtime& runtime = s.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::Handle accounts = rt::kNoHandle;
  if (runtime.files().file_exists(kTwitchAccountsFile)) {
    std::string error;
    // A file that plainly holds no object is told from its beginning, not
    // read whole: a damaged file may be as large as the disk allows.
    const std::optional<std::string> start = runtime.files().read_start(kTwitchAccountsFile, rt::kFileStartBytes);
    const std::size_t opening = start ? start->find_first_not_of(" \t\r\n") : std::string::npos;
    bool read = opening != std::string::npos && (*start)[opening] != '{';
    if (!read) {
      const auto text = runtime.files().read_file(kTwitchAccountsFile, &error);
      read = text.has_value();
      if (text) {
        const std::size_t first = text->find_first_not_of(" \t\r\n");
        if (first != std::string::npos && (*text)[first] == '{') accounts = rt::json::decode(runtime, *text);
      }
    }  // a damaged file may be large: it is let go before it is copied
    if (accounts == rt::kNoHandle) {
      // Closing the Twitch window writes the accounts over it: the file as
      // it was is kept first (it holds tokens).
      std::string not_kept;
      const std::optional<std::string> copy = runtime.files().keep_damaged(kTwitchAccountsFile, true, &not_kept);
      if (report)
        report(std::string(kTwitchAccountsFile) + (read ? " does not hold a JSON object" : " cannot be read (" + error + ")") +
               (copy ? "; nothing of it is loaded, and the file as it was is kept as " + *copy + "."
                     : "; it is left as it is and nothing of it is loaded (no copy of it could be kept: " + not_kept +
                           ")."));
    }
  }
  s.twitch_connection = accounts != rt::kNoHandle ? accounts : maps.create();

  const rt::Handle logins = empty_login_list(runtime, s.global_variable);
  for (const rt::MapStore::Item item : maps.items(s.twitch_connection)) {
    if (!maps.is_map(s.twitch_connection, item.key)) continue;
    const rt::Handle account = item.value.handle();
    add_login(runtime, logins, account);
    for (const char* flag : keys::listen_flags)
      if (maps.find(account, flag).truthy()) s.any_pubsub_listen = true;
    // A token that is missing or not a scrambled form reads as no token:
    // the account stays and asks for a new link when it is used.
    const rt::Value token = maps.find(account, keys::token);
    maps.set(account, keys::token,
             token.is_string() ? core::scr_hide_password(runtime.buffers(), token.string(), false) : std::string());
  }
}

bool scr_save_twitch(const TwitchAccountServices& s) {
  rt::Runtime& runtime = s.runtime;
  rt::MapStore& maps = runtime.maps();
  if (!maps.exists(s.twitch_connection)) return false;
  const rt::Handle copy = maps.deep_copy(s.twitch_connection);
  const rt::Handle logins = empty_login_list(runtime, s.global_variable);
  for (const rt::MapStore::Item item : maps.items(copy)) {
    if (!maps.is_map(copy, item.key)) continue;
    const rt::Handle account = item.value.handle();
    add_login(runtime, logins, account);
    maps.set(account, keys::token,
             core::scr_hide_password(runtime.buffers(), maps.find(account, keys::token).to_text(), true));
  }
  const std::string text = rt::json::encode_map(runtime, copy);
  maps.destroy(copy);

  std::string error;
  const bool saved = (runtime.files().directory_exists("json") || runtime.files().directory_create("json", &error)) &&
                     runtime.files().write_private_file(kTwitchAccountsFile, text, &error);
  if (!saved) {
    s.core.dev_log.log("the Twitch accounts could not be saved", error);
    s.alerts.scr_alert(core::src_lan_message(s.core, "Twitch", "accountsSaveFailed", error));
  }
  return saved;
}

bool any_listen_flag(const TwitchAccountServices& s) {
  rt::MapStore& maps = s.runtime.maps();
  if (!maps.exists(s.twitch_connection)) return false;
  for (const rt::MapStore::Item item : maps.items(s.twitch_connection)) {
    if (!maps.is_map(s.twitch_connection, item.key)) continue;
    for (const char* flag : keys::listen_flags)
      if (maps.find(item.value.handle(), flag).truthy()) return true;
  }
  return false;
}

rt::Handle add_twitch_account(const TwitchAccountServices& s, const std::string& user_id) {
  rt::Runtime& runtime = s.runtime;
  rt::MapStore& maps = runtime.maps();
  const rt::Handle account = maps.create();
  maps.set_map(s.twitch_connection, user_id, account);
  maps.set(account, keys::default_chat, maps.size(s.twitch_connection) == 1);
  maps.set(account, keys::user_id, user_id);
  maps.set(account, keys::login, "");
  maps.set(account, keys::display_name, "");
  maps.set(account, keys::broadcaster_type, "");
  maps.set(account, keys::profile_image_url, "");
  maps.set(account, keys::token, "");
  maps.set(account, keys::expire, 0);
  maps.set_list(account, keys::scopes, runtime.lists().create());
  maps.set(account, keys::client_id, "");
  maps.set(account, keys::join_channel, true);
  for (const char* flag : keys::listen_flags) maps.set(account, flag, true);
  return account;
}

}  // namespace integrations::twitch
