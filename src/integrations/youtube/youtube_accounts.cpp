/*
 * Moves the linked accounts between the file and memory and keeps their records complete. Loading
 * reveals the refresh tokens and resets the state of the last run; saving hides them again in a
 * copy. Refreshing merges a channel reply into the record with the same id, or a new one, and
 * leaves the saving to its caller. The nested maps are put in place before they are used, so
 * records with gaps are accepted.
 */
#include "integrations/youtube/youtube_accounts.h"
#include "core/texts/texts.h"

#include "core/core_state.h"
#include "core/hashing/scramble.h"
#include "core/utils/alerts.h"
#include "model/connections/youtube_account_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::youtube {

namespace {

namespace keys = model::youtube_account_keys;

// A nested map under `key`, made when the record lacks one (a file from an
// older run, or edited by hand).
rt::Handle nested_map(rt::MapStore& maps, rt::Handle account, const char* key) {
  // A value of another type counts as lacking too: a number under `key` is replaced by an empty
  // map.
  if (!maps.is_map(account, key)) maps.set_map(account, key, maps.create());
  return maps.find(account, key).handle();
}

void ensure_nested(rt::Runtime& runtime, rt::Handle account) {
  rt::MapStore& maps = runtime.maps();
  nested_map(maps, account, keys::etags);
  nested_map(maps, account, keys::next_poll);
  nested_map(maps, account, keys::seen_subscribers);
  if (!maps.is_list(account, keys::categories)) maps.set_list(account, keys::categories, runtime.lists().create());
}

// Gives an empty value for a missing map, so that callers can read through absent parts of a reply
// without testing each level.
rt::Value member(rt::MapStore& maps, rt::Handle map, const char* key) {
  return maps.exists(map) ? maps.find(map, key) : rt::Value();
}

rt::Handle child_map(rt::MapStore& maps, rt::Handle map, const char* key) {
  return maps.exists(map) && maps.is_map(map, key) ? maps.find(map, key).handle() : rt::kNoHandle;
}

}  // namespace

void load_youtube_accounts(const YouTubeServices& s, const std::function<void(const std::string&)>& report) {
  rt::Runtime& runtime = s.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::Handle accounts = rt::kNoHandle;
  if (runtime.files().file_exists(kYouTubeAccountsFile)) {
    std::string error;
    const auto text = runtime.files().read_file(kYouTubeAccountsFile, &error);
    if (text) {
      std::size_t first = text->find_first_not_of(" \t\r\n");
      // A byte order mark is not whitespace, so the search starts again behind its three bytes.
      if (text->compare(0, 3, "\xEF\xBB\xBF") == 0) first = text->find_first_not_of(" \t\r\n", 3);
      // The decoder would wrap other text as an entry, so the first character decides: `[1]` is
      // refused here. An empty or blank file has no first character and is refused as well.
      if (first != std::string::npos && (*text)[first] == '{') accounts = rt::json::decode(runtime, *text);
    }
    // Reached by an unreadable file, by other text and by a failed decode. A file that does not
    // exist is reported too, only if it were there to begin with, as an empty set of accounts.
    if (accounts == rt::kNoHandle && report)
      report(std::string(kYouTubeAccountsFile) +
             (text ? " does not hold a JSON object" : " cannot be read (" + error + ")") +
             "; it is left as it is and nothing of it is loaded.");
  }
  // The old map is freed before its handle is overwritten, so loading again does not leak it.
  if (maps.exists(s.youtube_connection)) maps.destroy(s.youtube_connection);
  s.youtube_connection = accounts != rt::kNoHandle ? accounts : maps.create();

  // Members that are no account objects cannot be polled or saved back.
  std::vector<rt::Value> strays;
  // The keys are gathered first and removed after the walk, so the map does not change while it is
  // being iterated.
  for (const rt::MapStore::Item item : maps.items(s.youtube_connection))
    if (!item.key.is_string() || !maps.is_map(s.youtube_connection, item.key.string())) strays.push_back(item.key);
  for (const rt::Value& key : strays) maps.remove(s.youtube_connection, key.to_text());

  for (const rt::MapStore::Item item : maps.items(s.youtube_connection)) {
    // With the strays gone, each value left is a map handle.
    const rt::Handle account = item.value.handle();
    const rt::Value stored = maps.find(account, keys::refresh_token);
    // A token that is missing or no text becomes empty text and is not passed to the unscrambling.
    maps.set(account, keys::refresh_token,
             stored.is_string() ? core::scr_hide_password(runtime.buffers(), stored.string(), false) : std::string());
    ensure_nested(runtime, account);
    maps.set(account, keys::online, false);
    maps.set(account, keys::live_waiting, 0);
    maps.set(account, keys::quota, 0);
  }
}

