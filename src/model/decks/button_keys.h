// The keys of a button record (one map of a deck's button_list), named once
// so a typo fails to build. The values are the stored names: never change one.
#pragma once

namespace model::button_keys {

inline constexpr const char* button_id = "button_id";
inline constexpr const char* group_id = "group_id";
inline constexpr const char* text = "text";
inline constexpr const char* color = "color";
inline constexpr const char* image = "image";
inline constexpr const char* stretch = "stretch";
inline constexpr const char* border = "border";
inline constexpr const char* x = "x";
inline constexpr const char* y = "y";
inline constexpr const char* width = "width";
inline constexpr const char* height = "height";
inline constexpr const char* overlappable = "overlappable";
inline constexpr const char* persistent = "persistent";
inline constexpr const char* queueable = "queueable";
inline constexpr const char* protected_button = "protected";
inline constexpr const char* press_type = "press_type";
inline constexpr const char* switch_deck = "switch_deck";
inline constexpr const char* functions = "functions";
inline constexpr const char* init_variable = "init_variable";
inline constexpr const char* button_duration = "button_duration";
inline constexpr const char* release_duration = "release_duration";
inline constexpr const char* triggers = "triggers";
inline constexpr const char* command_list = "command_list";
inline constexpr const char* release_list = "release_list";
// The position in main_json of the deck that holds the button, set on load.
inline constexpr const char* deck = "deck";

}  // namespace model::button_keys
