// The state of one popup menu and the passes that work on it: the layout
// and scroll steps, the drawing of the layers, the search. The menu object
// (popup_menu.h) runs them from its events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/frame/instances.h"
#include "ui/menus/menu_list.h"
#include "ui/text_box/text_box.h"

namespace ui {
class Context;
}

namespace ui::menus {

// Row heights, shared by the layout, the scroll steps and the drawing.
inline constexpr double kTopSpace = 2;
inline constexpr double kItemRow = 21;
inline constexpr double kLabelRow = 18;
inline constexpr double kSeparatorRow = 8;
// A layer opens this far left of and above the pointer (edges permitting).
inline constexpr double kLeftOfPointer = 20;
inline constexpr double kAbovePointer = 10;
// An item takes the pointer in a band of one row this far below its drawn row.
inline constexpr double kRowHitDrop = 3;
// Rows may take this much before a layer scrolls; a scrolling layer adds
// an arrow strip of kItemRow above and below.
inline constexpr double kMaxRows = 406;
inline constexpr double kSlide = 60;        // pixels a slide between layers runs
inline constexpr double kSlideStep = 10;    // per drawn frame
inline constexpr std::size_t kMaxResults = 20;
// The window id of the menus' search box: no tool window takes it, and only
// one menu takes input at a time.
inline constexpr std::int64_t kMenuWindowId = 0xFFFFF;

double row_height(RowKind kind);

// One open layer: its content area, the panel being drawn 10 px around it.
struct Layer {
  double xx = 0, yy = 0, width = 0, height = 0;
  long long position = 0;  // the first entry in view
  bool scrollable = false;
  bool at_max = false;     // scrolled to its end
  // The entry whose sub-menu is the next layer (for layers below the innermost).
  std::size_t menu_layer = 0;
};

// Single characters' advances in the current font, for measuring and
// cutting texts of any length at the cost of what is shown.
class CharAdvances {
 public:
  double of(Context& context, std::string_view character);
  // The width of the text by its characters' advances, stopping once past `cap`.
  double width_up_to(Context& context, std::string_view text, double cap);
  // The font's width of the text, or cap for a text wider than that.
  double bounded_width(Context& context, const std::string& text, double cap);
  // The text as a row of `room` pixels shows it: whole when it fits (by the
  // font's own measure), else cut with an ellipsis.
  std::string fit(Context& context, const std::string& text, double room);

 private:
  int font_ = -2;
  std::vector<double> ascii_ = std::vector<double>(128, -1);
  std::vector<std::pair<std::string, double>> others_;
};

struct SearchResult {
  const MenuEntry* entry;  // in main_list's tree, which outlives the results
};

struct MenuState {
  MenuList main_list;
  rt::InstanceId master_id = 0;  // the opener
  int force_size = 0;            // rows the layout keeps room for near the bottom edge
  int menu_layer_position = 0;   // the innermost open layer
  std::vector<Layer> layers = std::vector<Layer>(1);  // grows with the deepest layer opened
  double move = 0;               // slide still to run
  bool back = false;             // the slide goes back to the parent layer
  // 1 a choice is handed over when the menu closes, -1 the answer was given
  // already (a captured key), 0 none.
  int selected = 0;
  const MenuEntry* chosen = nullptr;
  bool keyboard_type = false;    // key capture: the next key is the answer
  long long clickable = -1;      // the item (or search result) under the pointer
  double extra_y = 0;
  // Search: the box's text is search_box.text_box[0].
  text_box::BoxOwner search_box;
  std::string last_search;
  std::vector<SearchResult> search_list;
  double max_length = 0;  // widest result
  CharAdvances advances;

  MenuState();
  Layer& layer(int j);  // made on first use
  const std::string& search_text() const { return search_box.text_box[0]; }
  void set_search_text(std::string text) { search_box.text_box[0] = std::move(text); }
};

// The widest a layer's text may be in this window: a layer, its search box
// and its results never reach past the window's edges.
double widest_layer_text(const Context& context);

// The list shown by layer j.
const MenuList& layer_list(const MenuState& state, int j);

// User event 0: lays out the innermost layer at the pointer.
void layout_layer(Context& context, MenuState& state);
// User events 1 and 2: one scroll step of the innermost layer.
void scroll_up(MenuState& state);
void scroll_down(MenuState& state);
// User event 3.
void clear_results(MenuState& state);

// What the pointer is over now, on the places the last drawn frame gave the
// rows: the innermost layer's entry, or the search result; -1 for none. A
// press asks afresh, so a tap that moves the pointer and presses in one frame
// takes the entry it landed on.
long long entry_under_pointer(const Context& context, const MenuState& state);
long long result_under_pointer(const Context& context, const MenuState& state);

// The Draw End event: the layers, then the search box and results.
void draw_layers(Context& context, MenuState& state);
void draw_search(Context& context, MenuState& state);

// Appends the entries of `source` whose lower-cased text contains `text`
// (lower case already) to `results`, depth first, at most kMaxResults, no
// text twice; sub-menu items count only when `with_sub_menus`.
void scr_search_showmenu(Context& context, MenuState& state, const MenuList& source, const std::string& text,
                         bool with_sub_menus);

// The frame of a layer or of the results around a content area: the
// darkening shadow ring and border 10 px outside it, the body, the gradient.
void draw_menu_panel(Context& context, double left, double top, double right, double bottom);

// The room a layer's rows give their texts.
inline constexpr double kRowTextPadding = 28;

// Font 1 or font 3 of the assets, when there are any.
void use_font(Context& context, bool label_font);

}  // namespace ui::menus
