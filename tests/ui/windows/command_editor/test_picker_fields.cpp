// The fields of outside things and files, driven through their menus,
// dialogs and icons on the field bench: what each writes, and that nothing
// else changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "field_world.h"
#include "support/ogg_writer.h"
#include "runtime/graphics/image.h"
#include "runtime/sound/sound.h"
#include "ui/golden.h"
#include "ui/windows/colour_picker/colour_picker.h"

namespace field_test {
namespace {

using model::CommandType;
using ::testing::ElementsAre;

// Every key's value as text.
std::map<std::string, std::string> values_of(FieldWorld& w, rt::Handle record) {
  // A copy detached from the store, so it can be held against the record after a pick has written
  // to it. Everything is compared as text, numbers included.
  std::map<std::string, std::string> values;
  for (const rt::MapStore::Item item : w.maps().items(record)) values[item.key.to_text()] = item.value.to_text();
  return values;
}

// The keys whose values differ.
std::set<std::string> changed_keys(const std::map<std::string, std::string>& before,
                                   const std::map<std::string, std::string>& after) {
  // Two passes are needed: the first finds keys that are new or differ, the second those that were
  // removed. Before {a:1, b:2} and after {a:1, c:3} give {b, c}.
  std::set<std::string> keys;
  for (const auto& [key, value] : after)
    if (!before.contains(key) || before.at(key) != value) keys.insert(key);
  for (const auto& [key, value] : before)
    if (!after.contains(key)) keys.insert(key);
  return keys;
}

// A scene "Live" (Cam as item 7, Mic as 12) and "Intro", a source Cam with
// two filters, and a special input.
void fill_obs(FieldWorld& w) {
  w.obs_open();
  w.obs_scene("Live", {{7, "Cam"}, {12, "Mic"}});
  w.obs_scene("Intro", {});
  w.obs_source("Cam", {"Sharpen", "Color Correction"});
  w.obs_source("Desktop Audio", {}, true);
}

// One pick and its result: path holds the menu texts from the outermost menu inwards, and value is
// the stored text. set_up gets the record, so a case can fill in the fields the tested one depends
// on, such as the scene in b0.
struct Exchange {
  const char* name;
  CommandType type;
  int parameter;
  std::function<void(FieldWorld&, rt::Handle record)> set_up;
  std::vector<std::string> path;
  std::string key, value;
};

TEST(PickerFields, EachMenuPickWritesOneKeyOfItsRecordAndClosingWithoutAPickWritesNothing) {
  const auto no_set_up = [](FieldWorld&, rt::Handle) {};
  const auto set = [](const char* key, const char* value) {
    return [=](FieldWorld& w, rt::Handle record) { w.maps().set(record, key, value); };
  };
  // What is shown and what is stored differ in several cases: item 7 is offered as 07 (Cam) and
  // stored as # 07, and Gaming is stored as its id 20. Both accounts have a reward called Hydrate,
  // so id-h2 proves that the sub-menu's account was used.
  const Exchange cases[] = {
      {"scene", CommandType::SceneSwitch, 0, no_set_up, {"Live"}, "b0", "Live"},
      {"source of the scene before", CommandType::SourceChangePosition, 1, set("b0", "Live"), {"Mic"}, "b1", "Mic"},
      {"source by its item id", CommandType::SourceChangePosition, 1, set("b0", "Live"), {"Source IDs", "07 (Cam)"},
       "b1", "# 07"},
      {"first source: the scene itself from every scene", CommandType::SourceChangeVolume, 0, no_set_up,
       {"Live", "Live"}, "b0", "Live"},
      {"first source: a special input", CommandType::SourceChangeVolume, 0, no_set_up, {"Desktop Audio"}, "b0",
       "Desktop Audio"},
      {"filter of the source before", CommandType::FilterChangeVisibility, 1, set("b0", "Cam"), {"Sharpen"}, "b1",
       "Sharpen"},
      {"source type, by its text", CommandType::CreateSource, 1, no_set_up, {"browser_source"}, "b1",
       "browser_source"},
      {"reward of one of two accounts", CommandType::TwitchEditReward, 1, no_set_up, {"other_one", "Hydrate"}, "b1",
       "id-h2"},
      {"YouTube channel", CommandType::YouTubeChangeStatus, 0, no_set_up, {"Second Channel"}, "b0",
       "Second Channel"},
      {"YouTube category of the channel named, letter case aside", CommandType::YouTubeChangeStatus, 2,
       set("b0", "my channel"), {"Gaming"}, "b2", "20"},
  };
  for (const Exchange& c : cases) {
    // Each case runs once with a pick and once closed without one, in a new world both times, so
    // nothing stored by the first run reaches the second.
    for (const bool choose : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (choose ? "" : ", closed without a pick"));
      FieldWorld w;
      fill_obs(w);
      w.twitch_account("1001", "streamer", {{"Hydrate", "id-h1"}, {"Stretch", "id-s"}});
      w.twitch_account("1002", "other_one", {{"Hydrate", "id-h2"}});
      w.youtube_channel("UC1", "My Channel", {"Music", "10", "Gaming", "20"});
      w.youtube_channel("UC2", "Second Channel", {});
      // A twin of the tested command, with the same type and the same set_up. It comes first, so
      // the record is command 1, and a pick written to the wrong row would show in the twin's
      // text.
      const rt::Handle decoy = w.add_command(c.type);
      const rt::Handle record = w.add_command(c.type);
      c.set_up(w, decoy);
      c.set_up(w, record);
      w.place(1, c.parameter);
      w.step();
      // Read after the first step, so values that drawing the field might store by itself don't
      // count as changes.
      const auto before = values_of(w, record);
      const std::string decoy_before = w.json_of(decoy);
      w.press_icon(0);
      ASSERT_NE(w.menu(), nullptr);
      if (choose) {
        ASSERT_TRUE(w.pick(c.path)) << ::testing::PrintToString(w.menu_texts());
        EXPECT_EQ(w.menu(), nullptr);
        EXPECT_THAT(changed_keys(before, values_of(w, record)), ElementsAre(c.key));
        EXPECT_EQ(w.maps().find(record, c.key).to_text(), c.value);
        EXPECT_TRUE(w.history.changed());
      } else {
        w.close_menu();
        EXPECT_EQ(w.menu(), nullptr);
        EXPECT_EQ(values_of(w, record), before);
        EXPECT_FALSE(w.history.changed());
      }
      EXPECT_EQ(w.json_of(decoy), decoy_before);
    }
  }
}

TEST(PickerFields, WhatTheMenusOfferWhenLittleIsKnown) {
  const struct {
    const char* name;
    CommandType type;
    int parameter;
    std::function<void(FieldWorld&)> set_up;
    std::vector<std::string> texts;
  } cases[] = {
      {"OBS not open", CommandType::SceneSwitch, 0, [](FieldWorld&) {}, {"Empty"}},
      {"OBS open, nothing reported", CommandType::SceneSwitch, 0, [](FieldWorld& w) {
         w.connections.add_record(FieldWorld::kObsSocket, net::ConnectionKind::Obs5);
       }, {"Empty"}},
      {"scenes in natural order", CommandType::SceneSwitch, 0, [](FieldWorld& w) {
         w.obs_open();
         // Natural order ignores letter case and compares digits as numbers, so scene 2 comes
         // before Scene 10. Plain byte order would put both capitalised names first.
         for (const char* scene : {"Scene 10", "scene 2", "Intro"}) w.obs_scene(scene, {});
       }, {"Intro", "scene 2", "Scene 10"}},
      {"no linked account", CommandType::TwitchEditReward, 1, [](FieldWorld&) {}, {"Empty"}},
      {"one account: its rewards without a sub-menu, in byte order", CommandType::TwitchEditReward, 1,
       [](FieldWorld& w) {
         // In byte order capitals come before small letters, so Banana precedes apple.
         w.twitch_account("7", "solo", {{"apple", "1"}, {"Banana", "2"}, {"cherry", "3"}});
         // An account that has fetched no rewards adds nothing.
         const rt::Handle bare = w.maps().create();
         // Were this account counted, there would be two, and the rewards would move into a
         // sub-menu per account as in the test above.
         w.maps().set(bare, "login", "bare");
         w.maps().add_map(w.twitch_connection, "8", bare);
       }, {"Banana", "apple", "cherry"}},
      {"no YouTube channel", CommandType::YouTubeChangeStatus, 0, [](FieldWorld&) {}, {"Empty"}},
      {"categories of no channel named", CommandType::YouTubeChangeStatus, 2, [](FieldWorld& w) {
         w.youtube_channel("UC1", "My Channel", {"Music", "10"});
       }, {"Empty"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FieldWorld w;
    c.set_up(w);
    const rt::Handle record = w.add_command(c.type);
    w.place(0, c.parameter);
    w.step();
    w.press_icon(0);
    ASSERT_NE(w.menu(), nullptr);
    EXPECT_EQ(w.menu_texts(), c.texts);
    // "Empty" is a heading: a click on it chooses nothing.
    const auto before = values_of(w, record);
    // A pick of a real entry may write to the record, so the values are compared only in the cases
    // whose sole text is the heading.
    w.pick({c.texts.front()});
    if (c.texts == std::vector<std::string>{"Empty"}) {
      EXPECT_EQ(values_of(w, record), before);
    }
  }
}

// Sprite calls of the icon strip's frame 20 (the menu icon) in the last frame.
std::vector<std::string> menu_icons(FieldWorld& w) {
  // Found by text in the drawn lines, so the result follows the latest step, and the caller can
  // check the icon's colour on the same line.
  std::vector<std::string> icons;
  for (const std::string& line : w.draw_lines())
    if (line.find("icon_sprite") != std::string::npos && line.find("frame 20") != std::string::npos) icons.push_back(line);
  return icons;
}

TEST(PickerFields, TheObsPickersIconIsGreyAndDeafWithoutAConnectionChosen) {
  FieldWorld w;
  fill_obs(w);
  const rt::Handle record = w.add_command(CommandType::SceneSwitch);
  w.maps().set(record, "obsid", "");
  w.place(0, 0);
  w.step();
  ASSERT_EQ(menu_icons(w).size(), 1u);
  EXPECT_THAT(menu_icons(w)[0], ::testing::HasSubstr("#808080"));
  w.press_icon(0);
  EXPECT_EQ(w.menu(), nullptr);
  // Choosing a connection takes effect at the next step, with no need to place the field again.
  w.maps().set(record, "obsid", "Main");
  w.step();
  EXPECT_THAT(menu_icons(w)[0], ::testing::Not(::testing::HasSubstr("#808080")));
  w.press_icon(0);
  EXPECT_NE(w.menu(), nullptr);
  w.close_menu();
  // The source types are the declaration's: no connection needed.
  FieldWorld types;
  const rt::Handle create = types.add_command(CommandType::CreateSource);
  types.maps().set(create, "obsid", "");
  types.place(0, 1);
  types.step();
  types.press_icon(0);
  ASSERT_NE(types.menu(), nullptr);
  EXPECT_THAT(types.menu_texts(), ::testing::SizeIs(14));
}

// An extension command's definition names keys no catalogue entry has.
TEST(PickerFields, AnExtensionCommandsObsPickerWritesUnderItsDefinitionsKey) {
  FieldWorld w;
  fill_obs(w);
  const rt::Handle definition = w.maps().create();
  // amount is the number of fields; field i then has its kind in ud, its key in ud_t and its label
  // in ud_n, each followed by i. Here the kinds are 4 for a scene and 5 for a source.
  w.maps().set(definition, "amount", 2);
  w.maps().set(definition, "ud0", 4);
  w.maps().set(definition, "ud_t0", "b7");
  w.maps().set(definition, "ud_n0", "Scene");
  w.maps().set(definition, "ud1", 5);
  w.maps().set(definition, "ud_t1", "b8");
  w.maps().set(definition, "ud_n1", "Source");
  const rt::Handle record = w.add_command(CommandType::SendToExtension);
  w.place(0, 0, definition);
  w.place(0, 1, definition);
  w.step();
  w.press_icon(0);
  ASSERT_TRUE(w.pick({"Live"}));
  EXPECT_EQ(w.maps().find(record, "b7"), rt::Value("Live"));
  // The source after it reads its scene from "b" + the number before it,
  // which this definition does not use: every scene is offered.
  w.press_icon(1);
  // The source is parameter 1, so it looks for its scene in b0. The scene was stored in b7, hence
  // the menu still asks for the scene first and the path has two steps.
  ASSERT_TRUE(w.pick({"Live", "Cam"}));
  EXPECT_EQ(w.maps().find(record, "b8"), rt::Value("Cam"));
  // The definition was created here and is not stored in the record, so it is destroyed by hand,
  // after the last step that draws from it.
  w.maps().destroy(definition);
}

TEST(PickerFields, FileFieldsStoreTheChosenPathAsItIsAndACancelKeepsTheValue) {
  for (const CommandType type : {CommandType::PlaySoundEffect, CommandType::ExecuteProgram}) {
    SCOPED_TRACE(model::command_type_id(type));
    FieldWorld w;
    const rt::Handle record = w.add_command(type);
    w.maps().set(record, "b0", "typed.ogg");
    w.place(0, 0);
    w.step();
    // The browse icon: 60 from the right of a sound field, 26 of a file field.
    const parameters::FieldBox b = w.box(0);
    const double icon_x = type == CommandType::PlaySoundEffect ? b.x + b.w - 60 : b.x + b.w - 26;
    // The answer is queued before the tap, so that it is ready when the dialog is asked.
    w.dialogs->push_answer({true, "/home/me/Sounds/ding.ogg"});
    w.tap(static_cast<int>(icon_x + 11), static_cast<int>(b.y + 31));
    w.step();
    EXPECT_EQ(w.maps().find(record, "b0"), rt::Value("/home/me/Sounds/ding.ogg"));
    ASSERT_FALSE(w.dialogs->asked().empty());
    EXPECT_EQ(w.dialogs->asked().back().filter,
              type == CommandType::PlaySoundEffect ? "OGG Files|*.ogg" : "Any File|*.*;");
    // A cancelled dialog returns an empty path, which must not replace the stored one.
    w.dialogs->push_answer({false, ""});
    w.tap(static_cast<int>(icon_x + 11), static_cast<int>(b.y + 31));
    w.step();
    EXPECT_EQ(w.maps().find(record, "b0"), rt::Value("/home/me/Sounds/ding.ogg"));
  }
}

TEST(PickerFields, TheImageFieldImportsThePickedPictureAndKeepsItsPath) {
  FieldWorld w;
  std::filesystem::create_directories(w.folder / "picked");
  rt::Image picture;
  picture.width = 100;
  picture.height = 50;
  picture.pixels.assign(100 * 50, 0xFF3366CCu);
  const std::string path = (w.folder / "picked" / "wide.png").string();
  ASSERT_TRUE(rt::save_png_file(path, picture, nullptr));
  const rt::Handle record = w.add_command(CommandType::ModifyButtonGroup);
  w.place(0, 2);
  w.step();
  const parameters::FieldBox b = w.box(0);
  w.dialogs->push_answer({true, path});
  w.tap(static_cast<int>(b.x + b.w - 14), static_cast<int>(b.y + 31));
  w.step();
  EXPECT_EQ(w.maps().find(record, "b2"), rt::Value(path));
  // The field keeps the path that was picked, while a scaled copy goes into the image folder under
  // the same file name. 100 x 50 grows by 2.56 to 256 x 128, so the longer side is 256 and the
  // proportions stay.
  rt::Image stored;
  ASSERT_TRUE(rt::load_image_file((w.folder / "image" / "wide.png").string(), stored, nullptr));
  EXPECT_EQ(stored.width, 256);
  EXPECT_EQ(stored.height, 128);
  EXPECT_TRUE(w.maps().has(w.decks.crc_list, "wide.png"));
  // A file that is no picture is refused: the value stays.
  const std::string text = (w.folder / "picked" / "notes.png").string();
  { std::ofstream(text) << "not a picture"; }
  // Only the content is wrong, not the extension, so the refusal has to come from reading the
  // file.
  w.dialogs->push_answer({true, text});
  w.tap(static_cast<int>(b.x + b.w - 14), static_cast<int>(b.y + 31));
  w.step();
  EXPECT_EQ(w.maps().find(record, "b2"), rt::Value(path));
  EXPECT_THAT(w.toasts.texts, ::testing::Contains("Invalid format detected."));
}

TEST(PickerFields, ATestSoundStopsAnyTestAndFollowsItsVolume) {
  // SDL reads this when its audio starts, so it has to be set before the world is made. The dummy
  // driver lets the test run without a sound device.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  FieldWorld w;
  const std::string tone = (w.folder / "tone.ogg").string();
  // Five seconds is long beside the few steps below, so a sound that is no longer playing was
  // stopped rather than finished.
  ASSERT_TRUE(test_support::write_tone_ogg(tone, {.seconds = 5, .rate = 8000, .channels = 1}));
  const rt::Handle a = w.add_command(CommandType::PlaySoundEffect);
  const rt::Handle b = w.add_command(CommandType::PlaySoundEffect);
  w.maps().set(a, "b0", tone);
  w.maps().set(b, "b0", tone);
  w.maps().set(a, "v0", 0.3);
  w.place(0, 0);
  w.place(1, 0);
  w.step();
  rt::Sound& sound = w.runtime().sound();
  const auto play = [&](int k) {
    const parameters::FieldBox box = w.box(k);
    w.tap(static_cast<int>(box.x + box.w - 14), static_cast<int>(box.y + 31));
    w.step();
  };
  play(0);
  ASSERT_TRUE(w.host->test_audio);
  EXPECT_TRUE(sound.playing(*w.host->test_audio));
  // The field id marks whose test is running: row 0, parameter 0 gives 0 x 100 + 10 + 0 = 10, and
  // row 1 gives 110 further down. -1 stands for no test.
  EXPECT_EQ(w.host->state.audio_from, 10);
  EXPECT_NEAR(sound.state(*w.host->test_audio)->target_gain, 0.3, 1e-9);
  // The volume parameter moves the test at once.
  w.maps().set(a, "v0", 0.8);
  w.step();
  EXPECT_NEAR(sound.state(*w.host->test_audio)->target_gain, 0.8, 1e-9);
  // B's play stops A and starts nothing; the next one starts B.
  const rt::SoundId first = *w.host->test_audio;
  play(1);
  EXPECT_FALSE(sound.playing(first));
  EXPECT_FALSE(w.host->test_audio);
  EXPECT_EQ(w.host->state.audio_from, -1);
  play(1);
  ASSERT_TRUE(w.host->test_audio);
  EXPECT_TRUE(sound.playing(*w.host->test_audio));
  EXPECT_EQ(w.host->state.audio_from, 110);
  play(1);
  EXPECT_FALSE(w.host->test_audio);
  EXPECT_FALSE(w.host->state.test_stream) << "the stream goes with its test";
  // An empty path, or one that is no sound, plays nothing.
  w.maps().set(b, "b0", "");
  play(1);
  EXPECT_FALSE(w.host->test_audio);
  w.maps().set(b, "b0", (w.folder / "missing.ogg").string());
  play(1);
  EXPECT_FALSE(w.host->test_audio);
  w.step();
  EXPECT_EQ(w.host->state.audio_from, -1);
}

TEST(PickerFields, TheColourSwatchOpensThePickerOnTheStoredColourOnlyFromInside) {
  FieldWorld w;
  const rt::Handle record = w.add_command(CommandType::ModifyButtonGroup);
  w.maps().set(record, "v2", static_cast<double>(0x00C0FF));
  w.place(0, 5);
  w.step();
  const parameters::FieldBox b = w.box(0);
  // Searches the instances anew on each call and gives null when there is no picker, which is what
  // the check after the edge press relies on.
  const auto picker = [&] {
    ui::colour_picker::ObjColorPicker* found = nullptr;
    w.instances().each<ui::colour_picker::ObjColorPicker>([&](ui::colour_picker::ObjColorPicker& p) { found = &p; });
    return found;
  };
  // The swatch's edges do not count.
  w.tap(static_cast<int>(b.x + 5), static_cast<int>(b.y + 30));
  w.step();
  EXPECT_EQ(picker(), nullptr);
  w.tap(static_cast<int>(b.x + 40), static_cast<int>(b.y + 30));
  w.step();
  ASSERT_NE(picker(), nullptr);
  EXPECT_EQ(picker()->color, static_cast<double>(0x00C0FF));
  // While the picker is open the host's fields are barred from taking clicks.
  EXPECT_FALSE(w.host->allow_click);
}

TEST(PickerFields, CheckSettingsWithoutAnOpenConnectionSaysSo) {
  FieldWorld w;
  const rt::Handle record = w.add_command(CommandType::SourceChangeSettings);
  w.maps().set(record, "b0", "Cam");
  // The button sits left of and below its place, which takes no width.
  w.host->fields.push_back({0, 1, {400, 20, 0, 60}, rt::kNoHandle});
  w.step();
  // The button starts 170 left of the place and 50 below its top, at 230, 70. The tap lands 80
  // across and 12 down inside it, at 310, 82.
  w.tap(400 - 170 + 80, 20 + 50 + 12);
  w.step(2);
  ASSERT_FALSE(w.dialogs->asked().empty());
  EXPECT_EQ(w.dialogs->asked().back().text, "Not connected to this OBS,");
  EXPECT_EQ(w.maps().find(record, "b1"), rt::Value("{}")) << "the settings text it shares a key with stays";
}

}  // namespace
}  // namespace field_test

namespace field_test {
namespace {

// Every kind of this family in a row of fields, declared by one definition:
// an OBS scene picker without a connection (grey icon) beside one with.
struct GalleryField {
  int kind;
  const char* label;
  const char* key;
  rt::Value value;
};

void show_gallery(FieldWorld& w) {
  const GalleryField fields[] = {
      {4, "Scene (no OBS)", "b0", "Live"}, {4, "Scene", "b1", "Live"},        {5, "Source", "b2", "# 07"},
      {6, "Filter", "b3", "Sharpen"},      {20, "Source Type", "b4", "browser_source"},
      {10, "Sound File Path", "b5", "/home/me/ding.ogg"}, {17, "Color", "v0", static_cast<double>(0x3377EE)},
      {22, "File Path", "b6", "/usr/bin/obs"}, {23, "Image", "b7", "/home/me/logo.png"},
      {24, "Reward ID", "b8", "id-h1"},   {26, "Category", "b9", "20"},        {27, "Channel Name", "b10", "My Channel"},
  };
  const rt::Handle definition = w.maps().create();
  // Twelve fields are listed above and Check Settings is added at the end as number 12, so amount
  // is 13. It must include that last one, or its index would lie outside the definition.
  w.maps().set(definition, "amount", static_cast<double>(std::size(fields) + 1));
  const rt::Handle without = w.add_command(CommandType::SendToExtension);
  const rt::Handle with = w.add_command(CommandType::SendToExtension);
  // This is command 0 and the other is command 1. Only field 0 is placed on it, so the first scene
  // picker is grey beside an equal one that is not.
  w.maps().set(without, "obsid", "");
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    const std::string n = std::to_string(i);
    w.maps().set(definition, "ud" + n, fields[i].kind);
    w.maps().set(definition, "ud_t" + n, fields[i].key);
    w.maps().set(definition, "ud_n" + n, fields[i].label);
    w.maps().set(with, fields[i].key, fields[i].value);
    w.maps().set(without, fields[i].key, fields[i].value);
    // Six columns 145 apart and rows 80 apart: field 6, the colour swatch, starts the second row
    // at 20, 100. The golden test aims its pointer by this, at 80, 130.
    const double x = 20 + 145.0 * static_cast<double>(i % 6), y = 20 + 80.0 * static_cast<double>(i / 6);
    w.host->fields.push_back({i == 0 ? 0 : 1, static_cast<int>(i), {x, y, 140, 60}, definition});
  }
  // Check Settings, left of and below the place it takes no width at.
  const std::string n = std::to_string(std::size(fields));
  w.maps().set(definition, "ud" + n, 28);
  w.maps().set(definition, "ud_t" + n, "b11");
  // Placed at 200, 160, the button is drawn 170 left and 50 lower, from 30, 210, clear of the
  // second row of fields, which ends at 160.
  w.host->fields.push_back({1, static_cast<int>(std::size(fields)), {200, 160, 0, 60}, definition});
}

TEST(PickerFieldsGolden, EveryKindOfTheFamilyInARowAndTheGreyObsIcon) {
  for (const bool hovered : {false, true}) {
    SCOPED_TRACE(hovered ? "hovered" : "not hovered");
    FieldWorld w;
    show_gallery(w);
    // Over the colour swatch, which lights, and away from everything.
    if (hovered)
      w.move(20 + 60, 100 + 30);
    else
      w.move(880, 480);
    // The pointer is moved first, so that the frame compared has been drawn with it in place.
    w.step(2);
    EXPECT_TRUE(ui_test::matches_golden(w.screen(), hovered ? "picker_fields_hovered" : "picker_fields",
                                        ui_test::Tolerance::GlyphEdges));
  }
}

}  // namespace
}  // namespace field_test
