// Twitch, OBS and YouTube: the one owner of the integrations' share of the
// program's state. The program owns one; tests build a fresh one.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "integrations/obs/obs_caused_events.h"
#include "integrations/obs/obs_connect.h"
#include "integrations/obs/obs_services.h"
#include "integrations/obs/obs_v4_rename.h"
#include "integrations/twitch/helix.h"
#include "integrations/twitch/helix_replies.h"
#include "integrations/twitch/pubsub_connection.h"
#include "integrations/twitch/reward_windows.h"
#include "integrations/twitch/twitch_chat.h"
#include "integrations/twitch/twitch_linking.h"
#include "integrations/updates/updater.h"
#include "integrations/youtube/youtube_polling.h"
#include "integrations/youtube/youtube_services.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace integrations {

// The program's registered Twitch application; a setting may name another.
inline constexpr const char* kDefaultTwitchClientId = "qm4kd7rtz2pw9hnvc61jyfaub3es0g";

struct Integrations {
  // Made by start-up; null before.
  std::unique_ptr<twitch::TwitchChat> twitch_chat;
  std::unique_ptr<twitch::PubSubConnection> pubsub;
  std::unique_ptr<obs::ObsConnector> obs;
  // The YouTube accounts' polling chains; made with the HTTP reply router.
  std::unique_ptr<youtube::YouTubePolling> youtube;
  // Every Helix call, and linking accounts; made with the HTTP reply router.
  std::unique_ptr<twitch::Helix> helix;
  std::unique_ptr<twitch::TwitchLinking> twitch_linking;

  // ---- Twitch ----
  rt::Handle twitch_connection = rt::kNoHandle;  // account key -> twitch_account
  rt::Handle already_followed = rt::kNoHandle;
  rt::Handle communitygift_sub_list = rt::kNoHandle;
  // Display name -> host (1) or raid (0) mark: the chat parser's and the
  // scheduler's host notice.
  rt::Handle host_check_list = rt::kNoHandle;
  // Where the chat service is (settings.ini).
  twitch::ChatSettings chat_settings;
  std::string twitch_client_id = kDefaultTwitchClientId;
  bool any_pubsub_listen = false;
  twitch::PubSubSettings pubsub_settings;
  // Where Helix and the OAuth service are (settings.ini).
  twitch::HelixSettings helix_settings;
  double twitch_allow_whisper = 0;
  // The open channel points windows, which the reward replies tell.
  twitch::RewardWindows reward_windows;

  // ---- OBS ----
  rt::Handle obs_connection_data = rt::kNoHandle;  // list of obs_connection
  rt::Handle obs_connection_list = rt::kNoHandle;
  rt::Handle fetch_obs_data = rt::kNoHandle;
  double obs_fetch_count = 0;
  // The OBS sockets whose kept scenes, items or filters a bound has cut, told once.
  std::set<double> obs_cut_told;
  // The events OBS will send for the runs' requests, and whose runs asked.
  obs::ObsCausedEvents obs_caused_events;
  // What the OBS code reads and calls; made by start-up once the network is.
  obs::ObsSettings obs_settings;
  std::unique_ptr<obs::ObsDeckSave> obs_deck_save;
  std::unique_ptr<obs::ObsServices> obs_services;

  // ---- YouTube ----
  rt::Handle youtube_connection = rt::kNoHandle;  // account key -> youtube_account
  rt::Handle live_chat = rt::kNoHandle;
  rt::Handle youtube_users = rt::kNoHandle;
  rt::Handle youtube_message_sent = rt::kNoHandle;
  double total_youtube_quota_used = 0;
  // Where the Data API and the token service are, and how tokens are
  // signed (settings.ini).
  youtube::YouTubeSettings youtube_settings;

  // ---- Updates ----
  // The windows the updater opens: the interface layer's, or none (the
  // check then only tells its outcome) when start-up finds it unset.
  std::unique_ptr<updates::UpdateWindowHost> update_window_host;
  // The update windows' state and the replies of the release host; made
  // with the HTTP reply router.
  std::unique_ptr<updates::Updater> updater;
  // The extensions a Bridge update reinstalls into the new page.
  std::unique_ptr<updates::BridgeExtensions> bridge_extensions;

  // Makes its lists and maps; the accounts, connections and services are
  // made by start-up.
  void open(rt::Runtime& runtime);
};

}  // namespace integrations
