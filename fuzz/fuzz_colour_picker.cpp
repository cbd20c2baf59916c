// The colour picker's readers of outside input: a hexadecimal code as typed,
// and, when Save hands an extension command's colour parameter to the
// command editor's side, the DRUVO Bridge's definitions, which a web page
// sent. The code becomes a colour
// only when it is six hexadecimal digits; the definitions may name no
// container and no key but the parameter's own slot text.
#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "runtime/json/json.h"
#include "ui/context.h"
#include "ui/text_box/text_box.h"
#include "ui/windows/colour_picker/colour_picker.h"
#include "ui/windows/command_editor/parameter_colour.h"

namespace {

class Opener final : public rt::Instance {
 public:
  bool allow_click = true;
};

bool all_hex(std::string_view text) {
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace picker = ui::colour_picker;
  fuzz::Scope scope;
  const std::string_view text = fuzz::text_of(data, size);

  const std::string_view code = text.substr(0, 6);
  const std::optional<ui::Colour> typed = picker::colour_from_hex(code);
  fuzz::check(typed.has_value() == (code.size() == 6 && all_hex(code)));
  if (typed) fuzz::check(picker::hex_text(*typed).size() == 6);
  ui::text_box::BoxOwner boxes;
  picker::fill_boxes(ui::text_box::read_number(text.substr(0, 12)), boxes);
  for (int i = 0; i < picker::kNumberBoxCount; ++i)
    fuzz::check(boxes.text_box_number[i] >= 0 && boxes.text_box_number[i] <= 255);

  rt::Runtime& runtime = scope.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle clients = rt::json::decode(runtime, text);
  const rt::Handle commands = lists.create();
  const rt::Handle command = maps.create();
  maps.set(command, "cmd", 0);
  maps.set(command, "extcmd", "Flash");
  lists.add(commands, command);
  lists.mark_map(commands, 0);
  const std::size_t maps_before = maps.count();

  ui::Context context(runtime);
  const ui::command_editor::ParameterColourTarget target{.commands = commands,
                                                         .app_clients = clients,
                                                         .row = 0,
                                                         .parameter = static_cast<double>(size % 4)};
  Opener& opener = runtime.instances().create<Opener>();
  picker::ObjColorPicker* window = picker::open_colour_picker(
      ui::frame::Opener(opener, opener.allow_click), -200, context,
      {.colour = 255, .on_save = [&](double colour) { ui::command_editor::apply_parameter_colour(context, target, colour); }});
  fuzz::check(window != nullptr);
  window->save_and_close();
  fuzz::check(maps.count() == maps_before);
  // At most the one slot that a definition named took the colour.
  std::size_t coloured = 0;
  for (const auto& item : maps.items(command)) coloured += item.value.is_number() && item.value.real() == 255;
  fuzz::check(coloured <= 1 && maps.size(command) <= 3);
  lists.destroy(commands);
  if (clients != rt::kNoHandle) maps.destroy(clients);
  return 0;
}
