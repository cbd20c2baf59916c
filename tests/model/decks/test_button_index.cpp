// The button index rebuilt from the decks: ids and their repair, persistent
// variables, trigger lists, hotkey groups, OBS event names, timer ticks, and
// the deck reload.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/subsystems.h"
#include "app/scheduler.h"
#include "support/program_harness.h"
#include "core/core_state.h"
#include "engine/triggers/trigger_runs.h"
#include "model/decks/button_index.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace {

struct World {
  rt::Runtime runtime;
  core::CoreState core;
  app::Subsystems g{runtime};
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  rt::ManualClock* clock = nullptr;

  World() {
    auto manual = std::make_unique<rt::ManualClock>();
    clock = manual.get();
    runtime.instances().set_clock(std::move(manual));
    g.runs.global_variable = maps.create();
    test_support::install_services(runtime, core, g);
    test_support::make_scheduler(runtime, core, g);
    g.decks.main_json = lists.create();
  }

  // scr_setbutton_list as start-up calls it.
  void rebuild(rt::Handle editor_deck = rt::kNoHandle) {
    model::IndexBuild build;
    build.global_variable = g.runs.global_variable;
    build.timer_delay = g.obj_main.failed_start_up > 0.5 ? 30000 : 0;
    build.editor_deck = editor_deck;
    model::scr_setbutton_list(runtime, g.decks, *g.timers, core.dev_log, build);
  }
  test_support::RecordingTriggers& triggers() { return static_cast<test_support::RecordingTriggers&>(*g.runs.triggers); }

  // Decks from JSON text: a list of decks, each a list of buttons.
  void load(const std::string& decks_json) {
    const rt::Handle root = rt::json::decode(runtime, "{\"default\": " + decks_json + "}");
    ASSERT_NE(root, rt::kNoHandle);
    lists.destroy(g.decks.main_json);
    g.decks.main_json = lists.deep_copy(maps.find(root, "default").handle());
    maps.destroy(root);
  }
  rt::Handle button(std::size_t deck, std::size_t index) {
    const rt::Handle d = lists.get(g.decks.main_json, static_cast<std::ptrdiff_t>(deck)).handle();
    return lists.get(maps.find(d, "button_list").handle(), static_cast<std::ptrdiff_t>(index)).handle();
  }
  std::string id_of(std::size_t deck, std::size_t index) { return maps.find(button(deck, index), "button_id").to_text(); }
  rt::Handle trigger(std::size_t deck, std::size_t index, std::size_t t) {
    return lists.get(maps.find(button(deck, index), "triggers").handle(), static_cast<std::ptrdiff_t>(t)).handle();
  }
  std::size_t truckers_size(int type) { return lists.size(lists.get(g.decks.truckers, type).handle()); }
  rt::Handle persistent_local() { return g.decks.persistent_local; }
};

std::string deck_of(const std::vector<std::string>& buttons) {
  std::string out = "{\"deck_name\": \"D\", \"button_list\": [";
  for (std::size_t i = 0; i < buttons.size(); ++i) out += (i ? ", " : "") + buttons[i];
  return out + "]}";
}

std::string plain(const std::string& id, const std::string& more = "") {
  return "{\"button_id\": \"" + id + "\", \"persistent\": false, \"group_id\": \"g\"" + more + "}";
}

