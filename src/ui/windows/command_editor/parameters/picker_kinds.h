// The fields of outside things and files: the OBS pickers and Check
// Settings (obs_pickers.cpp), the sound, colour, file and image fields
// (media_fields.cpp), the channel-point reward and YouTube pickers
// (service_pickers.cpp), and the menus they open.
#pragma once

#include <optional>
#include <string_view>

#include "integrations/obs/obs_resource_menu.h"
#include "ui/menus/menu_list.h"
#include "ui/windows/command_editor/parameters/parameter_field.h"

namespace ui::command_editor::parameters {

// The icon frames and box styles the pickers share.
inline constexpr double kPickerMenuIcon = 20;
inline constexpr double kPickerBrowseIcon = 0;
inline constexpr int kPickerLightStyle = 0;
inline constexpr int kPickerDarkStyle = 2;

// obs_pickers.cpp
void obs_scene_field(FieldCall& call);              // 4
void obs_source_field(FieldCall& call);             // 5
void obs_filter_field(FieldCall& call);             // 6
void source_type_field(FieldCall& call);            // 20
void source_settings_fetch_field(FieldCall& call);  // 28
void filter_settings_fetch_field(FieldCall& call);  // 29

// media_fields.cpp
void sound_file_field(FieldCall& call);  // 10
void colour_field(FieldCall& call);      // 17
void file_path_field(FieldCall& call);   // 22
void image_field(FieldCall& call);       // 23

// service_pickers.cpp
void twitch_reward_field(FieldCall& call);     // 24
void youtube_category_field(FieldCall& call);  // 26
void youtube_account_field(FieldCall& call);   // 27

// The menus, apart from their fields.
menus::MenuList obs_menu_list(const integrations::obs::ObsResourceMenu& menu);
// Every linked account's rewards by title in byte order, a sub-menu per
// login unless only one account has rewards.
menus::MenuList reward_menu(rt::Runtime& runtime, rt::Handle twitch_connection);
// The display names of the linked YouTube channels.
menus::MenuList youtube_account_menu(rt::Runtime& runtime, rt::Handle youtube_connection);
// The categories of the first channel whose display name is `channel`,
// letter case aside.
menus::MenuList youtube_category_menu(rt::Runtime& runtime, rt::Handle youtube_connection, const rt::Value& channel);

// A one-line box on the value key at (x + dx, y + dy), w - less wide.
void picker_box(FieldCall& call, double dx, double dy, double less, double height, int style,
                std::string_view forbidden = "\n");

}  // namespace ui::command_editor::parameters
