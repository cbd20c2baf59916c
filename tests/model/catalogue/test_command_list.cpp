/*
 * Checks the command catalogue that scr_command_list builds: a list of 252 maps, one per command
 * type id, holding name, colour, height, parameter count and, for each parameter, keys made of a
 * stem and the parameter number. Each test gets a newly built catalogue from the fixture and reads
 * it through the fixture's helpers. Some tests sweep all ids for a rule that must hold everywhere,
 * while others pin chosen entries to literal values. The expected counts and ids are written out
 * by hand here, so adding or changing a command means updating the tables along with it.
 */
#include "model/catalogue/command_list.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "model/catalogue/command_table.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

using rt::Value;

// Builds the catalogue once per test with a default CoreState, so no language is chosen and the
// labels come out in English. Reads go through the runtime's list and map stores, because the
// entries are handles rather than C++ objects.
class CommandCatalogue : public ::testing::Test {
 protected:
  CommandCatalogue() { list_ = model::scr_command_list(runtime_, core_); }
  ~CommandCatalogue() override {
    // One test destroys the list itself to count what is freed. The check on exists keeps this
    // destructor from destroying the same handle a second time.
    if (runtime_.lists().exists(list_)) runtime_.lists().destroy(list_);
  }

  // The command type id is the index in the list, so an entry out of place would show up as the
  // wrong command in nearly every test.
  rt::Handle entry(int id) const { return runtime_.lists().get(list_, id).handle(); }
  // A missing key comes back as undefined, not as a failure. The tests of absent defaults depend
  // on that.
  Value get(int id, const std::string& key) const { return runtime_.maps().find(entry(id), key); }
  // Joins stem and parameter number into the key: stem "ud_t" with i = 3 reads "ud_t3". The bare
  // stem "ud" gives the parameter's kind.
  Value get(int id, const char* stem, int i) const { return get(id, stem + std::to_string(i)); }
  bool has(int id, const std::string& key) const { return runtime_.maps().has(entry(id), key); }
  // The count is stored as a real like other numbers in the map, so it is cast before it serves as
  // a loop bound.
  int amount(int id) const { return static_cast<int>(get(id, "amount").real()); }
  std::string name(int id) const { return get(id, "name").string(); }
  double color(int id) const { return get(id, "color").real(); }
  // The label of option `value` of parameter i, undefined when absent.
  Value option(int id, int i, double value) const {
    // The value is passed as a double because the choice maps are keyed by numbers. The parameter
    // must have a choice map, as its handle is taken without a check.
    return runtime_.maps().find(get(id, "ud_o", i).handle(), value);
  }
  std::size_t option_count(int id, int i) const { return runtime_.maps().size(get(id, "ud_o", i).handle()); }

  // Mutable so that the const helpers above can reach the runtime's stores.
  mutable rt::Runtime runtime_;
  core::CoreState core_;
  rt::Handle list_ = rt::kNoHandle;
};

// ---- The list and its closing pass ----------------------------------------

TEST_F(CommandCatalogue, HoldsOneNestedEntryPerCommandTypeId) {
  // Fatal on purpose: the loops here and in the other tests index ids up to 251, which a shorter
  // list would not have.
  ASSERT_EQ(runtime_.lists().size(list_), 252u);
  for (int id = 0; id < 252; ++id) {
    EXPECT_TRUE(runtime_.lists().is_map(list_, id)) << id;
    EXPECT_TRUE(get(id, "name").is_string()) << id;
    EXPECT_TRUE(get(id, "color").is_real()) << id;
    EXPECT_TRUE(get(id, "height").is_real()) << id;
    EXPECT_TRUE(get(id, "allow_obs_id").is_bool()) << id;
  }
}

// Pins the size of every entry. The other sweeps take their loop bound from "amount", so a wrong
// count would make them skip parameters or read keys that are not there.
TEST_F(CommandCatalogue, AmountsAreTheParameterCountsOfEveryEntry) {
  // The parameter counts of ids 0 to 251, in rows of ten.
  const int expected[252] = {
      0, 1, 3, 5, 2, 2, 2, 83, 3, 2,  2, 81, 81, 0, 0, 3, 1, 1, 2, 6,  // 0-19
      3, 1, 4, 8, 3, 2, 22, 0, 6, 3,  3, 3, 4, 3, 3, 2, 2, 4, 8, 6,    // 20-39
      6, 6, 8, 1, 2, 1, 2, 5, 2, 3,   1, 2, 1, 1, 1, 1, 2, 0, 0, 0,    // 40-59
      0, 0, 0, 0, 0, 3, 2, 9, 3, 1,   1, 1, 2, 1, 4, 3, 3, 4, 1, 2,    // 60-79
      2, 2, 2, 2, 3, 2, 2, 5, 5, 2,   2, 5, 4, 4, 4, 2, 3, 2, 3, 3,    // 80-99
      2, 3, 1, 2, 3, 3, 1, 1, 3, 1,   2, 2, 2, 2, 2, 2, 2, 4, 2, 3,    // 100-119
      3, 4, 4, 2, 4, 4, 4, 4, 2, 3,   3, 4, 3, 4, 1, 1, 1, 1, 9, 2,    // 120-139
      2, 2, 1, 4, 6, 12, 1, 2, 2, 1,  1, 1, 2, 2, 2, 2, 4, 3, 2, 3,    // 140-159
      4, 3, 3, 2, 3, 3, 3, 2, 2, 5,   1, 3, 4, 2, 2, 2, 3, 2, 2, 2,    // 160-179
      10, 3, 5, 4, 3, 4, 6, 4, 2, 3,  1, 2, 3, 2, 2, 2, 3, 2, 2, 7,    // 180-199
      2, 2, 2, 3, 3, 4, 4, 5, 4, 2,   2, 1, 4, 2, 3, 4, 3, 3, 3, 2,    // 200-219
      2, 2, 4, 5, 2, 3, 3, 1, 3, 8,   2, 9, 3, 3, 1, 2, 3, 2, 1, 5,    // 220-239
      4, 2, 4, 4, 3, 3, 5, 2, 7, 5,   2, 2,                            // 240-251
  };
  for (int id = 0; id < 252; ++id) {
    // A mismatch ends the test, because the inner loop runs to the expected count and would
    // otherwise report a string of follow-on failures for the same entry.
    ASSERT_EQ(amount(id), expected[id]) << id;
    // Every parameter has its three keys, and none follows the last.
    for (int i = 0; i < expected[id]; ++i) {
      EXPECT_TRUE(get(id, "ud_n", i).is_string()) << id << "/" << i;
      EXPECT_TRUE(get(id, "ud", i).is_real()) << id << "/" << i;
      EXPECT_TRUE(get(id, "ud_t", i).is_string()) << id << "/" << i;
      EXPECT_TRUE(get(id, "ud_m", i).is_real()) << id << "/" << i;
    }
    // Looks one past the end. Command 2 has 3 parameters, so ud0 to ud2 must exist and ud3 must
    // not.
    EXPECT_FALSE(has(id, "ud" + std::to_string(expected[id]))) << id;
  }
}