TEST(ButtonIndexTest, DuplicateIdsAreRenamedToIdsFreeInAllDecks) {
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> decks;  // ids, by deck
    std::vector<std::vector<std::string>> expected;
  } cases[] = {
      {"two with ID1", {{"ID1", "ID1"}}, {{"ID1", "ID2"}}},
      {"the free id is owned by a later button", {{"ID1", "ID1"}, {"ID2"}}, {{"ID1", "ID3"}, {"ID2"}}},
      {"across decks", {{"A", "ID1"}, {"A", "ID1", "ID3"}}, {{"A", "ID1"}, {"ID2", "ID4", "ID3"}}},
      {"unique ids stay", {{"x", "y"}, {"ID7"}}, {{"x", "y"}, {"ID7"}}},
      {"only ids written as a repair writes them are in the way",
       {{"ID1", "ID02", "ID2x", "id3", "ID1"}},
       {{"ID1", "ID02", "ID2x", "id3", "ID2"}}},
  };
  for (const auto& c : cases) {
    World w;
    std::string decks = "[";
    for (std::size_t d = 0; d < c.decks.size(); ++d) {
      std::vector<std::string> buttons;
      for (const auto& id : c.decks[d]) buttons.push_back(plain(id, ", \"triggers\": [{\"trg\": 3}]"));
      decks += (d ? ", " : "") + deck_of(buttons);
    }
    w.load(decks + "]");
    w.rebuild();
    std::size_t total = 0;
    for (std::size_t d = 0; d < c.expected.size(); ++d)
      for (std::size_t b = 0; b < c.expected[d].size(); ++b, ++total) {
        EXPECT_EQ(w.id_of(d, b), c.expected[d][b]) << c.what;
        EXPECT_EQ(w.maps.find(w.trigger(d, b, 0), "button_id").to_text(), c.expected[d][b]) << c.what;
        EXPECT_EQ(w.maps.find(w.g.decks.button_id_list, c.expected[d][b]).handle(), w.button(d, b)) << c.what;
        EXPECT_EQ(w.maps.find(w.button(d, b), "deck").real(), static_cast<double>(d)) << c.what;
      }
    EXPECT_EQ(w.maps.size(w.g.decks.button_id_list), total) << c.what;
    EXPECT_EQ(w.truckers_size(3), total) << c.what;
  }
}

TEST(ButtonIndexTest, NumberIdsAreTheirOwnKeys) {
  World w;
  w.load("[" + deck_of({R"({"button_id": 2})", R"({"button_id": "ID1"})", R"({"button_id": "ID1"})",
                        R"({"button_id": 2})"}) +
         "]");
  w.rebuild();
  // The number 2 is not the text "ID2", nor the text "2".
  EXPECT_TRUE(w.maps.find(w.button(0, 0), "button_id").is_number());
  EXPECT_EQ(w.maps.find(w.g.decks.button_id_list, 2).handle(), w.button(0, 0));
  EXPECT_EQ(w.id_of(0, 2), "ID2");
  EXPECT_EQ(w.id_of(0, 3), "ID3");
  EXPECT_FALSE(w.maps.has(w.g.decks.button_id_list, "2"));
}

TEST(ButtonIndexTest, TheEditorDeckIdsAreNotHandedOutNorIndexed) {
  World w;
  w.load("[" + deck_of({plain("ID1"), plain("ID1")}) + "]");
  const rt::Handle root = rt::json::decode(w.runtime, deck_of({plain("ID2"), plain("ID3")}));
  ASSERT_NE(root, rt::kNoHandle);
  w.rebuild(root);
  EXPECT_EQ(w.id_of(0, 1), "ID4");
  EXPECT_FALSE(w.maps.has(w.g.decks.button_id_list, "ID2"));
  w.maps.destroy(root);
}

// The index of (id, button) pairs in its order.
std::vector<std::pair<std::string, rt::Handle>> index_of(World& w) {
  std::vector<std::pair<std::string, rt::Handle>> out;
  const rt::Handle index = w.g.decks.button_id_list;
  for (rt::Value key = w.maps.first(index); !key.is_undefined(); key = w.maps.next(index, key))
    out.emplace_back(key.to_text(), w.maps.find(index, key).handle());
  return out;
}

