/*
 * Drives a whole picker through PickerWorld, frame by frame, with injected pointer and key input.
 * A picker opened in frame N takes input from N + 2, so most tests begin with open_listening, and
 * those that look at the deaf frames use press_open. The window tests follow dragging, typing and
 * the random button in the picker's colour and box texts. The write-back tests close the picker in
 * different ways and look at what its opener's on_save changed. The golden tests compare the
 * finished screen with stored images.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "picker_world.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"
#include "ui/golden.h"

namespace {

using ui::colour_picker::colour_from_hsv;
using ui::colour_picker::ObjColorPicker;
using ui::colour_picker::Picking;
using ui_test::PickerWorld;
using Opening = ui_test::PickerOpening;
using ui_test::ResultKind;
namespace vk = rt::vk;

// The picker's corner in the 600 x 500 world.
constexpr double kX = 178, kY = 32;

std::vector<std::string> texts(const ObjColorPicker& picker) { return picker.boxes.text_box; }

TEST(ColourPickerWindow, OpensCentredWithTheOpenersColourAndHandsInputBackTwoFramesAfterClosing) {
  PickerWorld world;
  // press_open leaves the right button down, so the test itself decides what else happens in frame
  // N + 1.
  const std::int64_t opened = world.press_open({.colour = 33023});
  ObjColorPicker* picker = world.picker;
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->x, kX);
  EXPECT_EQ(picker->y, kY);
  EXPECT_EQ(picker->window_name, "Color Picker");
  // 33023 is 0x0080FF: red 255, green 128, blue 0. The Hue box reads 21 because the hue of 21.3 is
  // rounded.
  EXPECT_EQ(texts(*picker), (std::vector<std::string>{"21", "255", "255", "255", "128", "0", "FF8000"}));
  // Escape in N + 1, before the picker hears, does nothing.
  world.input().inject_key_down(vk::kEscape);
  // The release runs frame N + 1, so the Escape injected just before it arrives in the same frame.
  world.release(rt::MouseButton::Right);
  // Let go before N + 2, so the key is no longer down when the picker begins to take input.
  world.input().inject_key_up(vk::kEscape);
  world.step();  // N + 2
  ASSERT_TRUE(world.picker_open());
  EXPECT_TRUE(picker->allow_click);

  world.input().inject_key_down(vk::kEscape);
  world.step();  // N + 3: closed
  world.input().inject_key_up(vk::kEscape);
  // Runs up to N + 6, so that the opener's record holds frame N + 5, which the rows below look up
  // with at().
  world.step(3);
  EXPECT_FALSE(world.picker_open());
  struct Row {
    int frame;
    bool opener_hears;
  };
  // The opener is deaf from the very frame of the opening. Closed in N + 3, the picker still keeps
  // it deaf in N + 4, and it hears again in N + 5.
  const Row rows[] = {{-1, true}, {0, false}, {3, false}, {4, false}, {5, true}};
  for (const Row& row : rows)
    EXPECT_EQ(world.opener->hearing.at(opened + row.frame), row.opener_hears) << "frame N" << row.frame;
  EXPECT_EQ(world.runtime().maps().find(world.deck, "background_color").real(), 4210752);
}

// The expected corners fit a picker of 244 by 436 whose position is cut to whole pixels: (1001 -
// 244) / 2 = 378.5 gives 378, and (700 - 436) / 2 gives 132. The last case shows that fractions in
// the window's size do not move it.
TEST(ColourPickerWindow, CentresAgainWhenTheApplicationWindowChangesSize) {
  PickerWorld world;
  ObjColorPicker& picker = world.open_listening({.colour = 0});
  struct Case {
    double width, height, x, y;
  };
  const Case cases[] = {{1001, 700, 378, 132}, {1166, 924, 461, 244}, {1001.7, 700.9, 378, 132}};
  for (const Case& c : cases) {
    world.context().window_width = c.width;
    world.context().window_height = c.height;
    // The sizes are put straight into the Context, so the refit event is sent by hand to make the
    // picker read them.
    picker.user_event(ui::frame::kRefitEvent);
    EXPECT_EQ(picker.x, c.x) << c.width;
    EXPECT_EQ(picker.y, c.y) << c.height;
  }
}

TEST(ColourPickerWindow, AnOpenerThatTakesNoInputOpensNothing) {
  PickerWorld world;
  world.opener->allow_click = false;
  // Uses open and not open_listening, which would dereference the null picker.
  world.open({.colour = 255});
  EXPECT_EQ(world.picker, nullptr);
  EXPECT_EQ(world.instances().count<ObjColorPicker>(), 0u);
}

TEST(ColourPickerWindow, DraggingInTheFieldPicksHueAndSaturationHeldAtItsEdges) {
  PickerWorld world;
  // Pure red has the value 255, which a drag in the field leaves alone, so only hue and saturation
  // change below.
  ObjColorPicker& picker = world.open_listening({.colour = 0x0000FF});
  world.move(kX + 100, kY + 50);
  world.press(kX + 100, kY + 50);
  EXPECT_EQ(picker.color_select, Picking::field);
  // 86 px in: hue [125.3] = 125; 36 px down: saturation 255 - [49.1] = 206.
  EXPECT_EQ(picker.color, colour_from_hsv(125, 206, 255).bgr_value());
  EXPECT_EQ(texts(picker)[0], "125");
  EXPECT_EQ(texts(picker)[1], "206");
  world.move(0, 0);  // far past the top left: hue 0, full saturation
  EXPECT_EQ(picker.color, 0x0000FFu);
  world.move(599, 499);  // far past the bottom right: hue 255, no saturation
  EXPECT_EQ(texts(picker)[0], "255");
  // Without saturation the full value gives white, whatever the hue.
  EXPECT_EQ(picker.color, 0xFFFFFFu);
  world.release();
  EXPECT_EQ(picker.color_select, Picking::nothing);
  // The same point that picked a colour while the button was down must now leave the white as it
  // is.
  world.move(kX + 100, kY + 50);
  EXPECT_EQ(picker.color, 0xFFFFFFu);
}

// The bar changes only the value. Hue 14 and saturation 191 must outlive black, which has neither,
// or the way back up would end in white or grey instead of the bright form of the first colour.
TEST(ColourPickerWindow, TheBarKeepsHueAndSaturationDownToBlackAndBack) {
  PickerWorld world;
  ObjColorPicker& picker = world.open_listening({.colour = 0x3366CC});  // H 14, S 191, V 204
  world.move(kX + 220, kY + 100);
  world.press(kX + 220, kY + 100);
  EXPECT_EQ(picker.color_select, Picking::bar);
  EXPECT_EQ(texts(picker)[2], "138");  // 255 - [86 * 1.3636]
  // Below the bar's end the value is held at 0 and does not run negative.
  world.move(kX + 220, kY + 300);
  EXPECT_EQ(picker.color, 0u);
  EXPECT_EQ(texts(picker), (std::vector<std::string>{"14", "191", "0", "0", "0", "0", "000000"}));
  world.move(kX + 220, kY - 30);
  EXPECT_EQ(picker.color, colour_from_hsv(14, 191, 255).bgr_value());
  const double top = picker.color;
  // The press decided that the bar is being dragged, so the pointer may leave it sideways and only
  // its height counts.
  world.move(kX + 520, kY - 30);  // sideways changes nothing
  EXPECT_EQ(picker.color, top);
}

TEST(ColourPickerWindow, PressesStartPickingOnlyInsideTheAreasOnceTheWindowHears) {
  PickerWorld world;
  world.press_open({.colour = 0});
  ObjColorPicker* picker = world.picker;
  // The point lies well inside the field, so only the frame can be the reason that nothing starts.
  world.press(kX + 100, kY + 50);  // N + 1: still deaf
  EXPECT_EQ(picker->color_select, Picking::nothing);
  world.release();
  // The field opens strictly beyond 12 px from the corner, so 12 misses it and 13 hits it.
  world.press(kX + 12, kY + 50);  // on the field's open edge
  EXPECT_EQ(picker->color_select, Picking::nothing);
  world.release();
  world.press(kX + 13, kY + 50);
  EXPECT_EQ(picker->color_select, Picking::field);
  world.release();
  EXPECT_EQ(picker->color_select, Picking::nothing);
}

// The colour follows each typed value at once, with numbers cut to their low eight bits, while the
// text stays as typed. Only when the focus leaves is the text rewritten from the colour: 300 acts
// as 44 straight away but reads "44" only afterwards.
TEST(ColourPickerWindow, TypedValuesTakeEffect) {
  struct Case {
    const char* name;
    double colour;
    int box;
    std::string typed;  // empty: Backspace over the whole text
    // The colour in the end, red in the low byte. For the typed hue of 298, which acts as 42,
    // green is 42 * 6 = 252, hence 0x00FCFF.
    double expected;
    bool leave;            // the focus then leaves the boxes
    const char* box_text;  // the box's text at the end
  };
  const Case cases[] = {
      {"300 in Red acts as 44", 0, ui::colour_picker::kRedBox, "300", 0x00002C, false, "300"},
      {"256 in Red acts as 0", 0x00FF00, ui::colour_picker::kRedBox, "256", 0x00FF00, false, "256"},
      {"300 in Red reads 44 once left", 0, ui::colour_picker::kRedBox, "300", 0x00002C, true, "44"},
      {"255 in Red stays 255 once left", 0, ui::colour_picker::kRedBox, "255", 0x0000FF, true, "255"},
      {"ff8000 in Hex", 0, ui::colour_picker::kHexBox, "ff8000", 33023, true, "FF8000"},
      {"an empty Hue is 0", 0xFF0000, ui::colour_picker::kHueBox, "", 0x0000FF, false, ""},
      {"a typed hue of 298 is 42", 0x0000FF, ui::colour_picker::kHueBox, "298", 0x00FCFF, false, "298"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PickerWorld world;
    world.open_listening({.colour = c.colour});
    // focus_box selects the whole text, so what is typed replaces the old number instead of being
    // added to it.
    world.focus_box(c.box);
    // Typing an empty string would leave the selected text in place. Backspace deletes it, which
    // is how a box becomes empty.
    if (c.typed.empty())
      world.key(vk::kBackspace);
    else
      world.type_text(c.typed);
    world.step();
    // click_at sets world.picker to null once the picker is gone, so this must hold before the
    // pointer is used below.
    ASSERT_TRUE(world.picker_open());
    if (c.leave) {
      world.click_at(230, 380);  // nothing there
      world.step(3);
    }
    EXPECT_EQ(world.picker->color, c.expected);
    EXPECT_EQ(world.picker->boxes.text_box[static_cast<std::size_t>(c.box)], c.box_text);
  }
}

// Four digits are no colour, so red stays. The text is not set back to "FF0000" either, and
// whoever typed it can still complete it.
TEST(ColourPickerWindow, AnIncompleteHexCodeChangesNothingAndStaysAfterTheFocusLeaves) {
  PickerWorld world;
  ObjColorPicker& picker = world.open_listening({.colour = 255});
  world.focus_box(ui::colour_picker::kHexBox);
  world.type_text("12ab");
  world.click_at(230, 380);
  world.step(3);
  EXPECT_EQ(picker.color, 255);
  EXPECT_EQ(picker.boxes.text_box[ui::colour_picker::kHexBox], "12ab");
}

// Hue, saturation and value form one group of boxes, red, green and blue another, and Hex stands
// apart. Changing groups drops the chosen hue and saturation and reads them from the colour again.
TEST(ColourPickerWindow, EnteringAnotherGroupRewritesTheBoxesFromTheColourFirst) {
  // A field drag on black leaves hue 125 and saturation 206 chosen though
  // the colour has neither.
  auto drag_on_black = [](PickerWorld& world) -> ObjColorPicker& {
    ObjColorPicker& picker = world.open_listening({.colour = 0});
    world.move(kX + 100, kY + 50);
    world.press(kX + 100, kY + 50);
    // Ends the drag before a box is clicked, so the next press counts as a new one.
    world.release();
    return picker;
  };
  {
    // The drag's own numbers belong to the Hue box's group, so entering it finds them valid and
    // leaves them alone.
    SCOPED_TRACE("from no focus into Hue: kept");
    PickerWorld world;
    ObjColorPicker& picker = drag_on_black(world);
    world.focus_box(ui::colour_picker::kHueBox);
    world.step();
    EXPECT_EQ(texts(picker)[0], "125");
    EXPECT_EQ(texts(picker)[1], "206");
  }
  {
    // Red belongs to the other group, and the rewrite from black turns 125 and 206 into 0.
    SCOPED_TRACE("from no focus into Red: rewritten");
    PickerWorld world;
    ObjColorPicker& picker = drag_on_black(world);
    world.focus_box(ui::colour_picker::kRedBox);
    world.step();
    EXPECT_EQ(texts(picker)[0], "0");
    EXPECT_EQ(texts(picker)[1], "0");
  }
  {
    // If the old hue of black were applied first, the typed orange would be lost and the result
    // would be black or red.
    SCOPED_TRACE("from Hex into Hue: rewritten before the hue applies");
    PickerWorld world;
    ObjColorPicker& picker = world.open_listening({.colour = 0});
    world.focus_box(ui::colour_picker::kHexBox);
    world.type_text("ff8000");
    world.focus_box(ui::colour_picker::kHueBox);
    world.step();
    EXPECT_EQ(texts(picker), (std::vector<std::string>{"21", "255", "255", "255", "128", "0", "FF8000"}));
    // The Hue box holds 21, not 21.3, so the colour made from it has a green near 126, while the
    // Green box still shows the 128 written before the hue was applied.
    EXPECT_EQ(picker.color, colour_from_hsv(21, 255, 255).bgr_value());
  }
}

TEST(ColourPickerWindow, RandomPicksAnyColourAndTakesHueAndSaturationFromIt) {
  PickerWorld world;
  // A fixed seed makes the run pick the same colour each time.
  world.runtime().random().set_seed(7);
  ObjColorPicker& picker = world.open_listening({.colour = 0});
  // Stands for a hue chosen earlier. It must not survive the random pick.
  picker.boxes.text_box_number[0] = 99;
  world.click_at(ui_test::kRandomX, ui_test::kRandomY);
  ASSERT_TRUE(world.picker_open());
  EXPECT_GE(picker.color, 0);
  EXPECT_LT(picker.color, 16777216);
  EXPECT_EQ(picker.color, std::floor(picker.color));
  // This owner never saw the 99, so equal texts show that the picker took its hue from the new
  // colour.
  ui::text_box::BoxOwner expected;
  ui::colour_picker::fill_boxes(picker.color, expected);
  EXPECT_EQ(texts(picker), expected.text_box);
}

// ---- Closing and the write-back ----

struct WriteBack {
  const char* name;
  Opening opening;
  // Runs before the picker opens, null when nothing is needed. The opener's on_save reads
  // deck_open and the lists only at Save, so clearing deck_open here acts like an editor closed
  // while the picker is up.
  std::function<void(PickerWorld&)> setup;
  enum { save, cancel, close_icon, escape } close;
  std::function<void(PickerWorld&)> check;
  // The exact toasts expected. Left empty, it demands that none was shown.
  std::vector<std::string> alerts = {};
};

// Plays one case in a world of its own, so no map, toast or log line carries over. The check runs
// after the picker has closed and its opener takes input again.
void run(const WriteBack& c) {
  SCOPED_TRACE(c.name);
  PickerWorld world;
  if (c.setup) c.setup(world);
  world.open_listening(c.opening);
  switch (c.close) {
    case WriteBack::save: world.click_at(ui_test::kSaveX, ui_test::kSaveY); break;
    case WriteBack::cancel: world.click_at(ui_test::kCancelX, ui_test::kCancelY); break;
    // The close icon sits in the title band above the picker's corner, hence the negative height.
    // The added 11 moves the click from the icon's corner into it.
    case WriteBack::close_icon: world.click_at(244 - 10 + 11, -17 + 11); break;
    case WriteBack::escape: world.key(vk::kEscape); break;
  }
  // The opener gets its input back two frames after the closing, which the allow_click check below
  // relies on.
  world.step(2);
  EXPECT_FALSE(world.picker_open());
  EXPECT_TRUE(world.opener->allow_click);
  c.check(world);
  EXPECT_EQ(world.record->alerts, c.alerts);
}

double value_of(PickerWorld& world, rt::Handle map, const char* key) {
  return world.runtime().maps().find(map, key).real();
}

// A command editor with one command (cmd `type`), a catalogue whose entry 5
// keeps parameter 2 in "v2", and optionally a Bridge offering "Flash" with
// parameter 1 in "v1".
rt::Handle add_command(PickerWorld& world, double type) {
  rt::MapStore& maps = world.runtime().maps();
  rt::ListStore& lists = world.runtime().lists();
  const rt::Handle command = maps.create();
  maps.set(command, "cmd", type);
  // A neighbour that a write to the colour parameter must leave alone.
  maps.set(command, "v0", "text");
  // The 7 shows whether "v2" was written: it stays 7 unless Save reached this slot.
  maps.set(command, "v2", 7);
  maps.set(command, "extcmd", "Flash");
  lists.add(world.commands, command);
  // Marks row 0, so the function expects an empty command list and is meant to be called once in a
  // world.
  lists.mark_map(world.commands, 0);
  // The command's type is its row in the catalogue, so entries 0 to 5 are needed for type 5 to be
  // found. Only the last names a slot, which leaves parameter 3 without one.
  for (int i = 0; i <= 5; ++i) {
    const rt::Handle entry = maps.create();
    if (i == 5) maps.set(entry, "ud_t2", "v2");
    lists.add(world.catalogue, entry);
    lists.mark_map(world.catalogue, i);
  }
  return command;
}

// Each flag leaves out one layer of the lookup. Without with_flash the Bridge is there but offers
// nothing, and with_slot then has no effect. Without with_slot the definition exists but names no
// key for parameter 1.
void add_bridge(PickerWorld& world, bool with_flash, bool with_slot) {
  rt::MapStore& maps = world.runtime().maps();
  const rt::Handle client = maps.create(), offered = maps.create();
  maps.set_map(world.clients, "DRUVO Bridge", client);
  maps.set_map(client, "commands", offered);
  if (!with_flash) return;
  const rt::Handle flash = maps.create();
  if (with_slot) maps.set(flash, "ud_t1", "v1");
  maps.set_map(offered, "Flash", flash);
}

rt::Handle command_of(PickerWorld& world) { return world.runtime().lists().get(world.commands, 0).handle(); }

// Each row opens the picker for one kind of opener, closes it one way and checks both the target
// and the toasts. A target that has vanished must leave the command as it was, and a toast says
// why, except when there is no Bridge at all.
TEST(ColourPickerWriteBack, SaveWritesToWhatOpenedThePickerAndNothingElseWrites) {
  const Opening deck_red{.colour = 255};
  // Command row 0, parameter 2: for type 5 the catalogue's "ud_t2" leads to the key "v2".
  const Opening parameter{.colour = 255, .type = ResultKind::command_parameter, .modify_command = 0, .modify_box = 2};
  // The same row with parameter 1, which for type 0 is looked up under the Bridge's "Flash" as
  // "ud_t1" and leads to "v1".
  const Opening extension{.colour = 255, .type = ResultKind::command_parameter, .modify_command = 0, .modify_box = 1};
  auto deck_unchanged = [](PickerWorld& w) {
    EXPECT_EQ(value_of(w, w.deck, "background_color"), 4210752);
    EXPECT_EQ(w.record->deck_undo_steps, 0);
  };
  // Covers both routes: the catalogue would overwrite the 7 in "v2", and the Bridge would create a
  // "v1" that the command does not have yet.
  auto parameter_unchanged = [](PickerWorld& w) {
    EXPECT_EQ(value_of(w, command_of(w), "v2"), 7);
    EXPECT_FALSE(w.runtime().maps().has(command_of(w), "v1"));
  };
  const std::string gone = "The command's definition is gone; the colour was not kept.";
  const std::string no_slot = "The command has no such colour parameter; the colour was not kept.";
  const WriteBack cases[] = {
      {"deck, a new colour: an undo step, then the colour", deck_red, nullptr, WriteBack::save,
       [](PickerWorld& w) {
         EXPECT_EQ(value_of(w, w.deck, "background_color"), 255);
         EXPECT_EQ(w.record->deck_undo_steps, 1);
       }},
      {"deck, the same colour: no step, only the log line", {.colour = 4210752}, nullptr, WriteBack::save,
       [&](PickerWorld& w) {
         deck_unchanged(w);
         // Compares the whole log, so a second line would fail as well.
         EXPECT_EQ(w.record->log_lines, std::vector<std::string>{"Same color."});
       }},
      {"deck, cancelled", deck_red, nullptr, WriteBack::cancel, deck_unchanged},
      {"deck, closed by the icon", deck_red, nullptr, WriteBack::close_icon, deck_unchanged},
      {"deck, closed by Escape", deck_red, nullptr, WriteBack::escape, deck_unchanged},
      {"deck editor gone meanwhile", deck_red, [](PickerWorld& w) { w.deck_open = false; }, WriteBack::save,
       deck_unchanged, {"The deck editor is closed; the colour was not kept."}},
      {"reward colour", {.colour = 123, .type = ResultKind::reward_colour}, nullptr, WriteBack::save,
       [&](PickerWorld& w) {
         EXPECT_EQ(w.record->reward_colours, std::vector<double>{123});
         deck_unchanged(w);
       }},
      {"reward colour, cancelled", {.colour = 123, .type = ResultKind::reward_colour}, nullptr, WriteBack::cancel,
       [](PickerWorld& w) { EXPECT_TRUE(w.record->reward_colours.empty()); }},
      {"parameter 2 of an ordinary command", parameter, [](PickerWorld& w) { add_command(w, 5); }, WriteBack::save,
       [](PickerWorld& w) {
         EXPECT_EQ(value_of(w, command_of(w), "v2"), 255);
         EXPECT_EQ(w.runtime().maps().find(command_of(w), "v0").string(), "text");
         EXPECT_EQ(value_of(w, command_of(w), "cmd"), 5);
       }},
      {"parameter 1 of an extension command", extension,
       [](PickerWorld& w) {
         // Type 0 is an extension command, found by its "extcmd" name among the Bridge's commands
         // and not in the catalogue.
         add_command(w, 0);
         add_bridge(w, true, true);
       },
       WriteBack::save, [](PickerWorld& w) { EXPECT_EQ(value_of(w, command_of(w), "v1"), 255); }},
      {"extension command without a Bridge: dropped quietly", extension, [](PickerWorld& w) { add_command(w, 0); },
       WriteBack::save, parameter_unchanged},
      {"extension command the Bridge no longer offers", extension,
       [](PickerWorld& w) {
         add_command(w, 0);
         add_bridge(w, false, false);
       },
       WriteBack::save, parameter_unchanged, {gone}},
      {"extension definition without the parameter", extension,
       [](PickerWorld& w) {
         add_command(w, 0);
         add_bridge(w, true, false);
       },
       WriteBack::save, parameter_unchanged, {no_slot}},
      {"catalogue entry without the parameter", {.colour = 255, .type = ResultKind::command_parameter, .modify_box = 3},
       [](PickerWorld& w) { add_command(w, 5); }, WriteBack::save, parameter_unchanged, {no_slot}},
      {"command type past the catalogue", parameter, [](PickerWorld& w) { add_command(w, 99); }, WriteBack::save,
       parameter_unchanged, {gone}},
      {"command row past the list", {.colour = 255, .type = ResultKind::command_parameter, .modify_command = 1, .modify_box = 2},
       [](PickerWorld& w) { add_command(w, 5); }, WriteBack::save, parameter_unchanged,
       {"The command whose colour was picked is gone; the colour was not kept."}},
      {"command row below the list", {.colour = 255, .type = ResultKind::command_parameter, .modify_command = -1, .modify_box = 2},
       [](PickerWorld& w) { add_command(w, 5); }, WriteBack::save, parameter_unchanged,
       {"The command whose colour was picked is gone; the colour was not kept."}},
  };
  for (const WriteBack& c : cases) run(c);
}

// The picker knows nothing of what it was opened for: Save hands the colour
// to its opener, once; any other close hands nothing.
TEST(ColourPickerWriteBack, SaveHandsTheColourBackToTheOpenerAndNothingElseDoes) {
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save);
    PickerWorld world;
    std::vector<double> handed;
    // Opens the picker directly instead of through the world's own opening, so that on_save is
    // this test's function and can count its calls.
    world.opener->on_right_press = [&](ui_test::OpenerDouble& o) {
      world.picker = ui::colour_picker::open_colour_picker(
          o.opener(), -200, world.context(), {.colour = 255, .on_save = [&handed](double c) { handed.push_back(c); }});
    };
    world.press_opener();
    world.step();
    world.click_at(save ? ui_test::kSaveX : ui_test::kCancelX, save ? ui_test::kSaveY : ui_test::kCancelY);
    world.step(2);
    EXPECT_FALSE(world.picker_open());
    // The list must hold exactly one colour after Save, so a second call would show up as well.
    EXPECT_EQ(handed, save ? std::vector<double>{255} : std::vector<double>{});
    EXPECT_EQ(world.runtime().maps().find(world.deck, "background_color").real(), 4210752);
  }
}

// "Flash" is stored with set as a plain number, not with set_map as a nested map. If the lookup
// took that number for a handle, it would reach a map it was never given and write to the key
// named there.
TEST(ColourPickerWriteBack, ABridgeEntryThatIsNotAMapNamesNoContainer) {
  // A peer's number that happens to equal a live map's handle.
  PickerWorld world;
  add_command(world, 0);
  rt::MapStore& maps = world.runtime().maps();
  const rt::Handle client = maps.create(), offered = maps.create(), elsewhere = maps.create();
  // Makes the other map look like a full definition, so a lookup that followed the number would
  // really write "v1" and be noticed.
  maps.set(elsewhere, "ud_t1", "v1");
  maps.set_map(world.clients, "DRUVO Bridge", client);
  maps.set_map(client, "commands", offered);
  maps.set(offered, "Flash", static_cast<double>(elsewhere));
  world.open_listening({.colour = 255, .type = ResultKind::command_parameter, .modify_command = 0, .modify_box = 1});
  world.click_at(ui_test::kSaveX, ui_test::kSaveY);
  EXPECT_FALSE(maps.has(command_of(world), "v1"));
  // This map was never nested in another one, so the test has to destroy it itself.
  maps.destroy(elsewhere);
}

// The write-back goes through a function that holds the world and not the opener, so the deck
// still gets its colour. Handing the input back is the part that must find out that the opener is
// gone.
TEST(ColourPickerWriteBack, SaveWithTheOpenerGoneWritesAndArmsNothingOnIt) {
  PickerWorld world;
  world.open_listening({.colour = 255});
  // Taken while the opener lives, because its pointer is not to be used after destroy().
  const rt::InstanceId opener = world.opener->id();
  world.opener->destroy();
  world.click_at(ui_test::kSaveX, ui_test::kSaveY);
  // Goes past the second frame after the closing, when a living opener would get its input back.
  world.step(3);
  EXPECT_FALSE(world.picker_open());
  EXPECT_FALSE(world.instances().exists(opener));
  EXPECT_EQ(value_of(world, world.deck, "background_color"), 255);
}

TEST(ColourPickerWriteBack, CancelClosesAtOnceAndTheRestOfTheFrameStillDraws) {
  PickerWorld world;
  world.open_listening({.colour = 255});
  // Works out the point on the screen by hand, because click_at would also run the release and
  // with it a further frame.
  const double x = kX + ui_test::kCancelX, y = kY + ui_test::kCancelY;
  world.move(static_cast<int>(x), static_cast<int>(y));
  world.press(static_cast<int>(x), static_cast<int>(y));
  // The press alone closes the picker, without waiting for the release.
  EXPECT_FALSE(world.picker_open());
  // The Save button, drawn after Cancel, is still in that frame.
  bool save_drawn = false;
  // Read before the release, while the lines drawn are still those of the frame in which the
  // picker closed.
  for (const std::string& line : world.draw_lines())
    if (line.find("\"Save\"") != std::string::npos) save_drawn = true;
  EXPECT_TRUE(save_drawn);
  world.release();
  EXPECT_EQ(world.record->deck_undo_steps, 0);
}

// ---- Long sessions ----

class Passing final : public rt::Instance {};

// 16 batches of 65536 ids make 1048576, which is 2 to the power of 20. Typing must still reach the
// right box with an id that large.
TEST(ColourPickerWindow, TypingWorksWhenInstanceIdsHavePassedTwentyBits) {
  PickerWorld world;
  // Ids are never reused: spend a million of them, a batch a frame.
  for (int batch = 0; batch < 16; ++batch) {
    for (int i = 0; i < 65536; ++i) world.instances().create<Passing>().destroy();
    world.step();
  }
  ObjColorPicker& picker = world.open_listening({.colour = 0});
  // Without an id beyond that limit the rest would pass and prove nothing.
  ASSERT_GT(picker.id(), 1 << 20);
  world.focus_box(ui::colour_picker::kRedBox);
  world.type_text("200");
  world.step();
  EXPECT_EQ(picker.color, 200);
}

// ---- What a person sees ----

TEST(ColourPickerGolden, FieldCrosshairMarkerBoxesAndButtonsForAFixedColour) {
  PickerWorld world;
  world.open_listening({.colour = 0x3366CC});
  // Takes the pointer to the screen's corner, outside the picker, so that it rests on no button in
  // the picture.
  world.move(0, 0);
  EXPECT_TRUE(ui_test::matches_golden(world.screen(), "colour_picker", ui_test::Tolerance::GlyphEdges));
}

}  // namespace

namespace {

// A window's label beneath the picker's title band, as the command editor's
// "Compare" lies under it when a colour parameter opens the picker.
class LabelBeneath final : public rt::Instance {
 public:
  LabelBeneath(ui::Context& ui, double x, double y) : ui_(ui), x_(x), y_(y) {}

 protected:
  void on_draw() override {
    // Sets colour and opacity itself, so the label does not depend on what was drawn before it.
    // White stands out clearly should any of it show through the band.
    rt::Display& d = ui_.display();
    d.set_colour(rt::kColourWhite);
    d.set_alpha(1);
    d.draw_text(x_, y_, "Compare Compare Compare");
  }

 private:
  ui::Context& ui_;
  double x_, y_;
};

// The band beside the title tab hides what lies beneath, so no word of the
// window under the picker runs on from its title ("Color Pickerpare").
TEST(ColourPickerGolden, TheTitleBandHidesTheLabelOfTheWindowBeneath) {
  PickerWorld world;
  ui::colour_picker::ObjColorPicker& picker = world.open_listening({.colour = 0x3366CC});
  // 18 px above the corner is inside the title band, and the repeated word is long enough to run
  // on beyond the tab.
  LabelBeneath& label = world.instances().create<LabelBeneath>(world.context(), picker.x + 40, picker.y - 18);
  label.set_depth(picker.depth() + 100);  // further back
  world.move(0, 0);
  // Draws a frame with the label at its new depth before the screen is read.
  world.step();
  const rt::Image screen = world.screen();
  // Beside the tab, up to the close icon: nothing of the label shows.
  const int tab_end = static_cast<int>(picker.x + 18 + picker.tab_width());
  int lit = 0;
  // Scans the 18 rows from 19 px to 2 px above the corner, and stops 12 px short of the picker's
  // width, just before the close icon.
  for (int py = static_cast<int>(picker.y) - 19; py < static_cast<int>(picker.y) - 1; ++py)
    for (int px = tab_end + 2; px < static_cast<int>(picker.x + picker.w_width - 12); ++px) {
      const rt::Rgba p = rt::unpack_rgba(screen.pixels[static_cast<std::size_t>(py * screen.width + px)]);
      // One channel above 0x30 is enough to count a pixel as lit, so the band itself has to stay
      // darker than that.
      lit += p.r > 0x30 || p.g > 0x30 || p.b > 0x30;
    }
  EXPECT_EQ(lit, 0);
  EXPECT_TRUE(ui_test::matches_golden(screen, "colour_picker_over_a_label", ui_test::Tolerance::GlyphEdges));
}

}  // namespace
