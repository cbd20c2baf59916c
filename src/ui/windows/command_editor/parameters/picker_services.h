// What the pickers of outside things read and reach: the OBS connections'
// reported scenes and sources, the OBS requests of Check Settings, the
// linked Twitch and YouTube accounts, and the image folder's import.
// Unset members leave their fields with nothing to offer.
#pragma once

#include "runtime/value.h"

namespace model {
struct Decks;
}
namespace net {
class Connections;
}
namespace integrations::obs {
struct ObsServices;
}

namespace ui::command_editor::parameters {

struct PickerServices {
  // The open OBS connections by name (`obs_connection_list`) and their records.
  const net::Connections* connections = nullptr;
  rt::Handle obs_connection_list = rt::kNoHandle;
  // Sends the Check Settings requests.
  const integrations::obs::ObsServices* obs = nullptr;
  // The linked accounts: account key -> twitch_account (the reward menu
  // and its pick), channel id -> youtube_account.
  rt::Handle twitch_connection = rt::kNoHandle;
  rt::Handle youtube_connection = rt::kNoHandle;
  // The stored decks, whose tables an image import brings up to date.
  model::Decks* decks = nullptr;
  double sprite_resize_length = 256;
};

}  // namespace ui::command_editor::parameters
