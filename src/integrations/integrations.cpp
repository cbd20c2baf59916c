/*
 * Fills eight handles of the shared state with new, empty containers; it overwrites them without
 * destroying what they held, so it is to run once per instance, before their first use.
 */
#include "integrations/integrations.h"

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations {

void Integrations::open(rt::Runtime& runtime) {
  rt::MapStore& maps = runtime.maps();
  already_followed = maps.create();
  communitygift_sub_list = maps.create();
  host_check_list = maps.create();
  obs_connection_list = maps.create();
  fetch_obs_data = maps.create();
  live_chat = runtime.lists().create();
  youtube_users = maps.create();
  youtube_message_sent = maps.create();
}

}  // namespace integrations
