#include "ui/windows/channel_points/reward_form.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace ui::channel_points {

namespace {

constexpr double kSecondsPerDay = 86400, kSecondsPerHour = 3600, kSecondsPerMinute = 60;

std::string text_field(rt::Runtime& runtime, rt::Handle map, std::string_view key) {
  const rt::Value value = runtime.maps().find(map, key);
  return value.is_string() ? value.string() : std::string();
}

// A field of one of the reward's settings objects; undefined when either
// is missing.
rt::Value setting(rt::Runtime& runtime, rt::Handle reward, std::string_view object, std::string_view key) {
  rt::MapStore& maps = runtime.maps();
  if (!maps.is_map(reward, object)) return {};
  return maps.find(maps.find(reward, object).handle(), key);
}

bool setting_on(rt::Runtime& runtime, rt::Handle reward, std::string_view object) {
  return setting(runtime, reward, object, "is_enabled").truthy();
}

std::string number_text(const rt::Value& value) {
  return value.is_real() ? rt::number_to_text(std::trunc(value.real())) : std::string();
}

// A listed value as Twitch gave it; a missing one as the form's neutral.
rt::Value listed(const rt::Value& value, rt::Value otherwise) { return value.is_undefined() ? otherwise : value; }

// A flat JSON object whose numbers are whole numbers where they are whole:
// Twitch reads counts and seconds as integers and refuses "500.0".
class BodyWriter {
 public:
  void add(std::string_view key, const rt::Value& value) {
    text_ += text_.empty() ? "{" : ",";
    text_ += rt::json::encode_value(rt::Value(std::string(key)));
    text_ += ":";
    if (value.is_bool()) {
      text_ += value.truthy() ? "true" : "false";
    } else if (value.is_real() && std::isfinite(value.real()) && value.real() == std::trunc(value.real()) &&
               std::fabs(value.real()) <= 9007199254740992.0) {
      text_ += std::to_string(static_cast<long long>(value.real()));
    } else {
      text_ += rt::json::encode_value(value);
    }
  }
  void add_flag(std::string_view key, bool on) { add(key, rt::Value::boolean(on)); }
  std::string done() { return text_.empty() ? "{}" : text_ + "}"; }

 private:
  std::string text_;
};

}  // namespace

double limited(double value) {
  if (!(value >= 1)) return 1;
  return std::min(value, kLargestRewardNumber);
}

