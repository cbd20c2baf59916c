/*
 * Keeps the working list of triggers from the moment the window opens until it closes. on_create
 * copies the button's list and applies the row rules to its records, the drawn rows and menu
 * answers then change that copy, and write_back passes its handle to the button. Menus answer
 * later, through a user event: ask notes the record and opens the menu, and apply_menu_choice
 * writes the chosen value once it arrives. `triggers` also tells who owns the list: while it holds
 * a handle on_destroy frees the list, so write_back clears it after a successful hand-over.
 */
#include "ui/windows/trigger_editor/trigger_editor.h"

#include <cmath>
#include <utility>

#include "model/connections/twitch_account_keys.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_edit.h"
#include "model/decks/trigger_keys.h"
#include "model/decks/trigger_records.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/widgets/widget_ids.h"
#include "ui/windows/trigger_editor/trigger_rules.h"

namespace ui::trigger_editor {

namespace {

namespace keys = model::trigger_keys;

}  // namespace

ObjTriggers::ObjTriggers(Context& context, Services services) : ToolWindow(context), s_(std::move(services)) {
  w_width = kWidth;
  w_height = kHeight;
  window_name = "Triggers";
}

// Worked out from x and y at each call, so drawing and wheel agree wherever the window stands. The
// band spans x + 16 to x + 684, the frame draw_content draws, and the bar stands just right of it
// at x + 686.
RowsView ObjTriggers::rows_view() const {
  return RowsView{.left = x + kRowLeft - 4,
                  .top = y + kBandTop,
                  .right = x + kRowRight + 2,
                  .bottom = y + kBandBottom,
                  .clip = true,
                  .bar = {widget_ids::kTriggerEditorScrollBar, x + 686, y + kBandTop, 16, 517},
                  .page = kListPage,
                  .wheel_step = kWheelStep,
                  .whole_positions = true};
}

void ObjTriggers::on_create() {
  ToolWindow::on_create();
  // Box keys are built from this id, so it must be set before a row draws a box; interval_fields
  // builds the same key to learn whether its own box has the focus.
  boxes_.window_id = box_window_id();
  rt::Runtime& runtime = context().runtime();
  shown_ = runtime.maps().create();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle button = s_.target.read(s_.button);
  const char* key = model::button_keys::triggers;
  // The copy is deep because the rows write into the record maps themselves; with a shallow one,
  // edits would reach the button before Save. A button without a triggers list starts from an
  // empty one.
  triggers = button != rt::kNoHandle && runtime.maps().is_list(button, key)
                 ? lists.deep_copy(runtime.maps().find(button, key).handle())
                 : lists.create();
  // What each row's rules make of a record in its first drawn frame, for
  // every record at once: a row scrolled out of sight is not drawn, and its
  // record must still be saved as the editor shows it.
  for (std::size_t i = 0; i < lists.size(triggers); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (lists.is_map(triggers, at)) apply_row_rules(runtime, lists.get(triggers, at).handle());
  }
}

void ObjTriggers::on_destroy() {
  ToolWindow::on_destroy();
  rt::Runtime& runtime = context().runtime();
  // Unless Save handed it to the button.
  if (runtime.lists().exists(triggers)) runtime.lists().destroy(triggers);
  triggers = rt::kNoHandle;
  if (runtime.maps().exists(shown_)) runtime.maps().destroy(shown_);
  shown_ = rt::kNoHandle;
}

void ObjTriggers::on_mouse_wheel_up() { position_y = wheel_rows(rows_view(), caller(), position_y, -1); }
void ObjTriggers::on_mouse_wheel_down() { position_y = wheel_rows(rows_view(), caller(), position_y, 1); }

// The kind travels as the menu's field number and comes back in answer->field. One record is
// remembered at a time, so a new call replaces the last; the add row passes kNoHandle because it
// has no record yet.
void ObjTriggers::ask(MenuKind kind, rt::Handle record, menus::MenuList list, bool key_capture) {
  menus::ObjShowMenu& menu = asks_.open(context(), *this, static_cast<std::int64_t>(kind), std::move(list));
  if (key_capture) menu.set_keyboard_type(true);
  asking_record_ = record;
}

void ObjTriggers::on_user_event(int index) {
  ToolWindow::on_user_event(index);
  if (index == kLoadRewardsEvent) load_rewards();
  if (index == menus::kMenuAnswerEvent) apply_menu_choice();
}

// The answer's code may be a number or a string, and some kinds store the shown text instead. A
// code of the wrong type for its kind leaves the record as it was.
void ObjTriggers::apply_menu_choice() {
  const std::optional<DropDownAnswer> answer = asks_.take(context());
  if (!answer) return;
  rt::Runtime& runtime = context().runtime();
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const double* number = std::get_if<double>(&answer->code);
  const auto kind = static_cast<MenuKind>(answer->field);
  if (kind == MenuKind::AddTrigger) {
    if (!number) return;
    lists.add(triggers, static_cast<double>(model::new_trigger_record(runtime, *number)));
    // The handle goes in as a plain number; the mark makes it a record. Without it draw_list would
    // show an empty band and write_back would pass it over. With three rows before, the size is
    // now 4 and the mark goes on index 3.
    lists.mark_map(triggers, static_cast<std::ptrdiff_t>(lists.size(triggers)) - 1);
    return;
  }
  // The row's record, if it is still in the list.
  const rt::Handle record = asking_record_;
  asking_record_ = rt::kNoHandle;
  // Looked up by handle, not by row number, so the answer finds its record even when rows were
  // moved while the menu was open.
  if (record == rt::kNoHandle || !maps.exists(record) ||
      lists.find_index(triggers, static_cast<double>(record)) < 0)
    return;
  switch (kind) {
    case MenuKind::ObsConnection: maps.set(record, keys::obs, answer->text); break;
    case MenuKind::Key:
      if (number) maps.set(record, keys::key, *number);
      break;
    // The key `type` holds the text itself for a program event, but a number for the event kinds
    // below.
    case MenuKind::ProgramEvent: maps.set(record, keys::type, answer->text); break;
    case MenuKind::Reward:
      // Titles carry 1; "Empty" and the accounts' entries are no title.
      if (number && *number > 0.5) maps.set(record, keys::redeemname, answer->text);
      break;
    case MenuKind::ObsEvent:
      if (const std::string* name = std::get_if<std::string>(&answer->code)) maps.set(record, keys::updatetype, *name);
      break;
    case MenuKind::EventKind:
      if (number) maps.set(record, keys::type, *number);
      break;
    case MenuKind::AddTrigger: break;
  }
}

void ObjTriggers::load_rewards() {
  rt::MapStore& maps = context().runtime().maps();
  const rt::Handle accounts = s_.twitch_connection ? *s_.twitch_connection : rt::kNoHandle;
  // Set once an account passes the test, whether or not a request follows. With one "Normal"
  // account and one of another type, a single request goes out and the user sees the clickSelect
  // text.
  bool qualified = false;
  if (maps.exists(accounts)) {
    for (const auto& item : maps.items(accounts)) {
      if (!item.value.is_number() || !maps.is_map(accounts, item.key)) continue;
      const rt::Handle account = item.value.handle();
      // Only affiliates and partners have channel points.
      if (maps.find(account, model::twitch_account_keys::broadcaster_type).to_text() == "Normal") continue;
      qualified = true;
      // An account without the scope is told by the request itself.
      if (s_.load_rewards) s_.load_rewards(item.key);
    }
  }
  context().alert(context().text("Triggers", qualified ? "clickSelect" : "noTwitchAccount"));
}

void ObjTriggers::write_back() {
  rt::Runtime& runtime = context().runtime();
  rt::ListStore& lists = runtime.lists();
  rt::MapStore& maps = runtime.maps();
  if (!lists.exists(triggers)) return;
  for (std::size_t i = 0; i < lists.size(triggers); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (!lists.is_map(triggers, at)) continue;
    const rt::Handle record = lists.get(triggers, at).handle();
    // Null for a type the editor does not know; such a record is handed over unchanged.
    const model::TriggerRecordType* type = model::trigger_record_type(maps.find(record, keys::trg));
    if (type && type->type == model::TriggerType::Hotkey)
      maps.set(record, keys::extrakeys, static_cast<double>(model::hotkey_extrakeys(runtime, record)));
    // An interval still being typed when Save was pressed.
    if (type && type->type == model::TriggerType::RepeatInterval) interval_floor(runtime, record);
  }
  const rt::Handle edited = triggers;
  const bool any = lists.size(edited) > 0;
  // The button takes the list over; of its flags only the trigger flag follows.
  const bool written = s_.target.write(
      s_.button,
      [&](rt::Handle button) {
        maps.set_list(button, model::button_keys::triggers, edited);
        const rt::Value old = maps.find(button, model::button_keys::functions);
        // The bound keeps the cast defined and the whole number exact, as doubles are exact up to
        // about 9.007e15. A missing, huge or NaN value counts as no flags.
        const auto flags = static_cast<std::int64_t>(old.is_number() && std::abs(old.real()) < 9e15 ? old.real() : 0);
        // Cleared first, then set again if the list has rows, leaving the other bits alone. Were
        // the trigger bit 4, flags of 5 would become 1 for an empty list and 5 otherwise.
        const std::int64_t kept = flags & ~static_cast<std::int64_t>(model::button_flag::kHasTriggers);
        maps.set(button, model::button_keys::functions,
                 static_cast<double>(any ? kept | model::button_flag::kHasTriggers : kept));
      },
      deck_editor::ButtonTarget::Flags::EditKeeps);
  // After a failed write the window still owns the list and on_destroy frees it; keeping the
  // handle after a successful one would have it destroy the button's list.
  if (written) triggers = rt::kNoHandle;
}

ObjTriggers* open(const frame::Opener& opener, Context& context, Services services) {
  // Tested before `services` is moved from, and before a window exists that would need closing
  // again.
  if (services.target.read(services.button) == rt::kNoHandle) return nullptr;
  return frame::open_window<ObjTriggers>(opener, -200, context, std::move(services));
}

}  // namespace ui::trigger_editor
