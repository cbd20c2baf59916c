// The fields of each trigger type's row, below its header: drawn, hit and
// written straight into the row's record in the same pass. Places are from
// the window's left edge and the row's top.
#include <string>

#include "model/decks/trigger_keys.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/menus/menu_list.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/drop_down.h"
#include "ui/widgets/placed_fields.h"
#include "ui/windows/trigger_editor/trigger_editor.h"
#include "ui/windows/trigger_editor/trigger_menus.h"
#include "ui/windows/trigger_editor/trigger_rows.h"
#include "ui/windows/trigger_editor/trigger_rules.h"

namespace ui::trigger_editor {

namespace {

namespace k = model::trigger_keys;
using model::TriggerType;

constexpr double kSelectIcon = 20, kObsPicture = 15;
// The click zones over display-only boxes repeat this height in their own numbers: 6 to 29 for a
// hotkey's key, 35 to 58 for the OBS connection, 5 to 28 for the event types. Change them
// together.
constexpr double kBoxHeight = 23;
// The rows' box shapes, from the window's left edge and the row's top.
constexpr PlacedField one_line_field(double dx, double dy, double width, int max_chars) {
  // Line breaks and tabs are refused, so the text stays on one line.
  return {.x = dx, .y = dy, .width = width, .max_chars = max_chars, .forbidden_chars = "\n\t"};
}
constexpr PlacedField plain_field(double dx, double dy, double width) {
  return {.x = dx, .y = dy, .width = width, .max_chars = 45};
}
// The Digits rule also makes box() store a number, even where the record held a text before.
constexpr PlacedField digits_field(double dx, double dy, double width) {
  return {.x = dx, .y = dy, .width = width, .rule = TextRule::Digits, .max_chars = 45};
}
// The display-only box of a row (a key's name, an event kind's): a number
// of the row's own that no box taking the focus has, so typing into
// another row's box never reaches it.
constexpr int kShownSlot = 5;

// Chat roles: the image's frames, where each box stands, and its key.
struct RoleBox {
  // Both the record's key for the role and what role_boxes compares to choose the rule for a
  // press.
  const char* key;
  double dx, dy;
  double off_frame;  // and off_frame + 1 when on
};
// Boxes alone; chat_fields draws their labels 18 pixels further right, at 512 and 579, so a moved
// box needs its label moved too. The round pair excludes each other, the square pair does not.
constexpr RoleBox kRoles[] = {
    {k::moderator, 494, 6, kRoundBox},
    {k::vip, 494, 30, kRoundBox},
    {k::sub, 561, 6, kSquareBox},
    {k::founder, 561, 30, kSquareBox},
};

}  // namespace

std::string RowPass::text(const char* key) const { return w_.context().text("Triggers", key); }

// Without assets the font stays as it was. The header leaves the label font selected, so the field
// methods draw their labels first and call this before their text boxes.
void RowPass::select_font(FontId font) const {
  if (const Assets* assets = w_.context().assets()) w_.context().display().set_font(assets->font(font));
}

void RowPass::label(double dx, double dy, const std::string& shown) const {
  paint::drop_shadow_text(w_.context(), x_ + dx, yy_ + dy, shown, palette::kLightText);
}

// Draws the box from the record and writes the outcome back at once, so code after the call
// already sees this frame's click. A stored value that is not a boolean is replaced by one even
// without a click; from then on unclicked frames write nothing.
void RowPass::check_box(double dx, double dy, const char* key, const std::string& shown) const {
  Context& ui = w_.context();
  rt::MapStore& maps = ui.runtime().maps();
  const rt::Value stored = maps.find(map_, key);
  const bool value = stored.truthy();
  const bool result = draw_checkbox(ui, caller_, x_ + dx, yy_ + dy, value ? 1 : 0, shown);
  // Written only when it changes: the record's revision is the window's
  // picture input.
  if (!stored.is_bool() || result != value) maps.set(map_, key, rt::Value::boolean(result ? 1 : 0));
}

// Paint alone, laid over a box already drawn, so it has to come after that box. It neither changes
// the record nor holds back presses.
void RowPass::grey_cover(double dx, double dy, double frame) const {
  draw_greyed_checkbox(w_.context(), x_ + dx, yy_ + dy, frame);
}

// The box number is ten times the row's index plus the slot: slot 1 of row 3 is 31, and that row's
// display-only box is 35. Slots must therefore stay below 10 and differ within a row, or two boxes
// would share a number.
void RowPass::box(int slot, const char* key, const PlacedField& field, bool editable, int style) const {
  Context& ui = w_.context();
  const text_box::BoxLayout layout = placed_box(field, static_cast<int>(index_) * 10 + slot, x_, yy_,
                                                {.height = kBoxHeight, .style = style, .editable = editable});
  // A number stays a number as it is typed; an emptied box holds 0.
  const text_box::MapForm form = ui.runtime().maps().find(map_, key).is_number() || field.rule == TextRule::Digits
                                     ? text_box::MapForm::Number
                                     : text_box::MapForm::Text;
  text_box::scr_text_box_from_map(ui, w_.boxes_, map_, key, layout, form);
}

// All display-only boxes share the one `shown_` map, so the text is put there right before the box
// is drawn from it, and the next call overwrites it. The record itself is not touched.
void RowPass::shown_box(const std::string& shown, double dx, double dy, double width, int style) const {
  Context& ui = w_.context();
  ui.runtime().maps().set(w_.shown_, "shown", shown);
  const text_box::BoxLayout layout =
      placed_box({.x = dx, .y = dy, .width = width}, static_cast<int>(index_) * 10 + kShownSlot, x_, yy_,
                 {.height = kBoxHeight, .style = style, .forbidden_chars = "", .editable = false});
  text_box::scr_text_box_from_map(ui, w_.boxes_, w_.shown_, "shown", layout);
}

// True when the area is pressed. The same four edges serve as the hit box and as the zone's own
// rectangle, whereas the add row gives those two different right edges.
bool RowPass::zone(double left, double top, double right, double bottom) const {
  const double x1 = x_ + left, y1 = yy_ + top, x2 = x_ + right, y2 = yy_ + bottom;
  return drop_down_zone(w_.context(), caller_, {HitBox::open(x1, y1, x2, y2), x1, y1, x2, y2});
}

// Runs after header() has returned true, so the record is still in the list and the label font is
// selected. Types with the same fields share a method; the default case still switches the font,
// so the header's label font is not left behind.
void RowPass::fields() {
  if (!type_ || map_ == rt::kNoHandle) return;
  switch (type_->type) {
    case TriggerType::TwitchChat: chat_fields(); break;
    case TriggerType::TwitchWhispers: whisper_fields(); break;
    case TriggerType::TwitchSub: subscription_fields(); break;
    case TriggerType::TwitchCommunityGift: gift_fields(); break;
    case TriggerType::TwitchRaid:
    case TriggerType::TwitchBits:
    case TriggerType::TwitchHost: amount_fields(); break;
    case TriggerType::TwitchRedeem: redemption_fields(); break;
    case TriggerType::Hotkey: hotkey_fields(); break;
    case TriggerType::RepeatInterval: interval_fields(); break;
    case TriggerType::Extension: extension_fields(); break;
    case TriggerType::Obs: obs_fields(); break;
    case TriggerType::YouTubeChat: youtube_chat_fields(); break;
    case TriggerType::YouTubeSuperChat:
    case TriggerType::YouTubeSuperSticker:
    case TriggerType::YouTubeMember: youtube_range_fields(); break;
    case TriggerType::System: program_event_fields(); break;
    case TriggerType::TwitchModeration:
    case TriggerType::TwitchPrediction:
    case TriggerType::TwitchPoll:
    case TriggerType::TwitchHypeTrain: event_kind_fields(); break;
    default: select_font(FontId::normal); break;  // followers, subscribers: the header alone
  }
}

// The broadcaster box comes before role_boxes, which reads its value: a click on it greys the
// roles in the same frame. The role labels are drawn here because role_boxes draws boxes without
// text.
void RowPass::chat_fields() {
  check_box(88, 54, k::case_sensitive, text("caseSensitive"));
  check_box(217, 54, k::allow_empty_wildcard, text("allowWildcard"));
  check_box(396, 30, k::broadcaster, text("broadcaster"));
  label(412, 6, text("onlyAllow"));
  label(512, 6, text("mod"));
  label(512, 30, "VIP");
  label(579, 6, "Sub");
  label(579, 30, "Founder");
  label(24, 29, text("message"));
  role_boxes();
  select_font(FontId::normal);
  box(0, k::message, one_line_field(83, 26, 300, 500));
}

void RowPass::role_boxes() {
  Context& ui = w_.context();
  rt::MapStore& maps = ui.runtime().maps();
  // Without the images no role box is drawn or pressed, and the record keeps its roles.
  if (!ui.assets()) return;
  // The broadcaster's own messages pass whatever the roles say.
  const bool broadcaster = maps.find(map_, k::broadcaster).truthy();
  // Presses are turned off through a caller of its own, since the grey cover does not stop them.
  // The stored roles stay as they are and count again once the broadcaster box is cleared.
  const Caller roles_caller{caller_.window, caller_.allow_click && !broadcaster};
  // Every box shows the roles as the frame found them, though a press changes two.
  bool on[std::size(kRoles)];
  for (std::size_t i = 0; i < std::size(kRoles); ++i) on[i] = maps.find(map_, kRoles[i].key).truthy();
  for (std::size_t i = 0; i < std::size(kRoles); ++i) {
    const RoleBox& role = kRoles[i];
    // Bounds included.
    const HitBox hit{{x_ + role.dx - 4, x_ + role.dx + 16, Edge::Inclusive, Edge::Inclusive},
                     {yy_ + role.dy - 4, yy_ + role.dy + 14, Edge::Inclusive, Edge::Inclusive}};
    const bool pressed =
        draw_checkbox_box(ui, roles_caller, x_ + role.dx, yy_ + role.dy, role.off_frame + (on[i] ? 1 : 0), hit);
    if (broadcaster) grey_cover(role.dx, role.dy, role.off_frame);
    if (!pressed) continue;
    // Reads the map and not `on`, which holds the state the boxes are drawn with.
    const auto flip = [&](const char* key) { maps.set(map_, key, rt::Value::boolean(maps.find(map_, key).truthy() ? 0 : 1)); };
    const auto clear = [&](const char* key) { maps.set(map_, key, rt::Value::boolean(0)); };
    const std::string_view key = role.key;
    // Mod and VIP exclude each other; a founder is a subscriber.
    if (key == k::moderator) {
      // Clearing the other role works in both directions: with VIP on, pressing Mod leaves Mod
      // alone on, and pressing Mod again leaves both off.
      flip(k::moderator);
      clear(k::vip);
    } else if (key == k::vip) {
      clear(k::moderator);
      flip(k::vip);
    } else if (key == k::sub) {
      flip(k::sub);
      // Turning Sub off takes Founder with it, since a founder without a subscription would break
      // the rule; turning Sub on leaves Founder alone.
      if (!maps.find(map_, k::sub).truthy()) clear(k::founder);
    } else {
      flip(k::founder);
      // The other half of the rule: from both off, pressing Founder turns both on. Pressing
      // Founder again turns off Founder and leaves Sub on.
      if (maps.find(map_, k::founder).truthy()) maps.set(map_, k::sub, rt::Value::boolean(1));
    }
  }
}

void RowPass::whisper_fields() {
  label(23, 25, text("message"));
  check_box(230, 5, k::case_sensitive, text("caseSensitive"));
  check_box(364, 5, k::allow_empty_wildcard, text("allowWildcard"));
  check_box(534, 5, k::sent_message, text("sentMessages"));
  select_font(FontId::normal);
  // Takes up to 45 characters, against 500 in the chat and extension rows.
  box(0, k::message, one_line_field(78, 24, 486, 45));
}

// Nine check boxes write to the record first, then the rules run over the result, and the month
// boxes come last because their state depends on the month range.
void RowPass::subscription_fields() {
  rt::Runtime& runtime = w_.context().runtime();
  rt::MapStore& maps = runtime.maps();
  check_box(35, 30, k::tier1, text("tierOne"));
  check_box(116, 30, k::tier2, text("tierTwo"));
  check_box(197, 30, k::tier3, text("tierThree"));
  check_box(278, 30, k::prime, "Prime");
  check_box(254, 7, k::normalsub, text("normalSub"));
  check_box(372, 7, k::subgift, text("subGift"));
  check_box(472, 7, k::anonsubgift, text("anonymousSubGift"));
  check_box(408, 30, k::allowcommunity, text("allowCommunityGifts"));
  check_box(58, 58, k::monthrange, text("monthRange"));
  label(334, 58, text("maximum"));
  label(168, 59, text("minimum"));
  // After every box took its click: a rule a click broke is mended in the same frame.
  if (!maps.find(map_, k::subgift).truthy() && !maps.find(map_, k::anonsubgift).truthy()) grey_cover(408, 30);
  // Read before the rules run, so the cover over Prime follows the click as it was made, whatever
  // subscription_rules then does to the record.
  const bool normal = maps.find(map_, k::normalsub).truthy();
  subscription_rules(runtime, map_);
  if (!normal) grey_cover(278, 30);
  const bool months = maps.find(map_, k::monthrange).truthy();
  // The cover lies on the month range box itself and is just paint: the box still takes the click
  // that turns the range on.
  if (!months) grey_cover(58, 58);
  select_font(FontId::normal);
  // With the range off both limits stay in view but cannot be typed in, and style 3 replaces style
  // 0.
  box(0, k::monthmin, digits_field(226, 54, 100), months, months ? 0 : 3);
  box(1, k::monthmax, digits_field(394, 54, 100), months, months ? 0 : 3);
}

void RowPass::gift_fields() {
  check_box(34, 38, k::tier1, text("tierOne"));
  check_box(121, 38, k::tier2, text("tierTwo"));
  check_box(207, 38, k::tier3, text("tierThree"));
  // Needs all three tiers as this frame's clicks left them, so it follows their boxes.
  gift_tier_rule(w_.context().runtime(), map_);
  label(320, 10, text("minimum"));
  label(320, 43, text("maximum"));
  select_font(FontId::normal);
  box(0, k::minimum, digits_field(380, 8, 100));
  box(1, k::maximum, digits_field(380, 40, 100));
}

// Raids, bits and hosts share this row: both limits are stored under the same two keys whatever
// the type counts.
void RowPass::amount_fields() {
  label(146, 16, text("minimum"));
  label(366, 16, text("maximum"));
  select_font(FontId::normal);
  box(0, k::minimum, digits_field(206, 9, 150));
  box(1, k::maximum, digits_field(426, 9, 150));
}

void RowPass::redemption_fields() {
  Context& ui = w_.context();
  rt::MapStore& maps = ui.runtime().maps();
  label(26, 27, text("redemptionName"));
  label(392, 27, text("userInput"));
  check_box(394, 5, k::requireinput, text("userInputRequired"));
  check_box(544, 5, k::case_sensitive, text("caseSensitive"));
  check_box(424, 53, k::allow_empty_wildcard, text("allowWildcard"));
  // Read after its check box, so ticking it uncovers the two dependent boxes and opens the input
  // text for typing in the same frame.
  const bool input = maps.find(map_, k::requireinput).truthy();
  if (!input) {
    grey_cover(424, 53);
    grey_cover(544, 5);
  }
  // The menu is built at the press from the accounts as they are then, so rewards loaded while the
  // editor is open can appear in it. The title can also be typed into the box beside it.
  if (draw_icon(ui, caller_, x_ + 353, yy_ + 23, kSelectIcon, kWhite, ""))
    w_.ask(MenuKind::Reward, map_, reward_menu(ui.runtime(), w_.s_.twitch_connection ? *w_.s_.twitch_connection
                                                                                     : rt::kNoHandle));
  select_font(FontId::normal);
  // Placed from the row's bottom like the header's Delete, height_ - 34, so the two stay level.
  // The press raises a user event, and on_user_event starts the loading.
  if (draw_basic_button(ui, caller_, x_ + 140, yy_ + height_ - 34, 230, 27, text("loadFromAPI")))
    w_.user_event(kLoadRewardsEvent);
  box(0, k::redeemname, one_line_field(138, 22, 210, 45));
  box(1, k::message, one_line_field(458, 22, 193, 45), input, input ? 0 : 3);
}

// Ctrl, Alt and Shift are kept as separate booleans while editing; write_back combines them into
// one value on Save. The record holds the key as a number, so its name is looked up for display.
void RowPass::hotkey_fields() {
  Context& ui = w_.context();
  rt::Runtime& runtime = ui.runtime();
  label(135, 10, text("key"));
  check_box(344, 12, k::ctrl, "Ctrl");
  check_box(431, 12, k::alt, "Alt");
  check_box(519, 12, k::shift, "Shift");
  select_font(FontId::normal);
  // The zone below covers exactly this box: 167 + 154 = 321 across and 6 + 23 = 29 down. It comes
  // after the box, which is not editable, so a press there opens the menu.
  shown_box(key_name(runtime, w_.s_.keyboard_buttons, runtime.maps().find(map_, k::key)), 167, 6, 154, 2);
  // The first key pressed while the menu is open is the answer too.
  if (zone(167, 6, 321, 29)) w_.ask(MenuKind::Key, map_, key_menu(runtime, w_.s_.keypress_list), true);
}

void RowPass::interval_fields() {
  label(232, 10, text("miliseconds"));
  select_font(FontId::normal);
  box(0, k::timer, digits_field(303, 5, 200));
  // Not while it is typed in: an emptied box would show 1 under the caret,
  // and the next digit would land after it. Save raises it all the same.
  const Context& ui = w_.context();
  // Slot 0 makes the box number ten times the index, 30 for row 3, the same number box() used
  // above. Once the focus is elsewhere, the next frame that draws the row applies the floor.
  if (ui.text_box_id != text_box::box_key(w_.boxes_.window_id, static_cast<int>(index_) * 10))
    interval_floor(ui.runtime(), map_);
}

// Lays out its message like the whisper row, under the same keys, but without the sent messages
// box.
void RowPass::extension_fields() {
  label(23, 25, text("message"));
  check_box(230, 5, k::case_sensitive, text("caseSensitive"));
  check_box(364, 5, k::allow_empty_wildcard, text("allowWildcard"));
  select_font(FontId::normal);
  box(0, k::message, one_line_field(78, 24, 486, 500));
}

void RowPass::obs_fields() {
  Context& ui = w_.context();
  rt::Runtime& runtime = ui.runtime();
  // The picture needs the assets; the rest of the row is drawn and works without them.
  if (const Assets* assets = ui.assets()) {
    ui.display().set_colour(kWhite.runtime());
    ui.display().draw_sprite(assets->sprite(SpriteId::icon), kObsPicture, x_ + 192, yy_ + 33);
  }
  label(175, 10, text("updateType"));
  label(220, 40, "OBS");
  select_font(FontId::normal);
  // The event can be typed here or chosen from the menu beside it, which stores the event's code
  // name and not the text it shows.
  box(0, k::updatetype, plain_field(253, 5, 300));
  box(1, k::obs, plain_field(253, 35, 100), false, 2);
  if (draw_icon(ui, caller_, x_ + 558, yy_ + 6, kSelectIcon, kWhite, ""))
    w_.ask(MenuKind::ObsEvent, map_, obs_event_menu());
  // The connection comes from the menu only.
  if (zone(253, 35, 353, 58))
    w_.ask(MenuKind::ObsConnection, map_,
           obs_connection_menu(runtime, w_.s_.obs_connection_data ? *w_.s_.obs_connection_data : rt::kNoHandle));
}

// The three roles are independent flags, so plain check boxes do and no rule links them as in
// role_boxes.
void RowPass::youtube_chat_fields() {
  rt::MapStore& maps = w_.context().runtime().maps();
  check_box(88, 54, k::case_sensitive, text("caseSensitive"));
  check_box(217, 54, k::allow_empty_wildcard, text("allowWildcard"));
  check_box(396, 30, k::broadcaster, text("broadcaster"));
  label(412, 6, text("onlyAllow"));
  label(24, 29, text("message"));
  check_box(494, 6, k::moderator, text("mod"));
  check_box(561, 6, k::sponsor, text("sponsor"));
  check_box(494, 30, k::verified, text("verified"));
  // Read after the broadcaster box has taken its click, so the covers appear or go in the same
  // frame.
  if (maps.find(map_, k::broadcaster).truthy()) {
    grey_cover(494, 6);
    grey_cover(561, 6);
    grey_cover(494, 30);
  }
  select_font(FontId::normal);
  box(0, k::message, one_line_field(83, 26, 300, 500));
}

void RowPass::youtube_range_fields() {
  label(146, 36, text("minimum"));
  label(366, 36, text("maximum"));
  // The two limits use the same keys for the three types served here, so this label is what tells
  // the user the unit: months for a member, micro points for the others.
  label(260, 6, text(type_->type == TriggerType::YouTubeMember ? "months" : "microPoints"));
  select_font(FontId::normal);
  box(0, k::minimum, digits_field(206, 29, 150));
  box(1, k::maximum, digits_field(426, 29, 150));
}

void RowPass::program_event_fields() {
  label(261, 10, text("type"));
  w_.context().display().set_colour(palette::kLightText.runtime());
  select_font(FontId::normal);
  // The record holds the event as text, so the box shows it straight from the record without
  // shown_box. It is not editable: the value changes through the menu the zone over it opens.
  box(0, k::type, plain_field(294, 5, 270), false, 4);
  if (zone(294, 5, 564, 28)) w_.ask(MenuKind::ProgramEvent, map_, program_event_menu());
}

void RowPass::event_kind_fields() {
  Context& ui = w_.context();
  label(261, 10, text("type"));
  ui.display().set_colour(palette::kLightText.runtime());
  select_font(FontId::normal);
  // Here `type` is a number whose meaning depends on the trigger type, so both the name shown and
  // the menu are chosen by type_->type. The name goes through shown_box, which leaves the number
  // in the record alone.
  shown_box(event_kind_name(type_->type, ui.runtime().maps().find(map_, k::type)), 294, 5, 270, 4);
  if (zone(294, 5, 564, 28)) w_.ask(MenuKind::EventKind, map_, event_kind_menu(type_->type));
}

}  // namespace ui::trigger_editor
