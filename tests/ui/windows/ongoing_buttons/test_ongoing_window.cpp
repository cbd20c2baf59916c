#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/commands/command_services.h"
#include "engine/runs/obj_active_button.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "ui/golden.h"
#include "ui/window_world.h"
#include "ui/windows/ongoing_buttons/ongoing_buttons.h"

namespace {

using ui::ongoing_buttons::ObjOngoingButtons;

// Runs that only end; queues the test fills.
struct IdleHandlers final : engine::RunHandlers {
  // Counts the runs that were ended, which tells a proper end from an instance that merely
  // vanished.
  int ended = 0;
  void run_step(engine::ObjActiveButton&) override {}
  void run_end_step(engine::ObjActiveButton&) override {}
  void run_ended(engine::ObjActiveButton&) override { ++ended; }
};

// Keeps the queues as the window reads them: a map from queue key to a list of entry maps. It
// starts no runs, so nothing leaves a queue unless the window removes it.
struct QueueDouble final : engine::ButtonRunControl {
  rt::Runtime& runtime;
  rt::Handle queues;
  explicit QueueDouble(rt::Runtime& rt) : runtime(rt), queues(rt.maps().create()) {}
  rt::InstanceId scr_trigger_button(const rt::Value&, rt::Handle, const rt::Value&, bool, rt::Side) override {
    return 0;
  }
  bool run_going(const rt::Value&) const override { return false; }
  rt::Handle queued_runs() const override { return queues; }
  void start_queued(const rt::Value&) override {}
  // The map is replaced by a new one, so a handle taken from queued_runs() before this call must
  // not be used after it.
  void drop_queued_runs() override {
    runtime.maps().destroy(queues);
    queues = runtime.maps().create();
  }
};

struct OngoingWorld {
  ui_test::WindowWorld world{1000, 640};
  core::CoreState core;
  IdleHandlers handlers;
  // Must stand after world, since members are built in this order and the queue creates its map in
  // world's runtime.
  QueueDouble queue{world.runtime()};
  rt::Handle buttons = world.runtime().maps().create();
  // The button maps, held by their decks; the index only names them.
  rt::Handle decks = world.runtime().maps().create();
  ObjOngoingButtons* window = nullptr;

