/*
 * Draws the main window's left bar with its twelve icons and, in the same pass, acts on the icon
 * that was pressed. kIcons holds place, frame and label key for the drawing, and the icon's index
 * in it picks the action in the switch. Actions run through the callbacks of SideMenuActions, by
 * menu code through dispatch, or by opening one of three menus built here. The state's allow_click
 * is shared along the way: opening a menu clears it, which the icons drawn later in that pass see.
 */
#include "ui/windows/main_window/side_menu.h"

#include <array>

#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/menus/popup_menu.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/widgets/alert.h"
#include "ui/widgets/buttons.h"
#include "ui/windows/main_window/main_window_state.h"
#include "ui/windows/main_window/menu_actions.h"

namespace ui::main_window {

namespace {

// Added to each right-hand edge in the wide layout: the bar's body then ends at 34 + 130 = 164.
constexpr double kWideExtra = 130;

// The icons by what they do, in drawing order.
enum SideIcon : std::size_t { Add, Edit, Delete, MoveLeft, MoveRight, Copy, Duplicate, Paste, DruvoDeck, Bridge, Backup, About };

// The order must match SideIcon, since the index is cast to it. It is not the order down the bar:
// duplicate comes before pasteDeck here but stands below it, at 234 against 207.
constexpr std::array<SideMenuIcon, kSideMenuIcons> kIcons{{
    {60, 23, "addNewDeck", false},
    {25, 27, "editDeck", true},
    {87, 24, "deleteDeck", true},
    {120, 21, "moveLeft", true},
    {147, 22, "moveRight", true},
    {180, 25, "copyDeck", true},
    {234, 42, "duplicate", true},
    {207, 26, "pasteDeck", false},
    {287, 35, "tuvimPanel", false},
    {314, 36, "bridge", false},
    {341, 43, "backup", false},
    {367, 44, "about", false},
}};

// The shadow goes first and starts at 33 + w, so the bar painted afterwards covers its left end.
// Under subtractive blending grey darkens and black changes nothing, so the shadow fades out to
// the right. The blend mode must go back to Normal before the bar itself is drawn.
void draw_bar(rt::Display& d, double w, double height) {
  d.set_blend_mode(rt::BlendMode::Subtractive);
  const Colour grey = Colour::rgb(0x444444);
  d.draw_rectangle_colour(33 + w, 0, 54 + w, height, grey.runtime(), kBlack.runtime(), kBlack.runtime(), grey.runtime(), false);
  d.set_blend_mode(rt::BlendMode::Normal);
  d.set_colour(Colour::rgb(0x2A2A2A).runtime());
  d.draw_rectangle(0, -1, 34 + w, height, false);
  d.draw_rectangle_colour(0, -1, 31 + w, height, Colour::rgb(0x444444).runtime(), palette::kBody.runtime(),
                          Colour::rgb(0x252525).runtime(), palette::kBody.runtime(), false);
  d.set_colour(palette::kLightLine.runtime());
  d.draw_line(34 + w, -1, 34 + w, height);
  d.set_colour(kBlack.runtime());
  d.draw_line(35 + w, -1, 35 + w, height);
}

// Clearing allow_click keeps the press that opened the menu from also counting for the icons still
// to be drawn in this pass.
void open(Context& ui, MainWindowState& state, rt::Instance& obj_main, menus::MenuList list) {
  menus::open_menu(ui, std::move(list), obj_main);
  state.allow_click = 0;
}

}  // namespace

const std::array<SideMenuIcon, kSideMenuIcons>& side_menu_icons() { return kIcons; }

// Must agree with the 34 + w at which draw_bar ends the bar's body.
double side_menu_edge(const MainWindowState& state) { return 34 + (state.bigger != 0 ? kWideExtra : 0); }

menus::MenuList druvo_deck_menu(const Context& ui) {
  menus::MenuList list;
  list.add(ui.text("sideMenu", "openTuvimpanel"), double(menu_code::kOpenDruvoDeck));
  list.add(ui.text("sideMenu", "getLanIp"), double(menu_code::kLanAddress));
  list.add(ui.text("sideMenu", "androidVersion"), double(menu_code::kDruvoDeckStore));
  return list;
}

menus::MenuList bridge_menu(const Context& ui) {
  struct Entry {
    const char* key;
    int code;
  };
  static constexpr Entry kEntries[] = {
      {"selectBridge", menu_code::kSelectBridge},
      {"openInBrowser", menu_code::kOpenBridge},
      {"revealExplorer", menu_code::kRevealBridge},
      {"copyFullPath", menu_code::kCopyBridgePath},
      {"installExtensions", menu_code::kHeading},
      {"installExtension", menu_code::kInstallExtension},
      {"uninstallExtension", menu_code::kInstalledExtensions},
      {"installExtensionFolder", menu_code::kInstallExtensionFolder},
      {"reinstallAllExtensions", menu_code::kReinstallExtensions},
      {"downloadExtensions", menu_code::kHeading},
      {"officialExtensions", menu_code::kOfficialExtensions},
      // The outside author's collection, under the key that bears the author's name.
      {"jordanValeExtensions", menu_code::kOutsideExtensionsA},
  };
  menus::MenuList list;
  // Two entries share the code kHeading, so that code alone does not tell which of them it came
  // from.
  for (const Entry& entry : kEntries) list.add(ui.text("sideMenu", entry.key), double(entry.code));
  // Names an outside site: not translated.
  list.add("DRUVO Add-ons", double(menu_code::kOutsideExtensionsB));
  return list;
}

menus::MenuList backup_menu(const Context& ui) {
  menus::MenuList list;
  list.add(ui.text("sideMenu", "saveBackup"), double(menu_code::kSaveBackup));
  list.add(ui.text("sideMenu", "loadBackup"), double(menu_code::kLoadBackup));
  return list;
}

void draw_side_menu(Context& ui, MainWindowState& state,
                    rt::Instance& obj_main, std::size_t deck_count, const SideMenuActions& actions) {
  rt::Display& d = ui.display();
  const bool wide = state.bigger != 0;
  draw_bar(d, wide ? kWideExtra : 0, ui.window_height);
  if (ui.assets()) d.set_font(ui.assets()->font(FontId::normal));

  const double selected = state.selected_deck;
  const double decks = static_cast<double>(deck_count);
  const bool in_list = selected >= 0 && selected < decks;
  // An unset dispatch is skipped. The other actions are called without a test, so the caller must
  // set them: calling an empty std::function throws.
  auto dispatch = [&](int code) {
    if (actions.dispatch) actions.dispatch(code);
  };
  for (std::size_t i = 0; i < kIcons.size(); ++i) {
    const SideMenuIcon& icon = kIcons[i];
    // Greying only changes the icon's colour. Edit, Delete, the moves and Copy test the
    // selection's range again before acting, which also covers a selection past the end of the
    // list, such as 3 with three decks.
    const bool greyed = icon.needs_selection && selected == -1;
    // Built anew for each icon, because an action run earlier in the loop may have changed
    // allow_click.
    const Caller caller{obj_main.id(), state.allow_click != 0};
    const std::string label = wide ? ui.text("sideMenu", icon.label_key) : std::string();
    if (!draw_icon(ui, caller, kSideIconX, icon.y, icon.frame, greyed ? kDisabledIcon : kWhite, label)) continue;
    switch (static_cast<SideIcon>(i)) {
      case Add: actions.add_deck(); break;
      case Edit:
        if (in_list) actions.edit_deck();
        break;
      case Delete:
        if (in_list) actions.delete_deck();
        break;
      case MoveLeft:
        // The first deck has nowhere to go on the left and the last none on the right: with three
        // decks, 1 and 2 can move left, 0 and 1 can move right.
        if (selected > 0 && selected < decks) actions.move_left();
        break;
      case MoveRight:
        if (selected > -1 && selected < decks - 1) actions.move_right();
        break;
      case Copy:
        if (selected > -1 && selected < decks) dispatch(menu_code::kCopyDeck);
        break;
      case Duplicate: dispatch(menu_code::kDuplicateDeck); break;
      case Paste: actions.paste_deck(); break;
      case DruvoDeck: open(ui, state, obj_main, druvo_deck_menu(ui)); break;
      case Bridge: open(ui, state, obj_main, bridge_menu(ui)); break;
      case Backup: open(ui, state, obj_main, backup_menu(ui)); break;
      case About: dispatch(menu_code::kAbout); break;
    }
  }
}

}  // namespace ui::main_window
