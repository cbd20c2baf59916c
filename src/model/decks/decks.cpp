#include "model/decks/decks.h"

#include "model/decks/trigger_types.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {

void Decks::open(rt::Runtime& runtime) {
  rt::MapStore& maps = runtime.maps();
  disabled_deck_list = maps.create();
  loaded_sprites = maps.create();
  modified_button_list = maps.create();
  button_id_list = maps.create();
  persistent_local = maps.create();
  obs_trigger_list = maps.create();
  rt::ListStore& lists = runtime.lists();
  truckers = lists.create();
  for (int i = 0; i < kTriggerTypeCount; ++i) {
    lists.add(truckers, lists.create());
    lists.mark_list(truckers, i);
  }
  trigger_hotkey_list = lists.create();
}

}  // namespace model
