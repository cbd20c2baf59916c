/*
 * Runs the handler that belongs to a menu code. dispatch_menu_action takes the code out of the
 * menu's answer, find_menu_action searches the sorted table for it, and the handler receives the
 * code as well, so one handler can serve several entries. Deck, window and extension entries pass
 * the code on to hooks in MenuServices; the others do their work here and report problems by
 * message box or toast. bridge_path and tuvimpanel_socket are references, so each handler sees
 * their current values.
 */
#include "ui/windows/main_window/menu_actions.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "extensions/bridge_page.h"
#include "model/decks/backup.h"
#include "platform/launcher.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/files/ini.h"
#include "runtime/files/regular_file.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "runtime/system/open_url.h"
#include "ui/windows/main_window/main_window_state.h"

namespace ui::main_window {

namespace {

// A Bridge page is a web page, never this large.
constexpr std::int64_t kMaxBridgePageBytes = 64 << 20;

std::string text_of(MenuServices& s, std::string_view section, std::string_view key) {
  return s.context.text(section, key);
}

void toast(MenuServices& s, const std::string& text) { s.context.alert(text); }
// A message box the dispatcher does not wait for.
void message(MenuServices& s, const std::string& text) {
  s.context.dialogs().show_message_async(text, rt::Side::Program);
}

// An empty path, as before any page is chosen, counts as no file without asking the file service.
bool is_file(MenuServices& s, const std::string& path) {
  return !path.empty() && s.context.runtime().files().file_exists(path);
}

// A message about a missing file, with where the program looked for it: a
// new user learns which folder the file belongs in.
void missing_file(MenuServices& s, const std::string& text, const std::string& path) {
  // The slash stays with the folder: "/opt/app/page.html" gives "/opt/app/" and "page.html". A
  // path without a slash is all name and leaves the folder empty.
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  message(s, text + "\n\n" + s.context.text("generalAlerts", "lookedForFile", name, folder));
}

// Before any page is chosen, the page is looked for in the program folder.
void no_bridge(MenuServices& s) {
  missing_file(s, text_of(s, "Bridge", "notFound"),
               s.bridge_path.empty() ? s.program_folder + std::string(extensions::kProgramFolderPage) : s.bridge_path);
}

// Marks codes that are known but do nothing. dispatch_menu_action compares against this function
// and reports such a code as not run.
void nothing(MenuServices&, int, const std::string&) {}

// The hook must be set before a deck code is dispatched: calling an empty std::function throws.
// The same holds for the window and extension hooks below.
void deck_action(MenuServices& s, int code, const std::string&) { s.deck_action(code); }

// The window takes the input from obj_main, and gives it back when it closes.
void tool_window(MenuServices& s, int code, const std::string&) { s.open_window(code); }

void extension_action(MenuServices& s, int code, const std::string& text) { s.extension_action(code, text); }

// Asks before replacing a page that still exists, then accepts the chosen file only if its text
// holds the current marker. On every other path bridge_path and settings.ini stay as they were.
void select_bridge(MenuServices& s, int, const std::string&) {
  rt::DialogService& dialogs = s.context.dialogs();
  // Paths keep their letter case: Linux tells "Bridge.html" from "bridge.html".
  if (is_file(s, s.bridge_path) &&
      !dialogs.show_question(s.context.text("Bridge", "selectNewOne", s.bridge_path)))
    return;
  const std::string chosen = dialogs.get_open_filename("HTML|*.html", s.bridge_path);
  // A dialog that ends without an existing file changes nothing and shows no message.
  if (!is_file(s, chosen)) return;
  auto page = rt::RegularFile::open(chosen, kMaxBridgePageBytes);
  std::optional<std::string> text;
  if (page.is_open()) text = page.read_all();
  // Reached with no text when the page did not open. An empty file that was read does have a text,
  // and falls through to the last message instead.
  if (!text) return message(s, text_of(s, "Bridge", "isCorrupted"));
  if (text->find("<!--Bridge V") != std::string::npos) {
    // This writes through the reference, so the owner of the path sees the new page at once; the
    // ini entry below keeps it beyond this run.
    s.bridge_path = chosen;
    rt::IniStore& ini = s.context.runtime().ini();
    const rt::Handle settings = ini.open("settings.ini");
    ini.write_string(settings, "settings", "bridge_path", chosen);
    ini.close(settings);
    toast(s, s.context.text("Bridge", "newSelected", chosen));
    return;
  }
  // The second marker tells an outdated page from a file that has neither marker, which is
  // reported as corrupted.
  message(s, text_of(s, "Bridge", text->find("<!--Zentrovaxil V") != std::string::npos ? "isOutdated" : "isCorrupted"));
}

// Shows the message itself when the socket is -1, so a caller only has to return on false.
bool app_server_open(MenuServices& s) {
  if (s.tuvimpanel_socket != -1) return true;
  message(s, text_of(s, "Bridge", "allowedIsOff"));
  return false;
}

void report_start(MenuServices& s, const platform::StartResult& result) {
  if (!result.started) toast(s, result.error);
}

void open_bridge(MenuServices& s, int, const std::string&) {
  // The file is checked before the server: with both missing, the user hears about the page first.
  if (!is_file(s, s.bridge_path)) return no_bridge(s);
  if (!app_server_open(s)) return;
  report_start(s, s.context.launcher().open(s.bridge_path));
}

void copy_bridge_path(MenuServices& s, int, const std::string&) {
  if (!is_file(s, s.bridge_path)) return no_bridge(s);
  s.context.clipboard().set_text(s.bridge_path);
  toast(s, text_of(s, "Bridge", "copiedToClipboard"));
}

// The file browser is shown the page's folder: no Linux file browser takes
// "select this file" the same way everywhere.
void reveal_bridge(MenuServices& s, int, const std::string&) {
  if (!is_file(s, s.bridge_path)) return no_bridge(s);
  report_start(s, s.context.launcher().open(platform::folder_of(s.bridge_path)));
}

void open_address(MenuServices& s, const std::string& address) {
  // The address is checked before the launcher sees it. A refusal ends in a toast that names the
  // address and the reason.
  const rt::UrlRefusal refusal = rt::url_refusal_of(address);
  if (refusal != rt::UrlRefusal::None)
    return toast(s, s.context.text("programAlerts", "addressRefused", address,
                                   s.context.text("programAlerts", core::url_refusal_key(refusal))));
  report_start(s, s.context.launcher().open(address));
}

// The default case serves kDruvoDeckStore, the one other code the table sends here. A new web page
// entry needs its own case, or it opens the store page.
void web_page(MenuServices& s, int code, const std::string&) {
  const MenuAddresses& a = s.addresses;
  switch (code) {
    case menu_code::kOfficialExtensions: return open_address(s, a.official_extensions);
    case menu_code::kOutsideExtensionsA: return open_address(s, a.outside_extensions_a);
    case menu_code::kOutsideExtensionsB: return open_address(s, a.outside_extensions_b);
    default: return open_address(s, a.druvo_deck_store);
  }
}

void open_druvo_deck(MenuServices& s, int, const std::string&) {
  // Both joins rely on the trailing "/" of program_folder and of the folder constant; without them
  // the names would run together.
  const std::string folder = s.program_folder + kDruvoDeckFolder;
  const std::string program = folder + kDruvoDeckProgram;
  if (!s.context.launcher().is_program(program))
    return missing_file(s, s.context.text("Tuvimpanel", "isMissing", "\"" + std::string(kDruvoDeckProgram) + "\""),
                        program);
  if (!app_server_open(s)) return;
  report_start(s, s.context.launcher().start({program}, s.program_folder));
}

// The address comes from the interfaces: what the user had on the clipboard
// is replaced only by the address itself.
void copy_lan_address(MenuServices& s, int, const std::string&) {
  const std::string address = s.context.launcher().lan_address();
  // An empty address stops the test before the clipboard is touched, and a failed copy gives the
  // same message as no address.
  if (!address.empty() && s.context.clipboard().set_text(address))
    toast(s, text_of(s, "generalAlerts", "lapIPCopied"));
  else
    toast(s, text_of(s, "generalAlerts", "lanIPFail"));
}

void save_backup(MenuServices& s, int, const std::string&) { model::scr_backup_save(s.context.runtime()); }

void load_backup(MenuServices& s, int, const std::string&) {
  // Stands in while the decks are not loaded. Being static, it outlives the call, so a reference
  // to it stays valid.
  static const model::Decks kNoDecks;
  model::scr_backup_load(s.context.runtime(), s.core, s.decks ? *s.decks : kNoDecks, s.context.alerts());
}

// Must stay ascending by code, because find_menu_action searches it by halves. kMenuActionCount
// has to match the entries: a larger count would fill the end with code 0 and null handlers and
// break the order.
constexpr std::array<MenuAction, kMenuActionCount> kActions{{
    {menu_code::kAddDeck, deck_action},
    {menu_code::kPasteDeck, deck_action},
    {menu_code::kEditDeck, deck_action},
    {menu_code::kDeleteDeck, deck_action},
    {menu_code::kCopyDeck, deck_action},
    {menu_code::kDuplicateDeck, deck_action},
    {menu_code::kDeckReport, deck_action},
    {menu_code::kSettings, tool_window},
    {menu_code::kReservedBottom, nothing},
    {menu_code::kObsWindow, tool_window},
    {menu_code::kTwitchWindow, tool_window},
    {menu_code::kYouTubeWindow, tool_window},
    {menu_code::kVariableViewer, tool_window},
    {menu_code::kOngoingButtons, tool_window},
    {menu_code::kAbout, tool_window},
    {menu_code::kSelectBridge, select_bridge},
    {menu_code::kInstallExtension, extension_action},
    {menu_code::kInstalledExtensions, extension_action},
    {menu_code::kOpenBridge, open_bridge},
    {menu_code::kUninstallExtension, extension_action},
    {menu_code::kReinstallExtensions, extension_action},
    {menu_code::kCopyBridgePath, copy_bridge_path},
    {menu_code::kRevealBridge, reveal_bridge},
    {menu_code::kOfficialExtensions, web_page},
    {menu_code::kOutsideExtensionsA, web_page},
    {menu_code::kOutsideExtensionsB, web_page},
    {menu_code::kInstallExtensionFolder, extension_action},
    {menu_code::kOpenDruvoDeck, open_druvo_deck},
    {menu_code::kLanAddress, copy_lan_address},
    {menu_code::kDruvoDeckStore, web_page},
    {menu_code::kSaveBackup, save_backup},
    {menu_code::kLoadBackup, load_backup},
    {menu_code::kHeading, nothing},
}};

}  // namespace

const std::array<MenuAction, kMenuActionCount>& menu_actions() { return kActions; }

const MenuAction* find_menu_action(double code) {
  // Codes arrive as doubles. 3.5 and NaN differ from their floor, while infinity equals its own
  // and needs the first test.
  if (!std::isfinite(code) || code != std::floor(code)) return nullptr;
  // Finds the first entry not below the code, which need not be the code itself: 7 lands on 100
  // and yields null, and 1000 runs past the end.
  auto found = std::lower_bound(kActions.begin(), kActions.end(), code,
                                [](const MenuAction& a, double c) { return a.code < c; });
  return found != kActions.end() && found->code == code ? &*found : nullptr;
}

// True means that a handler ran, not that it succeeded: opening a missing page shows its message
// and still returns true.
bool dispatch_menu_action(MenuServices& services, const MenuCode& option, const std::string& text) {
  const double* code = std::get_if<double>(&option);
  if (!code) return false;
  const MenuAction* action = find_menu_action(*code);
  if (!action || action->handler == nothing) return false;
  action->handler(services, action->code, text);
  return true;
}


}  // namespace ui::main_window
