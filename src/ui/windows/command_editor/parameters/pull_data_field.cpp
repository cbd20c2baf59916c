// The trigger pull-data field: the key of one item of the trigger's event
// data, typed or picked from the data names grouped by the trigger sources
// that carry them. A pick is stored as the trigger data spells its keys
// (lower case, "_" for blanks); the source only groups the names.
#include <array>
#include <initializer_list>
#include <string_view>

#include "ui/context.h"
#include "ui/menus/popup_menu.h"
#include "ui/widgets/buttons.h"
#include "ui/windows/command_editor/parameters/field_kinds.h"

namespace ui::command_editor::parameters {

namespace {

// Frame of the icon sheet drawn as the menu button beside the text box.
constexpr double kMenuIcon = 20;

// One trigger source and the data names it offers. Both members only refer to text held elsewhere:
// string literals for the names, and a backing array for the list.
struct PullSource {
  std::string_view name;
  // An initializer_list does not own its elements. Here they live as long as the static table that
  // is built from them; a PullSource made as a local variable would lose them at the end of its
  // scope.
  std::initializer_list<std::string_view> data;
};

// The sources in menu order, each with its data names in order.
const std::array<PullSource, 21>& pull_sources() {
  // Built once, on the first call, and shared by later ones. The size must match the rows: a row
  // beyond 21 does not compile, while a missing one leaves an empty PullSource at the end, which
  // would show up as a blank sub-menu.
  static const std::array<PullSource, 21> sources = {{
      {"Twitch Chat",
       {"User Name", "Display Name", "User ID", "Message", "Emote List", "Badge List", "Channel", "Name Color",
        "First Time", "From Channel ID"}},
      {"Twitch Bits", {"User Name", "User ID", "Amount", "Total Amount", "Message", "From Channel ID"}},
      {"Twitch Subscriber",
       {"User Name", "Display Name", "User ID", "Gifted User Name", "Gifted Display Name", "Gifted User ID", "Tier",
        "Context", "Message", "Month", "Community Gift", "From Channel ID"}},
      {"Twitch Channel Point",
       {"User Name", "Display Name", "User ID", "Channel ID", "Redeem Name", "Message", "Cost", "Image", "Reward ID",
        "Redeem ID", "From Channel ID"}},
      {"Twitch Raid", {"User Name", "Display Name", "User ID", "Amount", "Channel", "From Channel ID"}},
      {"Twitch Host", {"Display Name", "Amount", "From Channel ID"}},
      {"Twitch Follow", {"Display Name", "User Name", "User ID", "From Channel ID"}},
      {"Twitch Community Gift Sub",
       {"User Name", "Display Name", "User ID", "Amount", "Tier", "Channel", "From Channel ID"}},
      {"Twitch Moderation", {"Moderator", "Target", "Duration", "Type", "From Channel ID"}},
      {"Twitch Whispers",
       {"Sender User Name", "Sender Display Name", "Sender User ID", "Sender Color", "Recipient User Name",
        "Recipient Display Name", "Recipient User ID", "Recipient Color", "Message", "Sent", "Badge List",
        "Emote List"}},
      {"Twitch Prediction",
       {"Duration", "Event", "Prediction Name", "Prediction ID", "Vote Total", "Outcome 1 Info", "Outcome 2 Info",
        "Outcome 3 Info", "Outcome 4 Info", "Outcome 5 Info", "Outcome 6 Info", "Outcome 7 Info", "Outcome 8 Info",
        "Outcome 9 Info", "Outcome 10 Info", "Winning Outcome", "From Channel ID"}},
      {"Twitch Poll",
       {"Choice Amount", "Duration", "Event", "Poll ID", "Poll Name", "Vote Total", "Vote Total Base",
        "Vote Total Bits", "Vote Total Points", "Top Vote List", "Choice 1 Info", "Choice 2 Info", "Choice 3 Info",
        "Choice 4 Info", "Choice 5 Info", "From Channel ID"}},
      {"Twitch Hypetrain Start/Progress/Level",
       {"Current Level", "Current Goal", "Goal Progress", "Total Progress", "From Channel ID"}},
      {"Twitch Hypetrain Conductor", {"User ID", "User Name", "Display Name", "From Channel ID"}},
      {"Twitch Hypetrain End", {"Ending Reason", "From Channel ID"}},
      {"YouTube Chat",
       {"Message", "Display Name", "User ID", "Channel URL", "Picture URL", "Chat ID", "Is Broadcaster",
        "Is Moderator", "Is Member", "Is Verified"}},
      {"YouTube Sponsor/Member",
       {"Display Name", "User ID", "Channel URL", "Picture URL", "Chat ID", "Level Name", "Message", "Months"}},
      {"YouTube Super Chat",
       {"Display Name", "User ID", "Chat ID", "Channel URL", "Picture URL", "Amount", "Amount as String", "Currency",
        "Tier", "Message"}},
      {"YouTube Sticker",
       {"Display Name", "User ID", "Chat ID", "Channel URL", "Picture URL", "Amount", "Amount as String", "Currency",
        "Sticker ID", "Sticker Text"}},
      {"YouTube Subscriber", {"Display Name", "User ID", "Picture URL"}},
      {"DRUVO Trigger", {"Name", "Type"}},
  }};
  return sources;
}

}  // namespace

// Builds the menu afresh from the table on each call: one plain entry, then one sub-menu per
// source, so 22 rows at the top level.
menus::MenuList pull_data_menu() {
  menus::MenuList list;
  // The one top-level entry that can be told from the sources by having no sub-menu. Its code is
  // 0, as for the data names, so picks from this menu differ by their text and not by their code.
  list.add("Trigger Type", 0.0);
  for (const PullSource& source : pull_sources()) {
    menus::MenuList names;
    // The names are copied out of the table, which stays unchanged for the next opening. The same
    // name may stand under several sources: "User ID" under Twitch Chat and under YouTube Chat
    // gives the same text and code.
    for (std::string_view name : source.data) names.add(std::string(name), 0.0);
    // The finished layer is moved into the menu, so names must not be used after this; the next
    // source starts with a new list.
    list.sub_menu(std::string(source.name), std::move(names));
  }
  return list;
}

// Draws the label and an editable box, then the menu icon to its right, so a key can be typed even
// when the menu does not list it.
void trigger_pull_field(FieldCall& call) {
  const FieldBox& b = call.box;
  draw_label(call);
  // The box gives up 28 of the width to the icon: in a field 200 wide it is 172 wide, and the icon
  // starts at 174. Change both offsets together or they overlap.
  draw_line_box(call, b.y + 20, 0, true, b.w - 28);
  // The menu is built only in the frame in which the icon is pressed, not on each draw.
  if (draw_icon(call.ui(), call.caller(), b.x + b.w - 26, b.y + 21, kMenuIcon, kWhite, ""))
    open_menu(call, MenuExpect::PullData, call.parameter.value_key, pull_data_menu());
}

}  // namespace ui::command_editor::parameters