double box_number(std::string_view text) {
  double number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::string colour_text(double colour) {
  const auto value = static_cast<std::uint32_t>(std::max(0.0, std::trunc(colour))) & 0xFFFFFFu;
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text = "#";
  for (const std::uint32_t part : {value & 0xFFu, (value >> 8) & 0xFFu, value >> 16}) {
    text += kDigits[(part >> 4) & 0xF];
    text += kDigits[part & 0xF];
  }
  return text;
}

double colour_from_text(std::string_view text) {
  std::uint32_t n = 0;
  for (std::size_t i = 1; i < text.size() && i <= 6; ++i) {
    const char c = text[i];
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
    n = n * 16 + digit;
  }
  return static_cast<double>(((n & 0xFFu) << 16) + (n & 0xFF00u) + (n >> 16));
}

double cooldown_seconds(const RewardForm& form) {
  return box_number(form.text_box[kDaysBox]) * kSecondsPerDay + box_number(form.text_box[kHoursBox]) * kSecondsPerHour +
         box_number(form.text_box[kMinutesBox]) * kSecondsPerMinute + box_number(form.text_box[kSecondsBox]);
}

std::string reward_request_body(rt::Runtime& runtime, const RewardForm& form) {
  (void)runtime;
  BodyWriter body;
  body.add("title", form.text_box[kTitleBox]);
  body.add("prompt", form.text_box[kPromptBox]);
  body.add("cost", limited(box_number(form.text_box[kCostBox])));
  body.add("background_color", colour_text(form.color));
  body.add_flag("is_user_input_required", form.input_required);
  body.add_flag("should_redemptions_skip_request_queue", form.skip_reward);
  body.add_flag("is_global_cooldown_enabled", form.cooldown);
  body.add("global_cooldown_seconds", form.cooldown ? limited(cooldown_seconds(form)) : 60.0);
  body.add_flag("is_max_per_user_per_stream_enabled", form.limit_per_user);
  body.add("max_per_user_per_stream", form.limit_per_user ? limited(box_number(form.text_box[kPerUserBox])) : 1.0);
  body.add_flag("is_max_per_stream_enabled", form.limit_per_stream);
  body.add("max_per_stream", form.limit_per_stream ? limited(box_number(form.text_box[kPerStreamBox])) : 1.0);
  return body.done();
}

std::string switch_body(rt::Runtime& runtime, rt::Handle reward) {
  BodyWriter body;
  body.add_flag("is_enabled", !runtime.maps().find(reward, "is_enabled").truthy());
  return body.done();
}

std::string duplicate_body(rt::Runtime& runtime, rt::Handle reward) {
  rt::MapStore& maps = runtime.maps();
  BodyWriter body;
  body.add("title", text_field(runtime, reward, "title") + "COPY");
  body.add("prompt", text_field(runtime, reward, "prompt"));
  body.add("cost", listed(maps.find(reward, "cost"), 1.0));
  body.add("background_color", listed(maps.find(reward, "background_color"), std::string("#000000")));
  body.add_flag("is_user_input_required", maps.find(reward, "is_user_input_required").truthy());
  body.add_flag("should_redemptions_skip_request_queue",
                maps.find(reward, "should_redemptions_skip_request_queue").truthy());
  body.add_flag("is_global_cooldown_enabled", setting_on(runtime, reward, "global_cooldown_setting"));
  body.add("global_cooldown_seconds",
           listed(setting(runtime, reward, "global_cooldown_setting", "global_cooldown_seconds"), 60.0));
  body.add_flag("is_max_per_user_per_stream_enabled", setting_on(runtime, reward, "max_per_user_per_stream_setting"));
  body.add("max_per_user_per_stream",
           listed(setting(runtime, reward, "max_per_user_per_stream_setting", "max_per_user_per_stream"), 1.0));
  body.add_flag("is_max_per_stream_enabled", setting_on(runtime, reward, "max_per_stream_setting"));
  body.add("max_per_stream", listed(setting(runtime, reward, "max_per_stream_setting", "max_per_stream"), 1.0));
  body.add_flag("is_enabled", false);
  return body.done();
}

void load_reward(rt::Runtime& runtime, rt::Handle reward, RewardForm& form) {
  rt::MapStore& maps = runtime.maps();
  form.color = colour_from_text(text_field(runtime, reward, "background_color"));
  form.skip_reward = maps.find(reward, "should_redemptions_skip_request_queue").truthy();
  form.input_required = maps.find(reward, "is_user_input_required").truthy();
  form.limit_per_stream = setting_on(runtime, reward, "max_per_stream_setting");
  form.limit_per_user = setting_on(runtime, reward, "max_per_user_per_stream_setting");
  form.cooldown = setting_on(runtime, reward, "global_cooldown_setting");
  form.text_box[kTitleBox] = text_field(runtime, reward, "title");
  form.text_box[kPromptBox] = text_field(runtime, reward, "prompt");
  for (int box = kPerUserBox; box <= kSecondsBox; ++box) form.text_box[box].clear();
  if (form.limit_per_user)
    form.text_box[kPerUserBox] =
        number_text(setting(runtime, reward, "max_per_user_per_stream_setting", "max_per_user_per_stream"));
  if (form.limit_per_stream)
    form.text_box[kPerStreamBox] = number_text(setting(runtime, reward, "max_per_stream_setting", "max_per_stream"));
  if (form.cooldown) {
    const rt::Value total = setting(runtime, reward, "global_cooldown_setting", "global_cooldown_seconds");
    double seconds = total.is_real() ? std::max(0.0, std::trunc(total.real())) : 0;
    const double days = std::floor(seconds / kSecondsPerDay);
    seconds -= days * kSecondsPerDay;
    const double hours = std::floor(seconds / kSecondsPerHour);
    seconds -= hours * kSecondsPerHour;
    const double minutes = std::floor(seconds / kSecondsPerMinute);
    seconds -= minutes * kSecondsPerMinute;
    form.text_box[kDaysBox] = rt::number_to_text(days);
    form.text_box[kHoursBox] = rt::number_to_text(hours);
    form.text_box[kMinutesBox] = rt::number_to_text(minutes);
    form.text_box[kSecondsBox] = rt::number_to_text(seconds);
  }
  form.text_box[kCostBox] = number_text(maps.find(reward, "cost"));
}

RewardForm new_reward_form(double colour) {
  RewardForm form;
  form.color = colour;
  form.text_box[kCostBox] = "1";
  return form;
}

}  // namespace ui::channel_points
