#include "model/catalogue/command_list.h"

#include <string>

#include "core/texts/texts.h"
#include "model/catalogue/command_table.h"
#include "model/catalogue/parameter_view.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {

namespace {

std::string label_text(core::CoreState& core, const LabelDef& label) {
  if (label.section.empty()) return std::string(label.text);
  if (label.fill.empty()) return core::src_lan_message(core, label.section, label.text);
  const rt::Value fill[] = {rt::Value(label.fill)};
  return core::src_lan_message(core, label.section, label.text, std::span<const rt::Value>(fill));
}

rt::Value default_value(const DefaultDef& fallback) {
  switch (fallback.kind) {
    case DefaultKind::Text: return rt::Value(fallback.text);
    case DefaultKind::Number: return rt::Value(fallback.number);
    case DefaultKind::Boolean: return rt::Value(fallback.number != 0);
    case DefaultKind::None: break;
  }
  return rt::Value();
}

// Adds the choice map of `parameter` to `entry`: its own, built from the
// option rows from `next_option` on, or the very map of an earlier entry.
void add_options(rt::Runtime& runtime, core::CoreState& core, rt::Handle list, rt::Handle entry,
                 const ParameterDef& parameter,
                 std::span<const OptionDef> options, std::size_t& next_option) {
  rt::MapStore& maps = runtime.maps();
  const std::string options_key = parameter_keys::options(parameter.number);
  if (parameter.options_of >= 0) {
    const rt::Handle earlier = runtime.lists().get(list, parameter.options_of).handle();
    maps.set_map(entry, options_key, maps.find(earlier, options_key).handle());
    return;
  }
  if (next_option >= options.size() || options[next_option].command != parameter.command ||
      options[next_option].parameter != parameter.number)
    return;
  const rt::Handle choices = maps.create();
  maps.set_map(entry, options_key, choices);
  for (; next_option < options.size() && options[next_option].command == parameter.command &&
         options[next_option].parameter == parameter.number;
       ++next_option)
    maps.set(choices, options[next_option].value, label_text(core, options[next_option].label));
}

// Every parameter whose entry sets no width factor gets 1, and `amount`
// counts the parameters numbered from 0 without a gap.
void close_entry(rt::MapStore& maps, rt::Handle entry) {
  int count = 0;
  while (maps.has(entry, parameter_keys::kind(count))) {
    if (!maps.has(entry, parameter_keys::width(count))) maps.set(entry, parameter_keys::width(count), 1);
    ++count;
  }
  maps.set(entry, parameter_keys::amount, count);
}

}  // namespace

rt::Handle scr_command_list(rt::Runtime& runtime, core::CoreState& core) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const std::span<const ParameterDef> parameters = command_parameters();
  const std::span<const OptionDef> options = command_options();
  std::size_t next_parameter = 0;
  std::size_t next_option = 0;

  const rt::Handle list = lists.create();
  const std::span<const CommandTypeDef> types = command_types();
  for (std::size_t id = 0; id < types.size(); ++id) {
    const CommandTypeDef& type = types[id];
    const rt::Handle entry = maps.create();
    lists.add(list, entry);
    lists.mark_map(list, static_cast<std::ptrdiff_t>(id));

    maps.set(entry, "name", type.name);
    maps.set(entry, "color", static_cast<double>(type.color));
    maps.set(entry, "height", type.height);
    maps.set(entry, "allow_obs_id", type.allow_obs_id);
    if (type.obs_ws4.present) maps.set(entry, "OBSws4", type.obs_ws4.name);
    if (type.obs_ws5.present) maps.set(entry, "OBSws5", type.obs_ws5.name);

    for (; next_parameter < parameters.size() && parameters[next_parameter].command == static_cast<int>(id);
         ++next_parameter) {
      const ParameterDef& parameter = parameters[next_parameter];
      const int i = parameter.number;
      maps.set(entry, parameter_keys::label(i), label_text(core, parameter.label));
      maps.set(entry, parameter_keys::kind(i), parameter_kind_number(parameter.kind));
      maps.set(entry, parameter_keys::slot(i), parameter.slot);
      if (parameter.fallback.kind != DefaultKind::None)
        maps.set(entry, parameter_keys::fallback(i), default_value(parameter.fallback));
      if (parameter.width != 1) maps.set(entry, parameter_keys::width(i), parameter.width);
      add_options(runtime, core, list, entry, parameter, options, next_option);
    }
  }

  for (std::size_t id = 0; id < lists.size(list); ++id)
    close_entry(maps, lists.get(list, static_cast<std::ptrdiff_t>(id)).handle());
  return list;
}

}  // namespace model
