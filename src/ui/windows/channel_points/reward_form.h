// The reward form's fields and what they become: the request body that Save
// sends, the fields a listed reward loads into the form, the copy that Dupe
// sends and the start of a new reward. Plain functions over the fields, so
// each rule can be checked alone.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace ui::channel_points {

// The text boxes, by number.
enum FormBox : int {
  kTitleBox = 0,
  kPromptBox = 1,
  kPerUserBox = 2,
  kPerStreamBox = 3,
  kDaysBox = 4,
  kHoursBox = 5,
  kMinutesBox = 6,
  kSecondsBox = 7,
  kCostBox = 8,
  kFormBoxCount = 9,
};

struct RewardForm {
  std::array<std::string, kFormBoxCount> text_box{};
  // The runtime's colour number, 0xBBGGRR.
  double color = 0;
  bool skip_reward = false;
  bool input_required = false;
  bool limit_per_user = false;
  bool limit_per_stream = false;
  bool cooldown = false;
};

// Every number sent is held to 1 .. this.
inline constexpr double kLargestRewardNumber = 9999999999999;
double limited(double value);
// "0" followed by the box's digits, read as a number: "" gives 0.
double box_number(std::string_view text);

// "#rrggbb" of a colour number (0xBBGGRR), lower-case.
std::string colour_text(double colour);
// The colour number of a reward's "#RRGGBB": the digits behind "#" (as many
// of six as there are, anything else counting 0), red and blue swapped.
double colour_from_text(std::string_view text);

// The cooldown boxes' total in seconds, before it is held to the range.
double cooldown_seconds(const RewardForm& form);

// `reward_request_body` as JSON: its twelve keys in order.
std::string reward_request_body(rt::Runtime& runtime, const RewardForm& form);
// The body of the switch: `is_enabled` only, the opposite of the reward's.
std::string switch_body(rt::Runtime& runtime, rt::Handle reward);
// The copy of a listed reward: its twelve fields, the title with "COPY"
// added, switched off.
std::string duplicate_body(rt::Runtime& runtime, rt::Handle reward);

// A listed reward's fields in the form.
void load_reward(rt::Runtime& runtime, rt::Handle reward, RewardForm& form);
// The form of a new reward: everything off and empty, cost 1, `colour`.
RewardForm new_reward_form(double colour);

}  // namespace ui::channel_points
