// The main window's menu actions (the menu answer event of obj_main): one table from
// menu code to handler. Every menu of the main window, the bottom options
// and the side bar's copy, duplicate and About icons end here with a code in
// the Context's show_menu_option.
//
//   MenuServices services{...};
//   dispatch_menu_action(services, context.show_menu_option, context.show_menu_text);
//
// Outside effects go through the Context's services: dialogs, the
// clipboard, the launcher; the decks, the windows and the extensions
// through the hooks obj_main sets.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>

#include "ui/context.h"

namespace core {
struct CoreState;
}
namespace model {
struct Decks;
}
namespace ui::main_window {

struct MainWindowState;

// The codes (main_menu_action).
namespace menu_code {
inline constexpr int kAddDeck = 0, kPasteDeck = 1, kEditDeck = 2, kDeleteDeck = 3, kCopyDeck = 4,
                     kDuplicateDeck = 5, kDeckReport = 6;
inline constexpr int kSettings = 100, kReservedBottom = 101, kObsWindow = 102, kTwitchWindow = 103,
                     kYouTubeWindow = 104, kVariableViewer = 105, kOngoingButtons = 106, kAbout = 107;
inline constexpr int kSelectBridge = 200, kInstallExtension = 201, kInstalledExtensions = 202,
                     kOpenBridge = 203, kUninstallExtension = 204, kReinstallExtensions = 205,
                     kCopyBridgePath = 206, kRevealBridge = 207, kOfficialExtensions = 208,
                     kOutsideExtensionsA = 209, kOutsideExtensionsB = 210, kInstallExtensionFolder = 211;
inline constexpr int kOpenDruvoDeck = 300, kLanAddress = 301, kDruvoDeckStore = 302;
inline constexpr int kSaveBackup = 400, kLoadBackup = 401;
inline constexpr int kHeading = 999;
// The bottom bar's options, slot by slot; the reserved slot is never shown.
inline constexpr std::array kBottomOptions{kSettings,      kReservedBottom, kObsWindow,     kTwitchWindow,
                                           kYouTubeWindow, kVariableViewer, kOngoingButtons};
}  // namespace menu_code

// The web pages the menus open; settings of the build.
struct MenuAddresses {
  std::string official_extensions = "https://druvo.app/extensions";
  std::string outside_extensions_a = "https://extensions.streamkit.community/druvo";
  std::string outside_extensions_b = "https://druvo-addons.github.io/";
  std::string druvo_deck_store = "https://play.google.com/store/apps/details?id=app.druvo.deck";
  // The status panel's two banners.
  std::string donation = "https://druvo.app/donate";
  std::string community_chat = "https://druvo.app/community";
};

// Where DRUVO Deck lives: its folder in the program folder, and its program.
inline constexpr const char* kDruvoDeckFolder = "DRUVO Deck/";
inline constexpr const char* kDruvoDeckProgram = "DRUVO Deck";

// The actions' own targets; texts, toasts, dialogs, the clipboard and the
// launcher are the Context's.
struct MenuServices {
  MenuServices(core::CoreState& core_, Context& context_, MainWindowState& state_, std::string program_folder_,
               std::string& bridge_path_, const double& tuvimpanel_socket_)
      : core(core_),
        context(context_),
        state(state_),
        program_folder(std::move(program_folder_)),
        bridge_path(bridge_path_),
        tuvimpanel_socket(tuvimpanel_socket_) {}

  // The catalogue and texts a backup is loaded with.
  core::CoreState& core;
  Context& context;
  MainWindowState& state;
  // The program folder, ending with "/".
  std::string program_folder;
  // The Bridge page; kept in settings.ini when the user picks another.
  std::string& bridge_path;
  // The app server's socket, -1 while it is closed.
  const double& tuvimpanel_socket;
  // Null until the decks are loaded: backups then have nothing to erase.
  const model::Decks* decks = nullptr;
  MenuAddresses addresses;

  std::function<void(int code)> deck_action;      // 0 to 6
  // The program's table of windows by menu code.
  std::function<void(int code)> open_window;  // 100, 102 to 107
  std::function<void(int code, const std::string& text)> extension_action;  // 201, 202, 204, 205, 211
};

using MenuHandler = void (*)(MenuServices& services, int code, const std::string& text);

struct MenuAction {
  int code;
  MenuHandler handler;
};

inline constexpr std::size_t kMenuActionCount = 33;
// Every code, ascending.
const std::array<MenuAction, kMenuActionCount>& menu_actions();
// The entry of a code, or null.
const MenuAction* find_menu_action(double code);

// The menu answer event of obj_main. A code in no entry (a text, -1, 7, 1000) does
// nothing; nor do 101 and 999. False when nothing ran.
bool dispatch_menu_action(MenuServices& services, const MenuCode& option, const std::string& text);

}  // namespace ui::main_window
