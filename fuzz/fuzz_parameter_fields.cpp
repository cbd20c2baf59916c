// The parameter fields over a command definition that the DRUVO Bridge sent
// (a web page wrote it): every declared parameter is drawn, and pressed
// where its menu opens. Whatever the definition holds, a field writes only
// under value slots of its own row, makes no container that outlives the
// editor, and names no container a number in the definition points at.
#include <string>

#include "fuzz_support.h"
#include "model/catalogue/default_command.h"
#include "model/command_lists/command_blocks.h"
#include "model/command_lists/command_history.h"
#include "model/command_lists/extension_commands.h"
#include "runtime/json/json.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/frame/tool_window.h"
#include "ui/menus/popup_menu.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/command_editor/parameters/parameter_field.h"

namespace {

namespace parameters = ui::command_editor::parameters;

class Editor final : public ui::frame::ToolWindow {
 public:
  explicit Editor(ui::Context& ui) : ToolWindow(ui) {}
};

bool bookkeeping_or_slot(const rt::Value& key) {
  if (!key.is_string()) return false;
  const std::string& text = key.string();
  return text == "cmd" || text == "ext" || text == "extcmd" || model::is_slot_key(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  rt::Runtime& runtime = scope.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle definition = rt::json::decode(runtime, fuzz::text_of(data, size));
  if (!maps.exists(definition)) return 0;

  const rt::Handle commands = lists.create();
  const rt::Handle record = maps.create();
  maps.set(record, "cmd", 0);
  maps.set(record, "ext", "DRUVO Bridge");
  maps.set(record, "extcmd", "Fuzzed");
  lists.add(commands, record);
  lists.mark_map(commands, 0);
  const std::size_t maps_before = maps.count(), lists_before = lists.count();

  // The program's sprites and fonts, which the widgets draw with.
  ui::Assets assets;
  assets.load(runtime.display(), ui::program_asset_dir());
  ui::Context context(runtime, &assets);
  Editor& window = runtime.instances().create<Editor>(context);
  window.allow_click = true;
  ui::MenuAsks asks;
  ui::command_editor::CommandEditorServices services;
  std::optional<rt::SoundId> sound;
  {
    parameters::FieldEditorState state;
    model::CommandHistory history(lists, lists.deep_copy(commands));
    parameters::FieldFrame frame{context, window.caller(), window, asks, state, history, services, sound};
    const rt::Handle edited = model::command_at(lists, history.commands(), 0);
    for (int i = 0; i < model::kMostExtensionParameters; ++i) {
      const parameters::FieldBox box{10.0 + 90 * (i % 8), 10.0 + 60 * (i / 8), 90, 60};
      // Drawn, then pressed where a picker's menu opens.
      context.text_left_click = 0;
      parameters::draw_parameter(frame, 0, edited, i, box, definition);
      context.m_x = box.x + 10;
      context.m_y = box.y + 30;
      context.text_left_click = 2;
      frame.caller.allow_click = true;
      parameters::draw_parameter(frame, 0, edited, i, box, definition);
    }
    runtime.instances().each<ui::menus::ObjShowMenu>([](ui::menus::ObjShowMenu& menu) { menu.destroy(); });
    for (const auto& item : maps.items(edited)) fuzz::check(bookkeeping_or_slot(item.key));
    state.release(runtime);
  }
  fuzz::check(maps.count() == maps_before && lists.count() == lists_before);
  lists.destroy(commands);
  maps.destroy(definition);
  return 0;
}