// What the index must hold: every button's final id, in deck and button order.
std::vector<std::pair<std::string, rt::Handle>> buttons_of(World& w) {
  std::vector<std::pair<std::string, rt::Handle>> out;
  for (std::size_t d = 0; d < w.lists.size(w.g.decks.main_json); ++d) {
    const rt::Handle deck = w.lists.get(w.g.decks.main_json, static_cast<std::ptrdiff_t>(d)).handle();
    for (std::size_t b = 0; b < w.lists.size(w.maps.find(deck, "button_list").handle()); ++b)
      out.emplace_back(w.id_of(d, b), w.button(d, b));
  }
  return out;
}

TEST(ButtonIndexTest, ARebuildAfterEditsIndexesEveryButtonInOrder) {
  const struct {
    const char* what;
    std::function<void(World&)> edit;
    std::vector<std::string> ids;  // all decks, in order, after the rebuild
  } cases[] = {
      {"nothing changed", [](World&) {}, {"A", "B", "ID1", "C", "D"}},
      {"a button removed",
       [](World& w) { w.lists.remove(w.maps.find(w.lists.get(w.g.decks.main_json, 0).handle(), "button_list").handle(), 1); },
       {"A", "ID1", "C", "D"}},
      {"a deck removed", [](World& w) { w.lists.remove(w.g.decks.main_json, 0); }, {"C", "D"}},
      {"an id changed", [](World& w) { w.maps.set(w.button(0, 0), "button_id", "Z"); }, {"Z", "B", "ID1", "C", "D"}},
      {"an id now taken twice", [](World& w) { w.maps.set(w.button(1, 1), "button_id", "A"); },
       {"A", "B", "ID1", "C", "ID2"}},
      {"the last id gone", [](World& w) { w.maps.remove(w.button(1, 1), "button_id"); }, {"A", "B", "ID1", "C", "ID2"}},
      {"the first ids swapped",
       [](World& w) {
         w.maps.set(w.button(0, 0), "button_id", "B");
         w.maps.set(w.button(0, 1), "button_id", "A");
       },
       {"B", "A", "ID1", "C", "D"}},
      {"no decks left", [](World& w) { w.lists.clear(w.g.decks.main_json); }, {}},
  };
  for (const auto& c : cases) {
    World w;
    w.load("[" + deck_of({plain("A"), plain("B"), plain("A")}) + ", " + deck_of({plain("C"), plain("D")}) + "]");
    w.rebuild();
    c.edit(w);
    w.rebuild();
    std::vector<std::string> ids;
    for (const auto& [id, button] : buttons_of(w)) ids.push_back(id);
    EXPECT_EQ(ids, c.ids) << c.what;
    EXPECT_EQ(index_of(w), buttons_of(w)) << c.what;
  }
}

TEST(ButtonIndexTest, AButtonWithoutAnIdGetsAFreeOne) {
  World w;
  w.load("[" + deck_of({"{\"persistent\": false}", plain("ID1")}) + "]");
  w.rebuild();
  EXPECT_EQ(w.id_of(0, 0), "ID2");
  EXPECT_EQ(w.id_of(0, 1), "ID1");
}

TEST(ButtonIndexTest, PersistentVariablesFollowTheFinalIdAndThePersistentFlag) {
  World w;
  w.load("[" +
         deck_of({R"({"button_id": "ID1", "persistent": true, "init_variable": "{\"count\": 1}"})",
                  R"({"button_id": "ID1", "persistent": true, "init_variable": "{\"count\": 2}"})",
                  R"({"button_id": "B", "persistent": true, "init_variable": "[1, 2]"})"}) +
         "]");
  w.rebuild();
  const rt::Handle vars = w.persistent_local();
  ASSERT_EQ(w.maps.size(vars), 3u);
  const rt::Handle first = w.maps.find(vars, "ID1").handle();
  const rt::Handle second = w.maps.find(vars, "ID2").handle();
  EXPECT_EQ(w.maps.find(first, "count").real(), 1);
  EXPECT_EQ(w.maps.find(second, "count").real(), 2) << "the repaired button keeps its own variables";
  EXPECT_EQ(w.maps.find(first, "local").real(), static_cast<double>(first));
  EXPECT_EQ(w.maps.find(first, "global").real(), static_cast<double>(w.g.runs.global_variable));
  const rt::Handle not_an_object = w.maps.find(vars, "B").handle();
  EXPECT_EQ(w.maps.size(not_an_object), 2u) << "only global and local";

  // Kept across a rebuild while persistent, dropped when not, fresh when back.
  w.maps.set(first, "count", 41);
  w.rebuild();
  EXPECT_EQ(w.maps.find(w.maps.find(vars, "ID1").handle(), "count").real(), 41);
  w.maps.set(w.button(0, 0), "persistent", false);
  w.rebuild();
  EXPECT_FALSE(w.maps.has(vars, "ID1"));
  w.maps.set(w.button(0, 0), "persistent", true);
  w.rebuild();
  EXPECT_EQ(w.maps.find(w.maps.find(vars, "ID1").handle(), "count").real(), 1);
}