TEST_F(CommandCatalogue, EntriesWithoutParametersHoldNoParameterKey) {
  // These twelve ids are exactly the zeros in the table of parameter counts, so a command that
  // gains its first parameter has to leave this list too.
  for (int id : {0, 13, 14, 27, 57, 58, 59, 60, 61, 62, 63, 64}) {
    // Walks every key of the entry, since a stray parameter key could have any stem or number.
    // Calling rfind with position 0 can match only at the start, so a result of 0 means the key
    // begins with "ud".
    for (Value key = runtime_.maps().first(entry(id)); !key.is_undefined(); key = runtime_.maps().next(entry(id), key))
      EXPECT_NE(key.string().rfind("ud", 0), 0u) << id << " " << key.string();
  }
}

TEST_F(CommandCatalogue, ClosingPassGivesUnsetWidthsOneAndKeepsAnExplicitZero) {
  // These three are the settings fetch buttons, whose width is 0 by intent. A closing pass that
  // tested for a false value instead of an absent key would turn them into 1.
  EXPECT_EQ(get(34, "ud_m1"), Value(0.0));
  EXPECT_EQ(get(37, "ud_m2"), Value(0.0));
  EXPECT_EQ(get(42, "ud_m2"), Value(0.0));
  // Parameter 50 belongs to condition row 11 of the If Statement: the row starts at 3 + 4 * 11 =
  // 47, and 50 is its last field.
  EXPECT_EQ(get(7, "ud_m50"), Value(1.0));  // generated row, no width of its own
  EXPECT_EQ(get(43, "ud_m0"), Value(1.0));
  EXPECT_EQ(get(2, "ud_m0"), Value(1.6));
  EXPECT_EQ(get(21, "ud_m0"), Value(0.2));
}

TEST_F(CommandCatalogue, EveryValueSlotIsATextOrNumberSlot) {
  for (int id = 0; id < 252; ++id)
    for (int i = 0; i < amount(id); ++i) {
      const std::string slot = get(id, "ud_t", i).string();
      // At least two characters means a letter and something after it. The search below then
      // starts at position 1, so "b12" passes, while "b" fails here and "b1x" fails there.
      ASSERT_GE(slot.size(), 2u) << id << "/" << i;
      EXPECT_TRUE(slot[0] == 'b' || slot[0] == 'v') << id << "/" << i << " " << slot;
      EXPECT_EQ(slot.find_first_not_of("0123456789", 1), std::string::npos) << id << "/" << i << " " << slot;
    }
}

// ---- Kinds and choice maps -------------------------------------------------

TEST_F(CommandCatalogue, UsesEveryParameterKindButThoseOfExtensionsAndTheMissingOnes) {
  // Collects the kinds in use and compares whole sets, so the test fails both when a kind drops
  // out of use and when a new or excluded one appears.
  std::set<int> used;
  for (int id = 0; id < 252; ++id)
    for (int i = 0; i < amount(id); ++i) used.insert(static_cast<int>(get(id, "ud", i).real()));
  std::set<int> expected;
  // Of the 31 numbers from 0 to 30, three are left out, which leaves 28 kinds that at least one
  // parameter must use.
  for (int kind = 0; kind <= 30; ++kind)
    if (kind != 3 && kind != 12 && kind != 25) expected.insert(kind);
  EXPECT_EQ(used, expected);
}

TEST_F(CommandCatalogue, OnlyUnknownCommandHasANote) {
  for (int id = 0; id < 252; ++id)
    for (int i = 0; i < amount(id); ++i)
      if (get(id, "ud", i).real() == 30) {
        // Says only that no other parameter may have kind 30. That one exists at all follows from
        // the test of used kinds, which expects 30 in its set.
        EXPECT_TRUE(id == 238 && i == 0) << id << "/" << i;
      }
  EXPECT_EQ(get(238, "ud_n0"), Value("A command from a higher version perhaps?"));
}

