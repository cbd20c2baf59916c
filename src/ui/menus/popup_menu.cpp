/*
 * Opens a popup menu, turns its events into layout, scrolling, drawing and layer changes, and
 * hands the answer to the opener. open_menu fills the state and then triggers the layout; later a
 * press or a captured key gives an answer, or a press elsewhere closes the menu without one. A
 * chosen entry is only remembered and is delivered from on_destroy, whereas a captured key is
 * delivered at once. Either way the show_menu fields of the context are written before the
 * opener's answer event runs, as that is where the answer lies.
 */
#include "ui/menus/popup_menu.h"

#include <algorithm>
#include <utility>

#include "runtime/graphics/input.h"
#include "ui/context.h"
#include "ui/frame/window.h"
#include "ui/widgets/click.h"

namespace ui::menus {

namespace {

constexpr int kLayout = 0;
constexpr int kStepUp = 1;
constexpr int kStepDown = 2;
constexpr int kClearResults = 3;
constexpr double kArrowStrip = 19;
constexpr std::size_t kForcedRows = 10;

}  // namespace

// Three plain items give 3, but one sub-menu among the first ten entries gives the full 10, even
// in a shorter list.
int force_size_of(const MenuList& list) {
  const std::size_t f = std::min(list.size(), kForcedRows);
  for (std::size_t e = 0; e < f; ++e)
    if (list.entries[e].sub) return static_cast<int>(kForcedRows);
  return static_cast<int>(f);
}

ObjShowMenu& open_menu(Context& context, MenuList list, rt::Instance& opener) {
  ObjShowMenu& menu = opener.instances().create<ObjShowMenu>(context);
  menu.set_depth(ObjShowMenu::kDepth);
  // Must come before the move below, which empties the list.
  menu.state_.force_size = force_size_of(list);
  menu.state_.main_list = std::move(list);
  menu.state_.master_id = opener.id();
  // Cancels a hand-back still pending, such as a window's opened two frames ago.
  opener.set_alarm(frame::kInputAlarm, rt::kAlarmOff);
  // The layout reads main_list and force_size, so it runs only after both are set.
  menu.user_event(kLayout);
  return menu;
}

void ObjShowMenu::on_create() {
  // Stands until open_menu puts in the opener's id.
  state_.master_id = id();
  // No text box keeps the keyboard while a menu is open.
  context_.text_box_id = kNoWidget;
}

void ObjShowMenu::on_destroy() {
  rt::Instance* opener = instances().find(state_.master_id);
  // Set with or without a choice, since open_menu turned this alarm off.
  if (opener) opener->set_alarm(frame::kInputAlarm, 1);
  if (state_.selected == 1 && state_.chosen) {
    // Text and code are copied out because chosen points into main_list, which is freed at the end
    // of this method.
    context_.show_menu_text = state_.chosen->text;
    context_.show_menu_option = state_.chosen->code;
    context_.show_menu_from = id();
    // The opener may have gone while the menu was open; its answer goes nowhere then.
    if (opener && opener->alive()) opener->user_event(kMenuAnswerEvent);
  }
  context_.text_box_id = kNoWidget;
  // The pointers into the tree are dropped before the tree itself.
  state_.chosen = nullptr;
  clear_results(state_);
  state_.main_list = MenuList();
}

void ObjShowMenu::on_user_event(int index) {
  switch (index) {
    case kLayout: layout_layer(context_, state_); break;
    case kStepUp: scroll_up(state_); break;
    case kStepDown: scroll_down(state_); break;
    case kClearResults: clear_results(state_); break;
    default: break;
  }
}

void ObjShowMenu::on_draw_end() {
  // The search runs inside draw_search, so results too are refreshed only on frames that draw.
  if (!context_.update_visual) return;
  draw_layers(context_, state_);
  draw_search(context_, state_);
}

void ObjShowMenu::on_key_pressed(int code) {
  // Both rules run from the any-key call so that Backspace's comes first.
  if (code != rt::vk::kAnyKey) return;
  const rt::Input& input = context_.input();
  // The search box deletes a character later in this frame: only an
  // already empty search goes back a layer.
  if (input.key_pressed(rt::vk::kBackspace) && state_.search_text().empty() && state_.menu_layer_position > 0)
    go_back();
  if (!state_.keyboard_type) return;
  // A captured key has no text; its code alone is the answer.
  context_.show_menu_text.clear();
  context_.show_menu_option = static_cast<double>(input.last_key());
  context_.show_menu_from = id();
  if (rt::Instance* opener = instances().find(state_.master_id)) opener->user_event(kMenuAnswerEvent);
  // Keeps on_destroy from sending a second answer.
  state_.selected = -1;
  // The opener's event may already have destroyed the menu.
  if (alive()) destroy();
}

void ObjShowMenu::on_global_mouse_pressed(rt::MouseButton button) {
  if (button == rt::MouseButton::Left) left_press();
}

void ObjShowMenu::on_mouse_wheel_up() { user_event(kStepUp); }
void ObjShowMenu::on_mouse_wheel_down() { user_event(kStepDown); }

// The position must be above 0, which both callers check. It drops at once, and the slide then
// runs its 60 px at 10 a drawn frame, six frames. Going deeper differs: left_press sets only
// menu_layer and move and leaves the position alone.
void ObjShowMenu::go_back() {
  --state_.menu_layer_position;
  state_.back = true;
  state_.move = kSlide;
}

// The entry must belong to main_list's tree, because the pointer is read again when the menu is
// destroyed.
void ObjShowMenu::choose(const MenuEntry& entry) {
  state_.chosen = &entry;
  state_.selected = 1;
  destroy();
}

void ObjShowMenu::left_press() {
  // Presses are ignored during a slide.
  if (state_.move != 0) return;
  const int k = state_.menu_layer_position;
  const Layer& layer = state_.layer(k);
  const MenuList& list = layer_list(state_, k);
  state_.clickable = state_.search_list.empty() ? entry_under_pointer(context_, state_)
                                                 : result_under_pointer(context_, state_);
  if (!state_.search_list.empty()) {
    // A press beside the results ends only the search. The menu stays open, and the next
    // draw_search finds the text empty and clears the list.
    if (state_.clickable < 0 || static_cast<std::size_t>(state_.clickable) >= state_.search_list.size()) {
      state_.set_search_text("");
      return;
    }
    const MenuEntry& result = *state_.search_list[static_cast<std::size_t>(state_.clickable)].entry;
    if (!result.sub) return choose(result);
    // A sub-menu result is always an entry of the innermost layer's own list.
    for (std::size_t e = 0; e < list.size(); ++e)
      if (list.entries[e].sub.get() == result.sub.get()) {
        // Names the entry to open; layer_list follows it once the position is one deeper.
        state_.layer(k).menu_layer = e;
        state_.move = kSlide;
        clear_results(state_);
        state_.set_search_text("");
        return;
      }
    return;
  }
  // The search band above the innermost layer, key capture included.
  if (pointer_over(context_, HitBox::open(layer.xx - 15, layer.yy - 43, layer.xx + layer.width + 25, layer.yy))) return;
  const double left = layer.xx, right = layer.xx + layer.width, bottom = layer.yy + layer.height + 8;
  if (pointer_over(context_, HitBox::open(left, layer.yy, right, bottom))) {
    if (layer.scrollable) {
      if (pointer_over(context_, HitBox::open(left, layer.yy, right, layer.yy + kArrowStrip))) user_event(kStepUp);
      if (pointer_over(context_, HitBox::open(left, layer.yy + layer.height - kArrowStrip, right, bottom)))
        user_event(kStepDown);
    }
    // With no entry under the pointer, a press inside the layer does nothing more and the menu
    // stays open.
    if (state_.clickable >= 0 && static_cast<std::size_t>(state_.clickable) < list.size()) {
      const auto e = static_cast<std::size_t>(state_.clickable);
      if (list.entries[e].sub) {
        state_.layer(k).menu_layer = e;
        state_.move = kSlide;
      } else {
        choose(list.entries[e]);
      }
    }
    return;
  }
  // A press on the parent layer returns to it instead of closing the menu.
  if (k != 0) {
    const Layer& parent = state_.layer(k - 1);
    if (pointer_over(context_, HitBox::open(parent.xx, parent.yy, parent.xx + parent.width, parent.yy + parent.height))) {
      go_back();
      return;
    }
  }
  // A press anywhere else closes the menu with selected still 0, so the opener gets its input
  // alarm but no answer event.
  destroy();
}

}  // namespace ui::menus
