// The pickers of the linked accounts' things: a channel-point reward by its
// title (the id is kept), a YouTube channel by its display name, one of its
// video categories (the id is kept). Each is a text box with a menu icon;
// the menu is built from what the accounts fetched last.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "model/catalogue/command_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "runtime/text/text.h"
#include "ui/context.h"
#include "ui/widgets/buttons.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/command_editor/parameters/picker_kinds.h"
#include "ui/windows/command_editor/parameters/picker_services.h"

namespace ui::command_editor::parameters {

namespace {

constexpr const char* kNothingLinked = "Empty";

rt::Handle map_under(const rt::MapStore& maps, rt::Handle map, const rt::Value& key) {
  if (!maps.exists(map) || !maps.is_map(map, key)) return rt::kNoHandle;
  return maps.find(map, key).handle();
}

rt::Handle list_under(const rt::MapStore& maps, rt::Handle map, const rt::Value& key) {
  if (!maps.exists(map) || !maps.is_list(map, key)) return rt::kNoHandle;
  return maps.find(map, key).handle();
}

// The box and the menu icon every picker here draws; true on a press.
bool picker_icon(FieldCall& call) {
  draw_label(call);
  picker_box(call, 2, 20, 28, 23, kPickerLightStyle);
  return draw_icon(call.ui(), call.caller(), call.box.x + call.box.w - 26, call.box.y + 21, kPickerMenuIcon, kWhite, "");
}

}  // namespace

menus::MenuList reward_menu(rt::Runtime& runtime, rt::Handle twitch_connection) {
  const rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  std::vector<std::pair<std::string, menus::MenuList>> accounts;
  if (maps.exists(twitch_connection)) {
    for (const rt::MapStore::Item item : maps.items(twitch_connection)) {
      if (item.mark != rt::Mark::Map) continue;
      const rt::Handle account = item.value.handle();
      const rt::Handle points = map_under(maps, account, "channel_points");
      if (points == rt::kNoHandle) continue;
      std::vector<std::string> titles;
      if (const rt::Handle rewards = list_under(maps, points, "data"); rewards != rt::kNoHandle)
        for (std::size_t i = 0; i < lists.size(rewards); ++i)
          if (lists.is_map(rewards, static_cast<std::ptrdiff_t>(i)))
            titles.push_back(maps.find(lists.get(rewards, static_cast<std::ptrdiff_t>(i)).handle(), "title").to_text());
      // Byte order: capitals before small letters.
      std::stable_sort(titles.begin(), titles.end());
      // Every reward of the account carries the account's key as its code.
      const double code = item.key.is_string() ? rt::text::to_real(item.key.string()) : item.key.real();
      menus::MenuList layer;
      for (std::string& title : titles) layer.add(std::move(title), code);
      accounts.emplace_back(maps.find(account, "login").to_text(), std::move(layer));
    }
  }
  if (accounts.size() == 1) return std::move(accounts.front().second);
  menus::MenuList menu;
  for (auto& [login, layer] : accounts) menu.sub_menu(std::move(login), std::move(layer));
  if (menu.empty()) menu.label(kNothingLinked);
  return menu;
}

menus::MenuList youtube_account_menu(rt::Runtime& runtime, rt::Handle youtube_connection) {
  const rt::MapStore& maps = runtime.maps();
  menus::MenuList menu;
  if (maps.exists(youtube_connection))
    for (const rt::MapStore::Item item : maps.items(youtube_connection))
      if (item.mark == rt::Mark::Map) menu.add(maps.find(item.value.handle(), "display_name").to_text(), 0.0);
  if (menu.empty()) menu.label(kNothingLinked);
  return menu;
}

menus::MenuList youtube_category_menu(rt::Runtime& runtime, rt::Handle youtube_connection, const rt::Value& channel) {
  const rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  menus::MenuList menu;
  const std::string wanted = rt::text::lower(channel.to_text());
  if (!wanted.empty() && maps.exists(youtube_connection)) {
    for (const rt::MapStore::Item item : maps.items(youtube_connection)) {
      if (item.mark != rt::Mark::Map) continue;
      const rt::Handle account = item.value.handle();
      if (rt::text::lower(maps.find(account, "display_name").to_text()) != wanted) continue;
      // Title, id, title, id ...: an odd last element has no pair.
      if (const rt::Handle categories = list_under(maps, account, "categories"); categories != rt::kNoHandle) {
        const std::size_t pairs = lists.size(categories) / 2;
        for (std::size_t k = 0; k < pairs; ++k) {
          const rt::Value id = lists.get(categories, static_cast<std::ptrdiff_t>(2 * k + 1));
          const double code = id.is_string() ? rt::text::to_real(id.string()) : id.real();
          menu.add(lists.get(categories, static_cast<std::ptrdiff_t>(2 * k)).to_text(), code);
        }
      }
      break;
    }
  }
  if (menu.empty()) menu.label(kNothingLinked);
  return menu;
}

void twitch_reward_field(FieldCall& call) {
  if (!picker_icon(call)) return;
  open_menu(call, MenuExpect::TwitchReward, call.parameter.value_key,
            reward_menu(call.ui().runtime(), call.frame.services.pickers.twitch_connection));
}

// The channel is the one the command's first parameter names, as typed.
void youtube_category_field(FieldCall& call) {
  if (!picker_icon(call)) return;
  const rt::Value channel = call.ui().runtime().maps().find(call.record, model::command_keys::b0);
  open_menu(call, MenuExpect::YouTubeCategory, call.parameter.value_key,
            youtube_category_menu(call.ui().runtime(), call.frame.services.pickers.youtube_connection, channel));
}

void youtube_account_field(FieldCall& call) {
  if (!picker_icon(call)) return;
  open_menu(call, MenuExpect::OptionText, call.parameter.value_key,
            youtube_account_menu(call.ui().runtime(), call.frame.services.pickers.youtube_connection));
}

}  // namespace ui::command_editor::parameters