TEST_F(CommandCatalogue, ChoiceMapsBelongToOptionKindsAndAreNested) {
  int maps_seen = 0;
  for (int id = 0; id < 252; ++id)
    for (int i = 0; i < amount(id); ++i) {
      const int kind = static_cast<int>(get(id, "ud", i).real());
      const bool has_options = has(id, "ud_o" + std::to_string(i));
      // Compares two truth values, so it fails both for an option kind without a choice map and
      // for a choice map on a parameter of another kind.
      EXPECT_EQ(has_options, kind == 18 || kind == 19 || kind == 20) << id << "/" << i;
      if (!has_options) continue;
      ++maps_seen;
      EXPECT_TRUE(runtime_.maps().is_map(entry(id), "ud_o" + std::to_string(i))) << id << "/" << i;
      // Values run 0, 1, 2, ... without a gap, each with a text label.
      const std::size_t count = option_count(id, i);
      // The loop bound is the size of the map. If each value from 0 to count - 1 has a label, no
      // key is left over that could lie outside that range.
      for (std::size_t v = 0; v < count; ++v)
        EXPECT_TRUE(option(id, i, static_cast<double>(v)).is_string()) << id << "/" << i << " " << v;
    }
  // Counts holders, not maps: parameter 1 of commands 119 to 122 is one map seen four times, so 26
  // distinct maps give 25 + 4 = 29.
  EXPECT_EQ(maps_seen, 29);  // 26 maps of their own, one of them shared by three more
}