  OngoingWorld() {
    ui_test::hand_texts(world.context(), core);
    // The window opens only if the opener hears at that moment. The queue control is passed as a
    // function, so the window can ask for it anew.
    world.opener->on_right_press = [this](ui_test::OpenerDouble& o) {
      if (!o.hears()) return;
      window = ui::ongoing_buttons::open(o.opener(), world.context(),
                                         ui::ongoing_buttons::Services{[this] { return &queue; }, buttons});
    };
  }
  ObjOngoingButtons& open() {
    world.press_opener();
    world.step();
    return *window;
  }
  // The record is stored twice: in decks as a map, and in the index as a bare number. Runs and
  // queue entries find their caption and group through the id.
  void add_button(const std::string& id, const std::string& group, const std::string& caption) {
    rt::MapStore& maps = world.runtime().maps();
    const rt::Handle record = maps.create();
    maps.set(record, "group_id", group);
    maps.set(record, "text", caption);
    maps.set_map(decks, id, record);
    maps.set(buttons, id, static_cast<double>(record));
  }
  engine::ObjActiveButton& run(const std::string& id, double duration_ms, bool release = false) {
    engine::ObjActiveButton& r = world.instances().create<engine::ObjActiveButton>(handlers);
    r.state.button_id = rt::Value(id);
    r.state.release = release;
    r.button_duration = duration_ms;
    return r;
  }
  void queue_run(const std::string& key, const std::string& id) {
    rt::MapStore& maps = world.runtime().maps();
    rt::ListStore& lists = world.runtime().lists();
    // The list is made with the first entry for a key; later entries for the same key are appended
    // to it.
    if (!maps.is_list(queue.queues, key)) maps.set_list(queue.queues, key, lists.create());
    const rt::Handle list = maps.find(queue.queues, key).handle();
    const rt::Handle entry = maps.create();
    maps.set(entry, "button_id", id);
    lists.add(list, static_cast<double>(entry));
    // add() stored the entry as a number; this marks that last element as a map.
    lists.mark_map(list, static_cast<std::ptrdiff_t>(lists.size(list)) - 1);
  }
  // Counts the window's own rows and not the queue map, so the window must be open.
  std::size_t queued() const {
    std::size_t n = 0;
    for (const ui::ongoing_buttons::ListRow& row : window->list_rows()) n += row.queued ? 1 : 0;
    return n;
  }
  std::size_t running() { return world.instances().count<engine::ObjActiveButton>(); }
  bool drew(const std::string& text) {
    for (const rt::DrawCall& call : world.draw_log())
      if (call.text == text) return true;
    return false;
  }
  void click_at(double dx, double dy) {
    world.click(static_cast<int>(window->x + dx), static_cast<int>(window->y + dy));
    // One more frame, so that the rows read next already reflect the click.
    world.step();
  }
};

TEST(OngoingWindow, ListsRunsThenQueuesWithTimeLeft) {
  OngoingWorld o;
  o.add_button("intro", "scenes", "Intro\nscene");
  o.run("intro", 10000);
  // No button was added under this id and the length is 0, so the row shows both the missing
  // button text and "Unknown".
  o.run("gone", 0);
  o.run("waits", 5000).state.wait_until = engine::WaitKind::VariableExists;
  o.queue_run("intro", "intro");
  // The space in the key makes this a release entry, while the key "intro" above gives a normal
  // one.
  o.queue_run("sfx r", "sfx");
  ObjOngoingButtons& w = o.open();
  EXPECT_EQ(w.w_width, 820);
  EXPECT_EQ(w.w_height, 520);
  const auto rows = w.list_rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_FALSE(rows[0].queued);
  EXPECT_EQ(rows[0].caption, "Intro scene");
  EXPECT_FALSE(rows[1].button_exists);
  EXPECT_TRUE(rows[3].queued);
  EXPECT_FALSE(rows[3].release);
  EXPECT_TRUE(rows[4].release);
  EXPECT_TRUE(o.drew("Intro scene"));
  EXPECT_TRUE(o.drew("Unknown"));
  EXPECT_TRUE(o.drew("Waiting"));
  EXPECT_TRUE(o.drew("Button no longer exists."));
}

TEST(OngoingWindow, InterruptButtons) {
  struct Case {
    double x;
    std::size_t running, queued;
  };
  // Each press clears runs or queues, so each case gets a world of its own. The buttons are hit 16
  // above the bottom of the 520 high window.
  const std::vector<Case> cases = {{30, 0, 0}, {110, 0, 2}, {190, 2, 0}};  // All, Ongoing, Queues
  for (const Case& c : cases) {
    OngoingWorld o;
    o.run("a", 10000);
    o.run("b", 10000);
    o.queue_run("a", "a");
    o.queue_run("b", "b");
    o.open();
    o.click_at(c.x, 520 - 16);
    EXPECT_EQ(o.running(), c.running) << c.x;
    EXPECT_EQ(o.queued(), c.queued) << c.x;
  }
}

TEST(OngoingWindow, StopAndRemoveIcons) {
  OngoingWorld o;
  o.run("first", 10000);
  o.queue_run("grp", "one");
  o.queue_run("grp", "two");
  o.open();
  // While the window takes no input (a menu above it), a stop icon stops nothing.
  o.window->allow_click = false;
  o.click_at(20, 36 + 10);
  EXPECT_EQ(o.running(), 1u);
  o.window->allow_click = true;
  // Row 0 the run, rows 1 and 2 the queued entries.
  o.click_at(20, 36 + 21 + 10);
  ASSERT_EQ(o.queued(), 1u);
  EXPECT_EQ(o.window->list_rows()[1].button_id, "two");
  o.click_at(20, 36 + 10);
  EXPECT_EQ(o.running(), 0u);
  EXPECT_EQ(o.handlers.ended, 1);
}

TEST(OngoingWindow, SearchAndPaging) {
  OngoingWorld o;
  // Every fifth entry is an "Alert", the others are a "sound". The first page ends with row 19, so
  // "sound19" is drawn and "sound21" is not; the search then brings "Alert20" from the second page
  // onto the first.
  for (int i = 0; i < 25; ++i) o.queue_run("k" + std::to_string(i), (i % 5 == 0 ? "Alert" : "sound") + std::to_string(i));
  ObjOngoingButtons& w = o.open();
  EXPECT_TRUE(o.drew("sound19"));
  EXPECT_FALSE(o.drew("sound21"));
  w.boxes.text_box[0] = "aLeRt";
  o.world.step();
  EXPECT_TRUE(o.drew("Alert20"));
  EXPECT_FALSE(o.drew("sound1"));
  // The wheel scrolls by two; the bar keeps the position inside the list.
  w.boxes.text_box[0].clear();
  // Five notches of two would reach 10, but 25 rows with 20 to a page end at 5.
  for (int i = 0; i < 5; ++i) {
    o.world.input().inject_wheel(-1);
    o.world.step();
  }
  EXPECT_EQ(w.position_y, 5);
}

TEST(OngoingWindowGolden, QueueWithWaitingAndTimedRows) {
  OngoingWorld o;
  o.add_button("intro", "scenes", "Intro scene");
  o.add_button("alert", "", "Follower alert");
  // The 20 ms above 7600 let a few frames pass while the time still rounds to 7.6.
  o.run("intro", 7620).state.group_id = rt::Value("scenes");
  o.run("alert", 3000).state.wait_until = engine::WaitKind::VariableExists;
  o.run("alert", 0, true);
  o.queue_run("intro", "intro");
  o.queue_run("alert r", "alert");
  o.open();
  o.world.step();
  EXPECT_TRUE(ui_test::matches_golden(o.world.screen(), "ongoing_buttons_window", ui_test::Tolerance::GlyphEdges));
}

}  // namespace

