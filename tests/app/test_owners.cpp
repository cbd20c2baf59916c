// The owners of the program's state: each makes its own containers, and
// the program builds one ui::Context that the begin step and the main
// window share.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/subsystems.h"
#include "core/core_state.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"

namespace {

// A handle is only meaningful together with its store, so a map and a list may carry equal handles
// and still be two containers. That is why this tag travels with each handle.
enum class Store { Map, List, Buffer };

// One row of a check: the handle is copied when the row is built, so a row made before its
// container was opened keeps the old value. The name serves only the failure messages.
struct Container {
  const char* name;
  rt::Handle handle;
  Store store;
};

// Asks the store the row names, since the handle alone does not tell which one to ask.
bool exists(rt::Runtime& runtime, const Container& c) {
  switch (c.store) {
    case Store::Map: return runtime.maps().exists(c.handle);
    case Store::List: return runtime.lists().exists(c.handle);
    case Store::Buffer: return runtime.buffers().exists(c.handle);
  }
  // Reached only if the tag holds a value outside the enumerators. With no default case in the
  // switch, a compiler can still warn when a new store is added without a branch.
  return false;
}

// Each container exists, and no two of one store share a handle.
void expect_all_made(rt::Runtime& runtime, const std::vector<Container>& containers) {
  for (const Container& c : containers) {
    EXPECT_TRUE(exists(runtime, c)) << c.name;
    for (const Container& other : containers) {
      // The row itself is skipped by address, not by handle: skipping equal handles would hide the
      // very duplicates looked for. Each pair is met from both sides, so one shared handle is
      // reported twice.
      if (&other != &c && other.store == c.store) {
        EXPECT_NE(other.handle, c.handle) << c.name << " and " << other.name;
      }
    }
  }
}

// Lists what must exist once the owners' open calls have run, before any start-up work. Both tests
// of the containers use it, so a row added here has to hold after the bare open calls as well as
// after a full start.
std::vector<Container> opened_containers(app::Subsystems& g) {
  return {
      {"websocket_header_buffer", g.network.websocket_header_buffer, Store::Buffer},
      {"waiting_connection", g.network.waiting_connection, Store::Map},
      {"http_demands", g.network.http_demands, Store::Map},
      {"already_followed", g.integrations.already_followed, Store::Map},
      {"communitygift_sub_list", g.integrations.communitygift_sub_list, Store::Map},
      {"obs_connection_list", g.integrations.obs_connection_list, Store::Map},
      {"fetch_obs_data", g.integrations.fetch_obs_data, Store::Map},
      {"live_chat", g.integrations.live_chat, Store::List},
      {"youtube_users", g.integrations.youtube_users, Store::Map},
      {"youtube_message_sent", g.integrations.youtube_message_sent, Store::Map},
      {"sound_list", g.runs.sound_list, Store::Map},
      {"CSV_grid_list", g.runs.CSV_grid_list, Store::Map},
      {"buffer_list", g.runs.buffer_list, Store::Map},
      {"small_math_buffer", g.runs.small_math_buffer, Store::Buffer},
      {"dialog_requests", g.runs.dialog_requests, Store::Map},
      {"blocked_button", g.runs.blocked_button, Store::Map},
      {"disabled_deck_list", g.decks.disabled_deck_list, Store::Map},
      {"loaded_sprites", g.decks.loaded_sprites, Store::Map},
      {"modified_button_list", g.decks.modified_button_list, Store::Map},
      {"button_id_list", g.decks.button_id_list, Store::Map},
      {"persistent_local", g.decks.persistent_local, Store::Map},
      {"obs_trigger_list", g.decks.obs_trigger_list, Store::Map},
      {"error_data", g.obj_main.error_data, Store::Map},
      {"local_variable", g.obj_main.local_variable, Store::Map},
      {"copy_button", g.interface.copy_button, Store::Map},
      {"copy_commands", g.interface.copy_commands, Store::List},
  };
}

TEST(OwnersOpen, EachOwnerMakesTheContainersItKeeps) {
  rt::Runtime runtime;
  core::CoreState core;
  app::Subsystems g{runtime};
  // Shows that constructing the owners makes none of these, so their existence further down is the
  // work of the open calls.
  for (const Container& c : opened_containers(g)) EXPECT_EQ(c.handle, rt::kNoHandle) << c.name << " before open";
  g.network.open(runtime);
  g.integrations.open(runtime);
  g.runs.open(runtime);
  g.decks.open(runtime);
  g.obj_main.open(runtime, rt::DateTime());
  g.interface.open(runtime);
  core.open(runtime);
  // The rows are built afresh here, because those of the loop above hold copies of the empty
  // handles.
  expect_all_made(runtime, opened_containers(g));
  EXPECT_EQ(runtime.buffers().size(core.mathbuffer), 64u);
  // The network's own services, HTTP the runtime's; the start time.
  ASSERT_NE(g.network.connections, nullptr);
  ASSERT_NE(g.network.stay_informed, nullptr);
  // The cast yields null both for another implementation and for an empty pointer, so this one
  // check covers both.
  EXPECT_NE(dynamic_cast<net::RuntimeHttpRequests*>(g.network.http.get()), nullptr);
  EXPECT_GT(g.obj_main.kv_start_time, 0);
  // The existence check says nothing of size, so the two buffers' sizes are pinned separately.
  EXPECT_EQ(runtime.buffers().size(g.network.websocket_header_buffer), 16u);
  EXPECT_EQ(runtime.buffers().size(g.runs.small_math_buffer), 2048u);
}

TEST(OwnersOpen, AfterStartUpNoContainerIsLeftUnmade) {
  test_support::ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  std::vector<Container> containers = opened_containers(g);
  // Kept apart from the shared list, which is also checked where no program has started. The
  // handles are read after start() has succeeded, as earlier copies could be out of date.
  const std::vector<Container> made_by_start_up = {
      {"main_json", g.decks.main_json, Store::List},
      {"crc_list", g.decks.crc_list, Store::Map},
      {"command_list", g.decks.command_list, Store::Map},
      {"truckers", g.decks.truckers, Store::List},
      {"trigger_hotkey_list", g.decks.trigger_hotkey_list, Store::List},
      {"global_variable", g.runs.global_variable, Store::Map},
      {"twitch_connection", g.integrations.twitch_connection, Store::Map},
      {"youtube_connection", g.integrations.youtube_connection, Store::Map},
      {"obs_connection_data", g.integrations.obs_connection_data, Store::List},
      {"deck_picture", g.interface.main_window.deck_picture, Store::List},
      {"mathbuffer", harness.core().mathbuffer, Store::Buffer},
      {"tuvimpanel_connection", g.network.app_clients(), Store::Map},
  };
  containers.insert(containers.end(), made_by_start_up.begin(), made_by_start_up.end());
  // One call over the joined list, rather than one for each group, also catches a handle shared
  // between the two groups.
  expect_all_made(harness.runtime(), containers);
}

// The size alarm and the begin step work on the one Context the program
// built over its own runtime, with the assets it loaded, and the zoom of
// settings.ini reaches both.
TEST(OwnersContext, TheProgramsContextIsTheOneTheMainWindowAndTheBeginStepUse) {
  test_support::ProgramHarness harness;
  // Written before start(), so that the values are there when start-up reads its settings.
  harness.write_file("settings.ini", "[settings]\ninterface_zoom=\"2.000000\"\nshadows=\"0.000000\"\n");
  ASSERT_TRUE(harness.start());
  ui::Context& context = harness.subsystems().context;
  // Addresses are compared, not contents: an equal but separate runtime or display would fail.
  EXPECT_EQ(&context.runtime(), &harness.runtime());
  EXPECT_EQ(&context.display(), &harness.runtime().display());
  // The program's own sprites and fonts, loaded with the window.
  ASSERT_NE(context.assets(), nullptr);
  EXPECT_EQ(context.assets(), &harness.subsystems().assets);
  EXPECT_TRUE(context.assets()->loaded());
  EXPECT_EQ(context.interface_zoom, 2);
  EXPECT_EQ(context.shadows, 0);
  // No input has been injected yet, so no widget may be held as the active one.
  for (const std::int64_t id : {context.slider_id, context.scroller_id, context.info_id, context.text_box_id})
    EXPECT_EQ(id, ui::kNoWidget);

  rt::Display& display = harness.runtime().display();
  // With a width of 0 the scaled comparison below would be 0 == 0 and pass at any zoom, so the
  // test stops here instead.
  ASSERT_GT(display.window_width(), 0);
  // The position is given in unscaled window pixels. At zoom 2 the context should hold 10 * 2 = 20
  // and 20 * 2 = 40; the two coordinates differ so that a swap would show. Frames must run before
  // the context is read, as the injected move reaches it through them.
  harness.runtime().input().inject_mouse_move(10, 20);
  harness.step_frames(3);
  EXPECT_EQ(context.window_width, display.window_width() * 2.0);
  EXPECT_EQ(context.window_height, display.window_height() * 2.0);
  EXPECT_EQ(context.m_x, 20);
  EXPECT_EQ(context.m_y, 40);
}

}  // namespace