TEST(ButtonIndexTest, HotkeysAreGroupedByKeyAndObsEventsNamed) {
  World w;
  w.load("[" +
         deck_of({plain("A", R"(, "triggers": [{"trg": 7, "key": "F1", "on": 1}, {"trg": 7, "key": "F2"}])"),
                  plain("B", R"(, "triggers": [{"trg": 7, "key": "F1"}, {"trg": 9, "updatetype": "SceneChanged"}])")}) +
         "]");
  w.rebuild();
  ASSERT_EQ(w.lists.size(w.g.decks.trigger_hotkey_list), 2u);
  EXPECT_EQ(w.lists.size(w.lists.get(w.g.decks.trigger_hotkey_list, 0).handle()), 2u);
  EXPECT_EQ(w.lists.size(w.lists.get(w.g.decks.trigger_hotkey_list, 1).handle()), 1u);
  EXPECT_EQ(w.maps.find(w.trigger(0, 0, 0), "on").real(), 0);
  EXPECT_EQ(w.maps.find(w.trigger(0, 1, 0), "group_id").to_text(), "g");
  EXPECT_EQ(w.truckers_size(7), 0u);
  EXPECT_EQ(w.truckers_size(9), 1u);
  EXPECT_TRUE(w.maps.find(w.g.decks.obs_trigger_list, "SceneChanged").truthy());
  EXPECT_EQ(w.lists.size(w.g.decks.truckers), 30u);

  // A rebuild replaces the groups instead of adding to them.
  w.rebuild();
  EXPECT_EQ(w.lists.size(w.g.decks.trigger_hotkey_list), 2u);
  EXPECT_EQ(w.truckers_size(9), 1u);
}

TEST(ButtonIndexTest, TimerTriggersGetOneTickPerIntervalAtTheNextMultiple) {
  for (const bool crashed : {false, true}) {
    World w;
    w.g.obj_main.failed_start_up = crashed ? 1 : 0;
    w.clock->advance_ms(12345);
    w.load("[" +
           deck_of({plain("A", R"(, "triggers": [{"trg": 8, "timer": 5000}, {"trg": 8, "timer": 1000}])"),
                    plain("B", R"(, "triggers": [{"trg": 8, "timer": 5000}])")}) +
           "]");
    const double generation = w.g.timers->repeat_on_a_timer_id();
    w.rebuild();
    EXPECT_EQ(w.g.timers->repeat_on_a_timer_id(), generation + 1);
    EXPECT_EQ(w.truckers_size(8), 0u);
    ASSERT_EQ(w.g.timers->pending(), 2u);
    const std::int64_t delay = crashed ? 30000 : 0;
    const std::int64_t first_due = 13000 + delay, second_due = 15000 + delay;
    w.clock->advance_ms(first_due - 1 - 12345);
    EXPECT_EQ(w.g.scheduler->drain(), 0u);
    w.clock->advance_ms(1);
    EXPECT_EQ(w.g.scheduler->drain(), 1u) << "the 1000 ms tick";
    EXPECT_EQ(w.triggers().started().size(), 1u);
    w.clock->advance_ms(second_due - first_due);
    // The 1000 ms chain ticks again at the same moment as the 5000 ms one.
    w.g.scheduler->drain();
    EXPECT_EQ(w.triggers().started().size(), 1u + 1u + 2u);
  }
}