namespace {

// Each heading stands where its column's values are drawn, in any face: the
// left edge of the first three, the right edge of the time.
TEST(OngoingWindow, TheHeadingsStandOverTheirColumns) {
  OngoingWorld o;
  o.add_button("intro", "scenes", "Intro scene");
  o.run("intro", 7620).state.group_id = rt::Value("scenes");
  ObjOngoingButtons& w = o.open();
  o.world.step();
  // The x at which the last frame drew a text (its second copy: the shadow
  // comes first), and its alignment.
  const auto drawn_at = [&](const std::string& text) -> std::optional<std::pair<double, double>> {
    std::optional<std::pair<double, double>> at;
    for (const rt::DrawCall& call : o.world.draw_log())
      if (call.call == "text" && call.text == text) at = std::make_pair(call.x - w.x, call.y - w.y);
    return at;
  };
  const struct {
    const char* heading;
    const char* value;
  } columns[] = {{"ID", "intro"}, {"Group ID", "scenes"}, {"Title", "Intro scene"}, {"Time", "7.6"}};
  for (const auto& c : columns) {
    SCOPED_TRACE(c.heading);
    const auto heading = drawn_at(c.heading);
    const auto value = drawn_at(c.value);
    ASSERT_TRUE(heading);
    ASSERT_TRUE(value);
    // Equal x means equal edges only because a heading and its value are aligned the same way.
    EXPECT_EQ(heading->first, value->first);
    EXPECT_EQ(heading->second, 11);
  }
  // The headings are separate texts. A single line spaced out with blanks would fit the columns
  // only in a face of one particular width.
  EXPECT_FALSE(o.drew("ID            Group ID      Title                                     Time"));
}

}  // namespace