TEST_F(CommandCatalogue, ChoiceMapsHoldTheirValuesWithoutAGap) {
  struct Case {
    int id, parameter;
    std::size_t count;
    std::vector<std::pair<int, const char*>> samples;
  };
  // One row for each of the 26 distinct maps; commands 120 to 122 are left out because they share
  // the map of 119. Where a label is "-Empty-" it fills an unused number: in 75/2 the values 3 and
  // 7 are fillers, which lets "Bottom Center" stay at 8 with no gap in the keys.
  const Case cases[] = {
      {46, 1, 3, {{0, "none"}, {1, "monitorOnly"}, {2, "monitorAndOutput"}}},
      {47, 1, 14, {{0, "ffmpeg_source"}, {8, "wasapi_output_capture"}, {10, "monitor_capture"}, {13, "dshow_input"}}},
      {75, 2, 11, {{0, "Center"}, {3, "-Empty-"}, {7, "-Empty-"}, {8, "Bottom Center"}, {10, "Bottom Right"}}},
      {105, 2, 4, {{0, "User ID"}, {3, "Display Name"}}},
      {108, 2, 3, {{0, "Fixed Size"}, {2, "Wrap"}}},
      {119, 1, 14, {{0, "-Empty-"}, {8, "Float 32bits"}, {10, "Boolean"}, {12, "Unsigned 64"}, {13, "Text"}}},
      {143, 3, 17, {{0, "Volume"}, {8, "Default Y Size"}, {10, "Current Y Size"}, {13, "Crop Top"}, {16, "Volume dB"}}},
      {155, 0, 6, {{0, "-Empty-"}, {1, "Left Button"}, {5, "Forward Button"}}},
      {159, 2, 3, {{0, "MD5"}, {1, "Sha1"}, {2, "Sha256"}}},
      {181, 1, 2, {{0, "TERMINATED"}, {1, "ARCHIVED"}}},
      {183, 1, 3, {{0, "RESOLVED"}, {2, "LOCKED"}}},
      {184, 1, 12, {{0, "Poll ID"}, {8, "Prediction Outcome 7 ID"}, {10, "Prediction Outcome 9 ID"}, {11, "Prediction Outcome 10 ID"}}},
      {185, 2, 2, {{0, "Poll"}, {1, "Prediction"}}},
      {186, 4, 3, {{0, "Disable"}, {2, "No Change"}}},
      {186, 5, 3, {{0, "Unpaused"}, {1, "Paused"}}},
      {187, 3, 2, {{0, "FULFILLED"}, {1, "CANCELED"}}},
      {216, 2, 2, {{0, "Row Amount"}, {1, "Column Amount"}}},
      {223, 2, 2, {{0, "temporary"}, {1, "permanent"}}},
      {226, 2, 9, {{0, "Live Viewers"}, {8, "Channel Picture"}}},
      {233, 2, 7, {{0, "Normal"}, {6, "Darken"}}},
      {244, 0, 2, {{0, "Keys"}, {1, "Values"}}},
      {246, 1, 2, {{0, "Column"}, {1, "Row"}}},
      {246, 3, 4, {{0, "Sum"}, {3, "Min"}}},
      {248, 3, 2, {{0, "+="}, {1, "-="}}},
      {248, 5, 6, {{0, "Seconds"}, {5, "Years"}}},
      {249, 4, 6, {{0, "Seconds"}, {2, "Hours"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.parameter));
    // Must hold before the options are read, since the helpers take the handle of this value.
    ASSERT_TRUE(runtime_.maps().is_map(entry(c.id), "ud_o" + std::to_string(c.parameter)));
    EXPECT_EQ(option_count(c.id, c.parameter), c.count);
    for (auto [value, label] : c.samples) EXPECT_EQ(option(c.id, c.parameter, value), Value(label)) << value;
    // The first value past the end has no label. For 46/1 with 3 options, 0 to 2 exist and 3 does
    // not.
    EXPECT_TRUE(option(c.id, c.parameter, static_cast<double>(c.count)).is_undefined());
    // Option values are number keys, not texts.
    EXPECT_TRUE(runtime_.maps().find(get(c.id, "ud_o", c.parameter).handle(), "0").is_undefined());
  }
}

TEST_F(CommandCatalogue, BufferReadPokeAndPeekShareTheVeryMapOfBufferWrite) {
  // Holds the handle of the map, so the comparisons below ask for the same map and not merely one
  // with equal contents. Changing a label through one of the four commands therefore changes it
  // for all.
  const Value shared = get(119, "ud_o1");
  for (int id : {120, 121, 122}) {
    EXPECT_EQ(get(id, "ud_o1"), shared) << id;
    // Each of the four entries marks the map as nested, so each of them would take it along when
    // destroyed. That makes the freeing of the list worth its own test.
    EXPECT_TRUE(runtime_.maps().is_map(entry(id), "ud_o1")) << id;
    EXPECT_EQ(get(id, "ud_d1"), Value(1.0)) << id;
  }
}

TEST_F(CommandCatalogue, DestroyingTheListFreesEveryEntryAndChoiceMapOnce) {
  const std::size_t maps_before = runtime_.maps().count();
  // Makes sure there is more than the entries themselves to free, and that the subtraction below
  // starts from a real total.
  ASSERT_GT(maps_before, 252u);
  runtime_.lists().destroy(list_);
  // The 252 entries and 26 choice maps make 278 maps. Counting the shared map once per holder
  // would give 281 instead.
  EXPECT_EQ(runtime_.maps().count(), maps_before - 252 - 26);  // 26 choice maps, one of them held thrice more
}

// ---- OBS connection and request names ---------------------------------------

TEST_F(CommandCatalogue, ExactlyTheOBSCommandsAllowAConnection) {
  std::set<int> expected = {1, 21, 22, 23, 143, 144, 145, 232, 233, 239};
  // Adds 37 ids here and 9 in the next loop to the 10 above, which makes the 56 checked below.
  // Command 66 lies between the two ranges and takes no connection.
  for (int id = 29; id <= 65; ++id) expected.insert(id);
  for (int id = 67; id <= 75; ++id) expected.insert(id);
  ASSERT_EQ(expected.size(), 56u);
  // Runs over all ids, so it also fails when a command outside the set allows a connection. The
  // key must hold a truth value for each of them.
  for (int id = 0; id < 252; ++id) EXPECT_EQ(get(id, "allow_obs_id"), Value(expected.count(id) == 1)) << id;
}

TEST_F(CommandCatalogue, OBSRequestNamesByProtocolVersion) {
  struct Case {
    int id;
    const char* v4;  // null: no OBSws4 key
    const char* v5;
  };
  // A null name states that the key is absent, which the checks below test as strictly as the
  // names themselves. Commands 23 and 49 exist only for the v4 protocol, 232 and 233 only for v5.
  const Case cases[] = {
      {21, "DisableStudioMode", "SetStudioModeEnabled"},
      {22, "SetSceneItemProperties", "SetSceneItemTransform"},
      {23, "SetSceneItemProperties", nullptr},
      {29, "SetSourceFilterVisibility", "SetSourceFilterEnabled"},
      {30, "visibility", "SetSceneItemEnabled"},
      {32, "scale", "scale"},
      {33, "rotation", "rotation"},
      {35, "SetTextGDIPlusProperties", "SetText"},
      {36, "SetTextFreetype2Properties", "SetText"},
      {40, "alphafilter", "alphafilter"},
      {42, "alphafilter", nullptr},
      {43, "SetCurrentScene", "SetCurrentProgramScene"},
      {48, "DeleteSceneItem", "RemoveSceneItem"},
      {49, "AddSceneItem", nullptr},
      {51, "PlayPauseMedia", "MediaPlayPause"},
      {55, "PreviousMedia", "MediaPrevious"},
      {56, "SetMediaTime", "SetMediaInputCursor"},
      {57, "StartStopStreaming", "ToggleStream"},
      {64, "PauseRecording", "PauseRecord"},
      {65, "", nullptr},
      {68, "SetSceneTransitionOverride", "SetSceneSceneTransitionOverride"},
      {69, "RemoveSceneTransitionOverride", "SetSceneSceneTransitionOverride"},
      {71, "SetTransitionDuration", "SetCurrentSceneTransitionDuration"},
      {73, "TriggerHotkeyByName", "TriggerHotkeyByName"},
      {74, "TriggerHotkeyBySequence", "TriggerHotkeyByKeySequence"},
      {75, "centerpoint", "centerpoint"},
      {144, "cropping", "cropping"},
      {145, "cropping", nullptr},
      {232, nullptr, "DuplicateSceneItem"},
      {233, nullptr, "SetSceneItemBlendMode"},
  };
  for (const Case& c : cases) {
    // Presence is compared in both directions, so a key that turns up where the table has null
    // fails as well. The names are compared only where one is expected.
    EXPECT_EQ(has(c.id, "OBSws4"), c.v4 != nullptr) << c.id;
    EXPECT_EQ(has(c.id, "OBSws5"), c.v5 != nullptr) << c.id;
    if (c.v4) {
      EXPECT_EQ(get(c.id, "OBSws4"), Value(c.v4)) << c.id;
    }
    if (c.v5) {
      EXPECT_EQ(get(c.id, "OBSws5"), Value(c.v5)) << c.id;
    }
  }
}

TEST_F(CommandCatalogue, OnlyOBSCommandsNameRequestsAndSomeOBSCommandsNone) {
  // The rule runs one way: a command that names a request must allow a connection. The reverse
  // does not hold, as the four ids below allow one and name nothing.
  for (int id = 0; id < 252; ++id) {
    if (has(id, "OBSws4") || has(id, "OBSws5")) {
      EXPECT_TRUE(get(id, "allow_obs_id").truthy()) << id;
    }
  }
  for (int id : {1, 67, 143, 239}) {
    EXPECT_FALSE(has(id, "OBSws4")) << id;
    EXPECT_FALSE(has(id, "OBSws5")) << id;
  }
  for (int id : {27, 28, 66}) EXPECT_FALSE(has(id, "OBSws4") || has(id, "OBSws5")) << id;
}

// ---- Names, colours and heights by family -----------------------------------

TEST_F(CommandCatalogue, NamesThatTheCodeAndTheEditorSingleOut) {
  const std::pair<int, const char*> cases[] = {
      {0, "Send to Extension"},          {7, "If Statement"},
      {10, "Repeat inserted(code only)"}, {13, "re-enable start code only"},
      {14, "re-enable end code only"},   {25, "Switch inserted(code only)"},
      {26, "Case Statement"},            {49, "Duplicate Source (OBSws 4.9.1)"},
      {184, "Get Latest Poll/Prediction ID"}, {232, "Duplicate Source (OBSws 5.0.0)"},
      {238, "Unknown Command"},          {241, "Twitch: Send Announcent"},
      {251, "File: INI to Object"},
  };
  for (auto [id, expected] : cases) EXPECT_EQ(name(id), expected) << id;
  // Two commands carry the same name, so a name does not identify a command; the id does. Their
  // parameter counts, 9 and 2, tell them apart here.
  EXPECT_EQ(name(138), "Get Date/Time");
  EXPECT_EQ(name(247), "Get Date/Time");
  EXPECT_EQ(amount(138), 9);
  EXPECT_EQ(amount(247), 2);
}

TEST_F(CommandCatalogue, ColoursByFamily) {
  // Comment boxes: red, green, blue.
  EXPECT_EQ(color(4), 0x2030B0);
  // Colours are written with blue in the high byte and red in the low one. 0x309020 is blue 0x30,
  // green 0x90, red 0x20, hence a green box, and 0x2030B0 above is the red one.
  EXPECT_EQ(color(5), 0x309020);
  EXPECT_EQ(color(6), 0x906040);
  EXPECT_EQ(color(27), 0xD0D0D0);
  for (int id : {1, 65, 169, 171, 173, 174, 175, 176, 177, 178, 184, 185, 188, 223, 225, 226, 229})
    EXPECT_EQ(color(id), 0x442A44) << id;
  // Waits.
  for (int id : {153, 156, 157, 190, 213, 214}) EXPECT_EQ(color(id), 0xA0A0A0) << id;
  for (int id = 74; id <= 122; ++id) EXPECT_EQ(color(id), 0x333333) << id;
  // The three ids skipped below are waits inside this range and have been checked with their own
  // colour above. The other waits lie beyond 168.
  for (int id = 123; id <= 168; ++id)
    if (id != 153 && id != 156 && id != 157) {
      EXPECT_EQ(color(id), 0x333333) << id;
    }
  const std::pair<int, double> statements[] = {{7, 0x2070A0}, {8, 0x708040}, {9, 0x906090}, {10, 0xC05070},
                                               {11, 0x305070}, {12, 0x203850}, {24, 0x8080A0}, {25, 0x8080B0},
                                               {26, 0x585888}};
  for (auto [id, expected] : statements) EXPECT_EQ(color(id), expected) << id;
}

TEST_F(CommandCatalogue, HeightsByFamily) {
  auto height = [&](int id) { return get(id, "height").real(); };
  EXPECT_EQ(height(0), 60);
  EXPECT_EQ(height(1), 135);
  for (int id : {4, 5, 6}) EXPECT_EQ(height(id), 75) << id;
  EXPECT_EQ(height(20), 72);
  EXPECT_EQ(height(65), 115);
  EXPECT_EQ(height(72), 115);
  // Of the simple commands 74 to 122, those with a text area are taller.
  for (int id = 74; id <= 122; ++id) {
    bool text_area = false;
    // Kind 0 is the text area. One such parameter anywhere in the command is enough to raise its
    // height from 52 to 75.
    for (int i = 0; i < amount(id); ++i) text_area = text_area || get(id, "ud", i).real() == 0;
    EXPECT_EQ(height(id), text_area ? 75 : 52) << id;
  }
  // This parameter has kind 14, not 0, so it does not count as a text area in the rule above.
  EXPECT_EQ(get(118, "ud1"), Value(14.0));
  // Compares two truth values: command 243 must have height 48 and no other command may.
  for (int id = 0; id < 252; ++id) EXPECT_EQ(height(id) == 48, id == 243) << id;
}

// ---- Parameters with slots, defaults and kinds of their own --------------------

TEST_F(CommandCatalogue, ConditionRowsOfIfStatement) {
  EXPECT_EQ(get(7, "ud_t0"), Value("v0"));
  EXPECT_EQ(get(7, "ud_t1"), Value("v1"));
  EXPECT_EQ(get(7, "ud_t2"), Value("v2"));
  EXPECT_EQ(get(7, "ud_d2"), Value(1.0));
  // After three leading parameters come 20 rows of four, which gives the 83 of the count table.
  // Row c starts at parameter 3 + 4c with its type in slot v(3 + c), followed by left side,
  // operator and right side in b(3c), b(3c + 1) and b(3c + 2).
  for (int c = 0; c < 20; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(get(7, "ud_t", 3 + 4 * c), Value("v" + std::to_string(3 + c)));
    EXPECT_EQ(get(7, "ud_n", 3 + 4 * c), Value("statement type"));
    EXPECT_EQ(get(7, "ud", 3 + 4 * c), Value(1.0));
    EXPECT_EQ(get(7, "ud_t", 4 + 4 * c), Value("b" + std::to_string(3 * c)));
    EXPECT_EQ(get(7, "ud", 4 + 4 * c), Value(13.0));
    EXPECT_EQ(get(7, "ud_t", 5 + 4 * c), Value("b" + std::to_string(3 * c + 1)));
    EXPECT_EQ(get(7, "ud", 5 + 4 * c), Value(8.0));
    EXPECT_EQ(get(7, "ud_d", 5 + 4 * c), Value("=="));
    EXPECT_EQ(get(7, "ud_t", 6 + 4 * c), Value("b" + std::to_string(3 * c + 2)));
    EXPECT_EQ(get(7, "ud", 6 + 4 * c), Value(13.0));
    for (int k = 4; k <= 6; ++k) EXPECT_EQ(get(7, "ud_n", k + 4 * c), Value(""));
  }
  // The last row written out as a check on the formulas: c = 19 gives parameters 79 to 82, with
  // slot v22 for the type and b57 to b59 for the rest.
  EXPECT_EQ(get(7, "ud_t79"), Value("v22"));
  EXPECT_EQ(get(7, "ud_t81"), Value("b58"));
  EXPECT_EQ(get(7, "ud_d81"), Value("=="));
  EXPECT_EQ(get(7, "ud_t82"), Value("b59"));
}

TEST_F(CommandCatalogue, BreakAndExitDifferOnlyInNameAndColour) {
  // These two commands have one leading parameter where the If Statement has three, so each
  // condition row sits two numbers lower: the first type is at 1 and the last field at 80, in slot
  // b59. The count is 1 + 4 * 20 = 81.
  EXPECT_EQ(get(11, "ud_t0"), Value("v2"));
  EXPECT_EQ(get(11, "ud_t1"), Value("v3"));
  EXPECT_EQ(get(11, "ud_n0"), Value("how many checks"));
  EXPECT_EQ(get(11, "ud_d0"), Value(1.0));
  EXPECT_EQ(get(11, "ud_t80"), Value("b59"));
  EXPECT_EQ(get(11, "ud_d79"), Value("=="));
  const rt::Handle brk = entry(11), ext = entry(12);
  // Equal sizes are what make a walk over one map enough. Without this, a key that only the second
  // entry has would go unnoticed.
  ASSERT_EQ(runtime_.maps().size(brk), runtime_.maps().size(ext));
  for (Value key = runtime_.maps().first(brk); !key.is_undefined(); key = runtime_.maps().next(brk, key)) {
    if (key == Value("name") || key == Value("color")) continue;
    EXPECT_EQ(runtime_.maps().find(brk, key), runtime_.maps().find(ext, key)) << key.string();
  }
}

TEST_F(CommandCatalogue, CaseAndSwitchStatementSlots) {
  EXPECT_EQ(get(26, "ud_t0"), Value("v0"));
  EXPECT_EQ(get(26, "ud_t1"), Value("v2"));
  EXPECT_EQ(get(26, "ud_d1"), Value(1.0));
  // Twenty cases follow two leading parameters, so case c is parameter 2 + c in slot b(c) and the
  // last is parameter 21 in b19, matching the count of 22.
  for (int c = 0; c < 20; ++c) {
    EXPECT_EQ(get(26, "ud_t", 2 + c), Value("b" + std::to_string(c)));
    EXPECT_EQ(get(26, "ud", 2 + c), Value(1.0));
    EXPECT_EQ(get(26, "ud_n", 2 + c), Value(""));
  }
  EXPECT_EQ(get(24, "ud_t1"), Value("b0"));
  EXPECT_EQ(get(24, "ud1"), Value(13.0));
  EXPECT_EQ(get(24, "ud_t2"), Value("v3"));
  EXPECT_EQ(get(24, "ud2"), Value(0.0));
  EXPECT_EQ(get(24, "ud_n2"), Value("step"));
  for (int id : {10, 25}) {
    EXPECT_EQ(get(id, "ud_t0"), Value("v0"));
    EXPECT_EQ(get(id, "ud0"), Value(1.0));
    EXPECT_EQ(get(id, "ud_t1"), Value("v1"));
    EXPECT_EQ(get(id, "ud1"), Value(13.0));
    EXPECT_EQ(get(id, "ud_n1"), Value("map"));
  }
}

TEST_F(CommandCatalogue, SlotsOutOfParameterOrder) {
  // In these commands the slot number does not follow from the parameter number: 160 keeps
  // parameter 0 in b3 and parameter 1 in b0. Code that reads a value must go through ud_t, and
  // reordering parameters must not renumber the slots.
  const std::tuple<int, int, const char*> cases[] = {
      {3, 4, "b0"},   {155, 0, "v0"}, {155, 1, "b0"}, {157, 2, "b0"}, {160, 0, "b3"}, {160, 1, "b0"},
      {166, 1, "b2"}, {166, 2, "b1"}, {167, 0, "b1"}, {167, 1, "b0"}, {176, 1, "b2"}, {176, 2, "b1"},
      {244, 0, "v0"}, {244, 1, "b0"}, {244, 2, "b1"}, {248, 3, "v1"}, {248, 5, "v2"}, {249, 4, "v1"},
  };
  for (auto [id, i, slot] : cases) EXPECT_EQ(get(id, "ud_t", i), Value(slot)) << id << "/" << i;
  // Settings fetch buttons share the slot of the parameter after them.
  const std::tuple<int, int, double> fetches[] = {{34, 1, 28}, {37, 2, 29}, {42, 2, 29}};
  // The button has no value of its own, so it has an empty label and no default. These are the
  // same three parameters whose width is kept at 0.
  for (auto [id, i, kind] : fetches) {
    EXPECT_EQ(get(id, "ud", i), Value(kind)) << id;
    EXPECT_EQ(get(id, "ud_t", i), get(id, "ud_t", i + 1)) << id;
    EXPECT_EQ(get(id, "ud_n", i), Value("")) << id;
    EXPECT_FALSE(has(id, "ud_d" + std::to_string(i))) << id;
  }
}

TEST_F(CommandCatalogue, DefaultsKeepTheirType) {
  // Text and number defaults that look alike are different values here: 91/3 is the text "0" while
  // 184/1 is the number 0. Likewise 205/2 is a truth value, where 103/1 is the number 1.
  const std::tuple<int, int, Value> cases[] = {
      {1, 0, Value("{\n\"request-type\":\"\",\n\"message-id\":\"666\"\n}")},
      {2, 1, Value(0.3)},      {3, 4, Value("200")},    {15, 1, Value("=")},        {28, 1, Value("-default-")},
      {28, 3, Value(-1.0)},    {28, 5, Value(211.0)},   {34, 2, Value("{}")},       {37, 3, Value("{}")},
      {46, 1, Value("none")},  {65, 0, Value("{\n\"request-type\":\"\"\n}")},  {72, 1, Value("{\n\n}")},
      {91, 3, Value("0")},     {96, 1, Value("top")},   {99, 1, Value("top")},      {103, 1, Value(1.0)},
      {119, 1, Value(1.0)},    {132, 1, Value("0")},    {133, 0, Value("all")},     {133, 1, Value(1.0)},
      {137, 0, Value("0")},    {146, 0, Value("all")},  {153, 1, Value("0")},       {155, 0, Value(1.0)},
      {156, 1, Value("==")},   {156, 3, Value("0")},    {157, 1, Value(1.0)},       {157, 2, Value("0")},
      {160, 2, Value("=")},    {161, 1, Value("=")},    {169, 1, Value("GET")},     {172, 3, Value("en")},
      {180, 7, Value("15")},   {180, 8, Value("0")},    {181, 1, Value("TERMINATED")}, {182, 4, Value("120")},
      {183, 1, Value("RESOLVED")}, {184, 1, Value(0.0)}, {185, 2, Value(0.0)},      {186, 4, Value(2.0)},
      {186, 5, Value(2.0)},    {187, 3, Value("FULFILLED")}, {191, 1, Value("100")}, {205, 2, Value(true)},
      {207, 3, Value("=")},    {216, 2, Value(0.0)},    {217, 1, Value(",")},       {223, 2, Value("temporary")},
      {229, 2, Value("1")},    {229, 3, Value(3355443.0)}, {231, 3, Value(3355443.0)}, {239, 0, Value("65535")},
      {239, 4, Value(1.0)},    {240, 3, Value("120")},  {242, 2, Value("=")},       {243, 2, Value("==")},
  };
  for (const auto& [id, i, expected] : cases) {
    const Value found = get(id, "ud_d", i);
    // Checks the kind on its own, so the result does not depend on how equality treats values of
    // different kinds.
    EXPECT_EQ(found.kind(), expected.kind()) << id << "/" << i;
    EXPECT_EQ(found, expected) << id << "/" << i;
  }
  // The length confirms that each of the three line breaks is a single character; with
  // two-character breaks the text would be 44 long.
  EXPECT_EQ(get(1, "ud_d0").string().size(), 41u);
}

TEST_F(CommandCatalogue, TogglesWithoutADefault) {
  // Of the toggles, only these have a default; no other does.
  const std::set<std::pair<int, int>> with_default = {{103, 1}, {133, 1}, {157, 1}, {205, 2}, {239, 4}};
  for (int id = 0; id < 252; ++id)
    for (int i = 0; i < amount(id); ++i)
      if (get(id, "ud", i).real() == 2) {
        EXPECT_EQ(has(id, "ud_d" + std::to_string(i)), with_default.count({id, i}) == 1) << id << "/" << i;
      }
}

TEST_F(CommandCatalogue, DefaultsOfEveryRowReachTheEntryWithTheirType) {
  // Goes from the source table to the built entries, so a default lost or converted on the way is
  // found for any row. Only the kind is compared; chosen values are checked in the test of typed
  // defaults.
  for (const model::ParameterDef& p : model::command_parameters()) {
    const Value found = get(p.command, "ud_d", p.number);
    switch (p.fallback.kind) {
      // A row without a default must leave the key unset, which reads as undefined, rather than
      // store an empty or zero value.
      case model::DefaultKind::None: EXPECT_TRUE(found.is_undefined()) << p.command << "/" << p.number; break;
      case model::DefaultKind::Text: EXPECT_TRUE(found.is_string()) << p.command << "/" << p.number; break;
      case model::DefaultKind::Number: EXPECT_TRUE(found.is_real()) << p.command << "/" << p.number; break;
      case model::DefaultKind::Boolean: EXPECT_TRUE(found.is_bool()) << p.command << "/" << p.number; break;
    }
  }
}

TEST_F(CommandCatalogue, ParameterKindsTheFamiliesSingleOut) {
  const std::tuple<int, int, double> cases[] = {
      {18, 0, 1},  {18, 1, 1},  {20, 2, 0},   {118, 1, 14}, {153, 1, 15}, {156, 0, 1},  {156, 1, 8},
      {156, 3, 13}, {157, 2, 15}, {160, 1, 14}, {160, 2, 9},  {161, 1, 9},  {216, 1, 15}, {223, 2, 19},
      {242, 2, 9}, {243, 2, 8},  {229, 3, 17}, {231, 3, 17}, {28, 5, 17},  {66, 1, 21},  {134, 0, 22},
      {28, 2, 23}, {186, 1, 24}, {222, 2, 26}, {221, 0, 27}, {2, 0, 10},   {2, 1, 11},   {3, 0, 7},
  };
  for (auto [id, i, kind] : cases) EXPECT_EQ(get(id, "ud", i), Value(kind)) << id << "/" << i;
  EXPECT_EQ(get(20, "ud_m2"), Value(2.0));
}

// ---- Labels ---------------------------------------------------------------

TEST_F(CommandCatalogue, LabelsInEnglish) {
  const std::tuple<int, int, const char*> cases[] = {
      {1, 0, "Custom Packet"},      {2, 0, "Sound File Path"},  {3, 1, "Ctrl"},
      {3, 4, "Hold Duration (ms)"}, {4, 1, "box size"},         {8, 2, "Amount (-1 for unlimited)"},
      {21, 0, "Enable"},            {22, 2, "X"},               {24, 1, "Value"},
      {25, 0, "Value"},             {74, 3, "Shift"},           {99, 2, "Value"},
      {124, 2, "key"},              {136, 0, "URL"},            {138, 4, "Week Day"},
      {144, 5, ""},                 {169, 0, "URL"},            {186, 2, "Name"},
      {186, 3, "Cost"},             {198, 0, "CSV Name"},       {199, 5, "New Column Name"},
      {199, 6, "Default Value"},    {205, 2, "Ascending"},      {223, 4, ""},
      {228, 0, "IP"},               {228, 1, "Port"},           {229, 2, "Cost"},
      {229, 3, "Color"},            {243, 2, "Compare"},        {244, 0, "Conversion Type"},
  };
  for (auto [id, i, label] : cases) EXPECT_EQ(get(id, "ud_n", i), Value(label)) << id << "/" << i;
  // Parameters 2 to 6 are numbered from 1 on screen: i = 2 reads "Choice 1" and i = 6 reads
  // "Choice 5".
  for (int i = 2; i <= 6; ++i) EXPECT_EQ(get(180, "ud_n", i), Value("Choice " + std::to_string(i - 1)));
  EXPECT_EQ(get(182, "ud_n2"), Value("Choice 1"));
  EXPECT_EQ(get(182, "ud_n3"), Value("Choice 2"));
}

TEST_F(CommandCatalogue, NoLabelIsAMissingText) {
  for (int id = 0; id < 252; ++id) {
    for (int i = 0; i < amount(id); ++i) {
      // Treats the text "missing text" as the sign of a failed lookup, so a mistyped text key in
      // any row shows up here with its id and parameter number.
      EXPECT_NE(get(id, "ud_n", i), Value("missing text")) << id << "/" << i;
      // Parameters without a choice map are skipped, since counting their options would need a
      // handle they do not have.
      if (!has(id, "ud_o" + std::to_string(i))) continue;
      for (std::size_t v = 0; v < option_count(id, i); ++v)
        EXPECT_NE(option(id, i, static_cast<double>(v)), Value("missing text")) << id << "/" << i;
    }
  }
}

// A language chosen at start-up: its texts for the labels it has, English
// for the rest; literal labels and literal option labels stay as they are.
TEST_F(CommandCatalogue, LabelsFollowTheLanguageChosenWhenBuilt) {
  // Builds a small language by hand, with two groups of texts and the struct that names its code.
  // It holds only a few keys, so both the translated path and the fall back to English are
  // exercised.
  Value language = Value::structure();
  Value code = Value::structure();
  code.struct_ref()->set("code", "default");  // a translator's table records no missing texts
  Value labels = Value::structure();
  labels.struct_ref()->set("sceneName", "Szene");
  labels.struct_ref()->set("choices", "Wahl");
  labels.struct_ref()->set("seconds", "Sekunden");
  labels.struct_ref()->set("years", "Jahre");
  Value window = Value::structure();
  window.struct_ref()->set("value", "Wert");
  language.struct_ref()->set("language", code);
  language.struct_ref()->set("CommandsLabels", labels);
  language.struct_ref()->set("CommandsWindow", window);
  // Must be set before the next call, because the labels are looked up while the catalogue is
  // built and stored in its entries as finished texts.
  core_.kv_lan = language;

  const rt::Handle translated = model::scr_command_list(runtime_, core_);
  // Reads from the second catalogue. The fixture's own helpers look only at the first one, which
  // was built before the language was set.
  auto label = [&](int id, const std::string& key) {
    return runtime_.maps().find(runtime_.lists().get(translated, id).handle(), key);
  };
  auto choice = [&](int id, const std::string& key, double value) {
    return runtime_.maps().find(label(id, key).handle(), value);
  };
  EXPECT_EQ(label(22, "ud_n0"), Value("Szene"));
  EXPECT_EQ(label(22, "ud_n1"), Value("Source Name"));  // English where the language has none
  EXPECT_EQ(label(22, "ud_n2"), Value("X"));
  // This text comes from the CommandsWindow group, the others from CommandsLabels, so a label's
  // group matters as much as its key.
  EXPECT_EQ(label(24, "ud_n1"), Value("Wert"));
  EXPECT_EQ(label(3, "ud_n1"), Value("Ctrl"));
  // The translation is used as it stands, without a number added: all five read "Wahl", where the
  // English labels run from "Choice 1" to "Choice 5".
  for (int i = 2; i <= 6; ++i) EXPECT_EQ(label(180, "ud_n" + std::to_string(i)), Value("Wahl")) << i;
  EXPECT_EQ(choice(248, "ud_o5", 0), Value("Sekunden"));
  EXPECT_EQ(choice(248, "ud_o5", 5), Value("Jahre"));
  // Fallback works per option, not per map: in this one map the values 0 and 5 are translated
  // while 1 stays English.
  EXPECT_EQ(choice(248, "ud_o5", 1), Value("Minutes"));
  EXPECT_EQ(choice(249, "ud_o4", 0), Value("Sekunden"));
  EXPECT_EQ(choice(226, "ud_o2", 8), Value("Channel Picture"));
  EXPECT_EQ(choice(47, "ud_o1", 8), Value("wasapi_output_capture"));
  // The catalogue built earlier keeps its English labels.
  EXPECT_EQ(get(22, "ud_n0"), Value("Scene Name"));
  // The fixture frees only the catalogue it built itself, so the second one is destroyed here.
  runtime_.lists().destroy(translated);
}

}  // namespace
