// The reward form's rules: the request body Save sends (limits, cooldown,
// colour text), what a listed reward loads (colour swap, cooldown split),
// the copy Dupe sends and the switch's body.
#include <gtest/gtest.h>

#include <string>

#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "ui/windows/channel_points/reward_form.h"

namespace {

using ui::channel_points::RewardForm;

// Gives each test a fresh runtime, in which the decoded rewards and request bodies live as maps,
// and helpers to build a form and to read one value back out of a body.
class RewardFormTest : public ::testing::Test {
 protected:
  // The value is fetched before the map is destroyed and outlives it. The tests here ask for plain
  // numbers only, which do not depend on the map.
  rt::Value field(const std::string& body, const char* key) {
    const rt::Handle map = rt::json::decode(runtime, body);
    const rt::Value value = runtime.maps().find(map, key);
    runtime.maps().destroy(map);
    return value;
  }
  // The title is filled in first, so a test names only the boxes it cares about; a title among
  // `boxes` would replace it.
  RewardForm form_with(std::initializer_list<std::pair<int, const char*>> boxes) {
    RewardForm form;
    form.text_box[ui::channel_points::kTitleBox] = "Hydrate";
    for (const auto& [box, text] : boxes) form.text_box[box] = text;
    return form;
  }

  rt::Runtime runtime;
};

// The body is compared as one string, so a changed key order, an added key or different spacing
// fails this test even if the JSON means the same.
TEST_F(RewardFormTest, TheBodyCarriesItsTwelveKeysInOrder) {
  // "0500" must go out as the number 500. The prompt holds a real line break here, while the raw
  // string below expects it escaped as a backslash and an n.
  RewardForm form = form_with({{ui::channel_points::kPromptBox, "Drink\nwater"}, {ui::channel_points::kCostBox, "0500"}});
  // Red sits in the low byte of a colour, so 255 becomes "#ff0000".
  form.color = 255;
  form.input_required = true;
  // Switches that are off still send a number: 60 for the cooldown and 1 for each limit.
  EXPECT_EQ(ui::channel_points::reward_request_body(runtime, form),
            R"({"title":"Hydrate","prompt":"Drink\nwater","cost":500,"background_color":"#ff0000",)"
            R"("is_user_input_required":true,"should_redemptions_skip_request_queue":false,)"
            R"("is_global_cooldown_enabled":false,"global_cooldown_seconds":60,)"
            R"("is_max_per_user_per_stream_enabled":false,"max_per_user_per_stream":1,)"
            R"("is_max_per_stream_enabled":false,"max_per_stream":1})");
}

TEST_F(RewardFormTest, NumbersAreHeldToTheRangeTwitchTakes) {
  using namespace ui::channel_points;
  struct Case {
    const char* name;
    RewardForm form;
    const char* key;
    double sent;
  };
  // Blank boxes count as zero: one day and 30 seconds give 86400 + 30 = 86430.
  RewardForm cooldown_on = form_with({{kDaysBox, "1"}, {kSecondsBox, "30"}});
  cooldown_on.cooldown = true;
  // Hours, minutes and seconds above their usual range are neither cut nor refused: 8553600 +
  // 356400 + 5940 + 99 = 8916039 seconds.
  RewardForm cooldown_max = form_with({{kDaysBox, "99"}, {kHoursBox, "99"}, {kMinutesBox, "99"}, {kSecondsBox, "99"}});
  cooldown_max.cooldown = true;
  // With the cooldown on and its boxes blank the sum is 0, but 1 is sent as the smallest value.
  RewardForm cooldown_empty = form_with({});
  cooldown_empty.cooldown = true;
  // Both limits have a number typed in but only one is switched on: the 5 is sent, while the 7
  // gives way to 1.
  RewardForm per_stream = form_with({{kPerUserBox, "7"}, {kPerStreamBox, "5"}});
  per_stream.limit_per_stream = true;
  // The cost sent has one nine fewer than the text typed, and a double still holds it exactly.
  RewardForm huge = form_with({{kCostBox, "99999999999999"}});
  const Case cases[] = {
      {"empty cost", form_with({}), "cost", 1},
      {"zero cost", form_with({{kCostBox, "0"}}), "cost", 1},
      {"huge cost", huge, "cost", 9999999999999},
      {"cooldown off", form_with({{kDaysBox, "3"}}), "global_cooldown_seconds", 60},
      {"cooldown empty", cooldown_empty, "global_cooldown_seconds", 1},
      {"a day and 30 s", cooldown_on, "global_cooldown_seconds", 86400 + 30},
      {"all 99", cooldown_max, "global_cooldown_seconds", 99 * 86400 + 99 * 3600 + 99 * 60 + 99},
      {"per user off", per_stream, "max_per_user_per_stream", 1},
      {"per stream on", per_stream, "max_per_stream", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(field(reward_request_body(runtime, c.form), c.key).real(), c.sent);
  }
}

TEST_F(RewardFormTest, ColoursGoOutAsRrggbbAndComeBackSwapped) {
  using namespace ui::channel_points;
  // The bytes run blue, green, red from the top, so 0xFF0000 is blue and goes out as "#0000ff".
  // The digits are lower case.
  const std::pair<double, const char*> out[] = {{0, "#000000"}, {255, "#ff0000"}, {65280, "#00ff00"},
                                                {0xFF0000, "#0000ff"}};
  for (const auto& [colour, text] : out) EXPECT_EQ(colour_text(colour), text);
  // "#1E90FF" has red 1E, green 90 and blue FF, which gives 0xFF901E. Short text is read as a
  // number and not as CSS shorthand: "#FFF" is 0x000FFF, so red 00, green 0F, blue FF, hence
  // 0xFF0F00. Text that is not hex, or is empty, gives 0.
  const std::pair<const char*, double> in[] = {
      {"#1E90FF", 0xFF901E}, {"#00ff7f", 0x7FFF00}, {"#FFF", 0xFF0F00}, {"#zz0000", 0}, {"", 0}};
  for (const auto& [text, colour] : in) EXPECT_EQ(colour_from_text(text), colour) << text;
}

TEST_F(RewardFormTest, ALoadedRewardFillsTheFormAndSplitsItsCooldown) {
  using namespace ui::channel_points;
  struct Case {
    const char* cooldown;
    std::array<const char*, 4> boxes;
  };
  // 90061 is 86400 + 3600 + 60 + 1, one of each unit, and 86399 is a second short of a day. An
  // enabled cooldown of 0 shows zeros, whereas a disabled one leaves the boxes empty whatever its
  // seconds say.
  const Case cases[] = {
      {R"({"is_enabled": true, "global_cooldown_seconds": 90061})", {"1", "1", "1", "1"}},
      {R"({"is_enabled": true, "global_cooldown_seconds": 3600})", {"0", "1", "0", "0"}},
      {R"({"is_enabled": true, "global_cooldown_seconds": 86399})", {"0", "23", "59", "59"}},
      {R"({"is_enabled": true, "global_cooldown_seconds": 0})", {"0", "0", "0", "0"}},
      {R"({"is_enabled": false, "global_cooldown_seconds": 600})", {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cooldown);
    const rt::Handle reward = rt::json::decode(
        runtime, std::string(R"({"id": "r1", "title": "Hydrate", "prompt": "Drink", "cost": 300,
                    "background_color": "#1E90FF", "is_user_input_required": true,
                    "should_redemptions_skip_request_queue": false,
                    "max_per_stream_setting": {"is_enabled": true, "max_per_stream": 4},
                    "max_per_user_per_stream_setting": {"is_enabled": false, "max_per_user_per_stream": 2},
                    "global_cooldown_setting": )") + c.cooldown + "}");
    RewardForm form;
    // The per-user limit is off in this reward, so loading has to clear the box: neither the old
    // text nor the reward's 2 may show.
    form.text_box[kPerUserBox] = "stale";
    load_reward(runtime, reward, form);
    // The reward is freed before the checks, so the form must hold its own copies of the texts.
    runtime.maps().destroy(reward);
    EXPECT_EQ(form.color, 0xFF901E);
    EXPECT_TRUE(form.input_required);
    EXPECT_TRUE(form.limit_per_stream);
    EXPECT_FALSE(form.limit_per_user);
    EXPECT_EQ(form.text_box[kTitleBox], "Hydrate");
    EXPECT_EQ(form.text_box[kPerUserBox], "");
    EXPECT_EQ(form.text_box[kPerStreamBox], "4");
    EXPECT_EQ(form.text_box[kCostBox], "300");
    // Counts on the days, hours, minutes and seconds boxes being numbered one after the other.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(form.text_box[kDaysBox + i], c.boxes[i]) << i;
  }
}

TEST_F(RewardFormTest, ACopyIsTheRewardSwitchedOffWithCopyInItsTitle) {
  const rt::Handle reward = rt::json::decode(runtime, R"({"id": "r1", "title": "Hydrate", "prompt": "Drink",
      "cost": 300, "background_color": "#1E90FF", "is_enabled": true, "is_user_input_required": true,
      "should_redemptions_skip_request_queue": false, "owned": false,
      "max_per_stream_setting": {"is_enabled": true, "max_per_stream": 4},
      "max_per_user_per_stream_setting": {"is_enabled": false, "max_per_user_per_stream": 2},
      "global_cooldown_setting": {"is_enabled": true, "global_cooldown_seconds": 90}})");
  // Unlike a form's body, the copy passes the reward's values on as they are: the colour keeps its
  // upper case and the per-user 2 is sent although that limit is off. The id and the "owned" mark
  // are left out.
  EXPECT_EQ(ui::channel_points::duplicate_body(runtime, reward),
            R"({"title":"HydrateCOPY","prompt":"Drink","cost":300,"background_color":"#1E90FF",)"
            R"("is_user_input_required":true,"should_redemptions_skip_request_queue":false,)"
            R"("is_global_cooldown_enabled":true,"global_cooldown_seconds":90,)"
            R"("is_max_per_user_per_stream_enabled":false,"max_per_user_per_stream":2,)"
            R"("is_max_per_stream_enabled":true,"max_per_stream":4,"is_enabled":false})");
  // The body asks for the opposite of the present state, so an enabled reward yields false.
  EXPECT_EQ(ui::channel_points::switch_body(runtime, reward), R"({"is_enabled":false})");
  runtime.maps().destroy(reward);
}

TEST_F(RewardFormTest, ANewRewardStartsEmptyWithCostOne) {
  const RewardForm form = ui::channel_points::new_reward_form(0x123456);
  EXPECT_EQ(form.color, 0x123456);
  EXPECT_EQ(form.text_box[ui::channel_points::kCostBox], "1");
  // Looks only at the boxes numbered below the cost box, the title among them.
  for (int box = 0; box < ui::channel_points::kCostBox; ++box) EXPECT_EQ(form.text_box[box], "") << box;
  EXPECT_FALSE(form.cooldown || form.limit_per_user || form.limit_per_stream || form.input_required ||
               form.skip_reward);
}

}  // namespace