bool scr_save_youtube(const YouTubeServices& s) {
  rt::Runtime& runtime = s.runtime;
  rt::MapStore& maps = runtime.maps();
  if (!maps.exists(s.youtube_connection)) return false;
  // The file gets a copy with its tokens hidden; the records in memory are
  // never touched, so nothing can see them half-hidden.
  const rt::Handle copy = maps.deep_copy(s.youtube_connection);
  for (const rt::MapStore::Item item : maps.items(copy)) {
    // The same test as in loading; a member that fails it has no tokens to hide.
    if (!item.key.is_string() || !maps.is_map(copy, item.key.string())) continue;
    const rt::Handle account = item.value.handle();
    maps.set(account, keys::refresh_token,
             core::scr_hide_password(runtime.buffers(), maps.find(account, keys::refresh_token).to_text(), true));
    // Only the refresh token is kept across runs, and in hidden form.
    maps.set(account, keys::access_token, "");
  }
  const std::string text = rt::json::encode_map(runtime, copy);
  // The text now holds everything, so the copy with its tokens is freed before the writing, whose
  // outcome then does not matter to it.
  maps.destroy(copy);

  std::string error;
  // The folder is made only when it is missing, and nothing is written if that fails; `error` then
  // holds the reason of whichever step failed.
  const bool saved = (runtime.files().directory_exists("json") || runtime.files().directory_create("json", &error)) &&
                     runtime.files().write_private_file(kYouTubeAccountsFile, text, &error);
  if (!saved) {
    s.core.dev_log.log("the YouTube accounts could not be saved", error);
    s.alerts.scr_alert(core::src_lan_message(s.core, "programAlerts", "youtubeAccountsNotSaved", error));
  }
  return saved;
}

rt::Handle refresh_youtube_account(const YouTubeServices& s, rt::Handle item, const std::string& refresh_token,
                                   const std::string& access_token, double token_lifetime) {
  rt::Runtime& runtime = s.runtime;
  rt::MapStore& maps = runtime.maps();
  const rt::Value id = member(maps, item, "id");
  // Checked before anything is created, so a refused item leaves no half-made record.
  if (!id.is_string() || id.string().empty() || !maps.exists(s.youtube_connection)) return rt::kNoHandle;
  rt::Handle account = find_youtube_account(s, id);
  if (account == rt::kNoHandle) {
    account = maps.create();
    maps.set_map(s.youtube_connection, id.string(), account);
    ensure_nested(runtime, account);
    maps.set(account, keys::country, "US");
    maps.set(account, keys::quota, 0);
    maps.set(account, keys::online, false);
    maps.set(account, keys::live_waiting, 0);
    const rt::Handle etags = maps.find(account, keys::etags).handle();
    const rt::Handle next_poll = maps.find(account, keys::next_poll).handle();
    // Each poll entry starts with an empty tag and a next poll time of 0.
    for (const char* entry : keys::poll_entries) {
      maps.set(etags, entry, "");
      maps.set(next_poll, entry, 0);
    }
  }
  // Needed for records found above, which may lack a nested map; for a new record it changes
  // nothing.
  ensure_nested(runtime, account);
  // A missing snippet gives kNoHandle, which the thumbnails lookup and the member reads below
  // accept.
  const rt::Handle snippet = child_map(maps, item, "snippet");
  const rt::Handle statistics = child_map(maps, item, "statistics");
  const rt::Handle thumbnails = child_map(maps, snippet, "thumbnails");
  maps.set(maps.find(account, keys::etags).handle(), keys::get_channel_info, member(maps, item, "etag"));
  maps.set(account, keys::display_name, member(maps, snippet, "title"));
  // The country is replaced only when the reply names one, so the earlier value or "US" stays. The
  // title and the counts are overwritten even when the reply lacks them.
  if (maps.exists(snippet) && maps.has(snippet, "country")) maps.set(account, keys::country, maps.find(snippet, "country"));
  maps.set(account, keys::view_count, member(maps, statistics, "viewCount"));
  maps.set(account, keys::subscriber_count, member(maps, statistics, "subscriberCount"));
  maps.set(account, keys::video_count, member(maps, statistics, "videoCount"));
  maps.set(account, keys::picture_url, member(maps, child_map(maps, thumbnails, "default"), "url"));
  // With since_2020 at 1000 and a lifetime of 3600 this stores 4300, which is 300 before the token
  // really runs out, leaving time to renew it.
  maps.set(account, keys::expires_in, since_2020(s) + token_lifetime - 300);
  maps.set(account, keys::access_token, access_token);
  maps.set(account, keys::refresh_token, refresh_token);
  return account;
}

bool remember_youtube_subscriber(rt::MapStore& maps, rt::Handle account, const std::string& channel_id) {
  // A missing account gives the same answer as a known subscriber, so no trigger fires for it.
  if (!maps.exists(account)) return false;
  const rt::Handle seen = nested_map(maps, account, keys::seen_subscribers);
  // A known id keeps its place, so its age counts from the first time it was seen.
  if (maps.has(seen, channel_id)) return false;
  // The seen subscribers are saved with the account; maps keep insertion
  // order, so the first member is the oldest.
  while (maps.size(seen) >= kSeenSubscribersKept) maps.remove(seen, maps.first(seen));
  maps.set(seen, channel_id, 1);
  return true;
}

}  // namespace integrations::youtube
