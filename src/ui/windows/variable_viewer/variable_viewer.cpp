/*
 * Keeps the viewer's place in the tree of maps and carries out its edits. enter and climb change
 * the level and the path first; rebuild then takes the viewed map from object_level and lists its
 * keys, so it has to run after both. Deletions pass through refusal before they touch a container.
 * The drawing code calls these actions from its buttons and rows.
 */
#include "ui/windows/variable_viewer/variable_viewer.h"

#include <algorithm>

#include "net/router/connect_results.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/files/ini.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "runtime/text/text.h"
#include "ui/context.h"

namespace ui::variable_viewer {

namespace {

constexpr double kMargin = 100;
constexpr const char* kSettingsFile = "settings.ini";
constexpr const char* kSettingsSection = "settings";

}  // namespace

ObjVariableWindow::ObjVariableWindow(Context& context, Services services)
    : ToolWindow(context), services_(std::move(services)) {
  // search() reads element 0 without a check, so the box has to exist from the start.
  boxes.text_box.assign(1, "");
}

void ObjVariableWindow::copy(const std::string& copied, const char* confirmation) const {
  context().clipboard().set_text(copied);
  if (confirmation) context().alert(text("VariableViewer", confirmation));
}

void ObjVariableWindow::refit() {
  w_width = context().window_width - kMargin;
  w_height = context().window_height - kMargin;
  ToolWindow::refit();
}

void ObjVariableWindow::on_create() {
  ToolWindow::on_create();
  boxes.window_id = box_window_id();
  window_name = text("VariableViewer", "name");
  context().text_box_id = text_box::box_key(box_window_id(), 0);
  context().text_cursor = {0, 0};
  rt::IniStore& ini = runtime().ini();
  const rt::Handle settings = ini.open(kSettingsFile);
  sortByType = ini.read_real(settings, kSettingsSection, kSortSetting, 0) != 0;
  ini.close(settings);
  // Only the ids are fixed here: button_listed is asked again in each draw of the top level
  // whether a button still has its entry.
  varNameArray = persistent_button_ids(runtime().maps(), handle(services_.persistent_local));
}

void ObjVariableWindow::on_destroy() {
  rt::IniStore& ini = runtime().ini();
  const rt::Handle settings = ini.open(kSettingsFile);
  ini.write_real(settings, kSettingsSection, kSortSetting, sortByType ? 1 : 0);
  ini.close(settings);
  ToolWindow::on_destroy();
}

void ObjVariableWindow::on_key_pressed(int code) {
  ToolWindow::on_key_pressed(code);
  if (!alive()) return;
  // While the search holds text, Backspace leaves the level alone, so deleting letters does not
  // climb.
  if (code == rt::vk::kBackspace && search().empty() && variable_level != 0 && allow_click) {
    climb();
  } else if (code == rt::vk::kTab && context().text_box_id == kNoWidget) {
    close();
  }
}

void ObjVariableWindow::on_mouse_wheel_up() { position_y = wheel_rows(list_view(), caller(), position_y, -1); }

void ObjVariableWindow::on_mouse_wheel_down() { position_y = wheel_rows(list_view(), caller(), position_y, 1); }

void ObjVariableWindow::rebuild() {
  // heights_key includes this count, so row heights kept for the old order are not used for the
  // new list.
  ++list_builds_;
  variable_list.clear();
  const rt::MapStore& maps = runtime().maps();
  if (variable_level > 0 && static_cast<std::size_t>(variable_level) <= object_level.size()) {
    object = object_level[static_cast<std::size_t>(variable_level) - 1];
    if (maps.exists(object)) {
      const bool root = variable_view.find('.') == std::string::npos;
      KeyList list = build_key_list(maps, object, sortByType, root);
      variable_list = std::move(list.keys);
      amount = list.amount;
      return;
    }
  }
  // The top level, also when the map of this level has gone meanwhile.
  variable_level = 0;
  variable_view.clear();
  object = rt::kNoHandle;
}

void ObjVariableWindow::enter(rt::Handle map, std::string path) {
  // Climbing leaves the deeper handles in the stack. After a climb from level 3 to level 1 it
  // still holds three; cutting it to one before the push puts the new map at index 1, where
  // rebuild looks for level 2.
  object_level.resize(static_cast<std::size_t>(variable_level));
  object_level.push_back(map);
  ++variable_level;
  variable_view = std::move(path);
  rebuild();
  boxes.text_box[0].clear();
}

void ObjVariableWindow::climb() {
  if (variable_level == 0) return;
  --variable_level;
  // At level 0 rebuild clears the path itself.
  if (variable_level > 0) variable_view = climb_path(variable_view);
  rebuild();
}

void ObjVariableWindow::toggle_sort() {
  sortByType = !sortByType;
  rebuild();
}

bool ObjVariableWindow::is_global_root() const {
  // handle() gives kNoHandle for a null pointer, and the top level has that same value, so without
  // the first test the top level could pass for the global root.
  return object != rt::kNoHandle && object == handle(services_.global_variable);
}

std::string ObjVariableWindow::refusal(const rt::Value& key) const {
  const rt::MapStore& maps = runtime().maps();
  // A plain value is only a value, whoever wrote it, and the program writes
  // its own again. A map or list the program keeps (its own global lists,
  // or one it made) is state it reads and writes after the viewer has gone.
  const std::optional<rt::MapStore::Item> item = maps.find_item(object, key);
  if (!item || item->mark == rt::Mark::None) return {};
  if (is_global_root() && net::is_program_global_key(key))
    return context().text("VariableViewer", "programVariable", key);
  const rt::Handle child = item->value.handle();
  // A handle whose container is gone counts like a user's: there is nothing behind it for the
  // program to read, and its key can still be removed.
  const bool users = item->mark == rt::Mark::Map ? maps.users(child) || !maps.exists(child)
                                                 : runtime().lists().users(child) || !runtime().lists().exists(child);
  if (users) return {};
  return context().text("VariableViewer", "programVariable", key);
}

bool ObjVariableWindow::delete_entry(const rt::Value& key) {
  rt::MapStore& maps = runtime().maps();
  if (!maps.exists(object) || !maps.has(object, key)) return false;
  if (const std::string refused = refusal(key); !refused.empty()) {
    context().alert(refused);
    return false;
  }
  // A nested map or list goes with its key, and everything in it.
  maps.remove(object, key);
  // No rebuild is needed here: the map is now one key smaller than amount, and draw_map_rows lists
  // the keys again when it sees the difference.
  return true;
}

bool ObjVariableWindow::delete_element(const rt::Value& key, std::size_t position) {
  rt::MapStore& maps = runtime().maps();
  rt::ListStore& lists = runtime().lists();
  if (!maps.exists(object) || !maps.is_list(object, key)) return false;
  // The question is put for the array as a whole; how the element itself is marked plays no part.
  if (const std::string refused = refusal(key); !refused.empty()) {
    context().alert(refused);
    return false;
  }
  const rt::Handle list = maps.find(object, key).handle();
  if (!lists.exists(list) || position >= lists.size(list)) return false;
  // A nested map or list goes with its place, and everything in it.
  lists.remove(list, static_cast<std::ptrdiff_t>(position));
  return true;
}

ObjVariableWindow* toggle(const frame::Opener& opener, Context& context, Services services,
                          std::optional<rt::Value> from_button) {
  // Comes before hears(), so an open viewer closes even when the opener takes no input.
  if (ObjVariableWindow* open = opener.instances().first<ObjVariableWindow>()) {
    open->close();
    return nullptr;
  }
  if (!opener.hears()) return nullptr;
  ObjVariableWindow* window = frame::open_window<ObjVariableWindow>(opener, kOpenedDepth, context, std::move(services));
  if (window && from_button) {
    // The button's map may not exist yet. draw_top_level looks for it on each pass, enters it on
    // the first one that finds it and then drops this flag.
    window->fromCommandWin = true;
    window->fromButtonID = *from_button;
  }
  return window;
}

ObjVariableWindow* open_from_menu(const frame::Opener& opener, Context& context, Services services) {
  // Unlike toggle, this leaves an open viewer as it is.
  if (opener.instances().first<ObjVariableWindow>()) return nullptr;
  return frame::open_window<ObjVariableWindow>(opener, kMenuDepth, context, std::move(services));
}

}  // namespace ui::variable_viewer