TEST(ButtonIndexTest, TriggersThatCannotBeIndexedAreSkippedWithTheReasonLogged) {
  const struct {
    const char* trigger;
    const char* reason;
  } bad[] = {
      {R"({"trg": 30})", "trigger type 30 is not one of 0..29"},
      {R"({"trg": -1})", "trigger type -1 is not one of 0..29"},
      {R"({"trg": 2.5})", "trigger type 2.50 is not one of 0..29"},
      {R"({"trg": "3"})", "trigger type 3 is not one of 0..29"},
      {R"({"x": 1})", "trigger type undefined is not one of 0..29"},
      {R"({"trg": 8, "timer": 0})", "timer interval 0 is not a whole number of ms from 1"},
      {R"({"trg": 8, "timer": 2.5})", "timer interval 2.50 is not a whole number of ms from 1"},
      {R"({"trg": 8, "timer": "1000"})", "timer interval 1000 is not a whole number of ms from 1"},
      {R"({"trg": 8})", "timer interval undefined is not a whole number of ms from 1"},
      {R"({"trg": 7})", "hotkey trigger without a key"},
      {R"({"trg": 9})", "OBS trigger without an event name"},
  };
  for (const auto& [trigger, reason] : bad) {
    World w;
    w.core.dev_log.set_enabled(true);
    w.load("[" + deck_of({plain("A", std::string(R"(, "triggers": [)") + trigger + R"(, {"trg": 3}, 5])")}) + "]");
    ::testing::internal::CaptureStderr();
    w.rebuild();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::HasSubstr(std::string("trigger 0 of button A skipped: ") + reason));
    EXPECT_FALSE(w.maps.has(w.trigger(0, 0, 0), "button_id")) << trigger;
    EXPECT_EQ(w.truckers_size(3), 1u) << trigger << ": the good one is indexed";
    EXPECT_EQ(w.g.timers->pending(), 0u) << trigger;
    EXPECT_EQ(w.lists.size(w.g.decks.trigger_hotkey_list), 0u) << trigger;
    EXPECT_TRUE(w.maps.has(w.g.decks.button_id_list, "A")) << trigger;
  }
}

TEST(ButtonIndexTest, ReloadDropsSoundsRebuildsAndFiresTheDeckReloadTrigger) {
  World w;
  w.g.runs.sound_list = w.maps.create();
  w.maps.set(w.g.runs.sound_list, "a.ogg", 11);
  w.maps.set(w.g.runs.sound_list, "b.ogg", 12);
  w.load("[" + deck_of({plain("A")}) + "]");
  std::vector<double> destroyed;
  model::DeckServices services{w.runtime, w.core, w.g.interface.alerts, *w.g.runs.triggers,
                               *w.g.network.stay_informed, *w.g.timers};
  services.global_variable = w.g.runs.global_variable;
  services.sound_list = w.g.runs.sound_list;
  services.destroy_audio_stream = [&](const rt::Value& stream) { destroyed.push_back(stream.real()); };
  model::scr_reinit_decks(services, w.g.decks);
  EXPECT_EQ(destroyed, (std::vector<double>{11, 12}));
  EXPECT_EQ(w.maps.size(w.g.runs.sound_list), 0u);
  EXPECT_TRUE(w.maps.has(w.g.decks.button_id_list, "A"));
  ASSERT_EQ(w.triggers().fired().size(), 1u);
  EXPECT_EQ(w.triggers().fired()[0].type, 10);
  EXPECT_NE(w.triggers().fired()[0].event_json.find("Kaltozvirex Deck Reload"), std::string::npos);
}

}  // namespace
