// The file family: values in INI files beside the program, whole objects to
// and from INI files, and copying, hashing, testing and deleting any file.
// Every write goes through the file guard while protection is on.
#include <string>

#include "core/json/json_convert.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "core/utils/ini_struct.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/commands/container_commands.h"
#include "engine/commands/file_guard.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/command_keys.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/files/ini.h"
#include "runtime/runtime.h"
#include "runtime/text/text.h"

namespace engine {

namespace {

using model::CommandType;

// "Scores" and "Scores.INI" both name scores.ini; "a.ini.ini" gains another
// ".ini", since only a name whose one ".ini" ends it keeps its name.
std::string ini_file_name(std::string name) {
  name = rt::text::lower(name);
  const std::size_t first = name.find(".ini");
  if (first == std::string::npos || first + 4 != name.size()) name += ".ini";
  return name;
}

// The INI file of command_keys::b0, always inside the program folder, resolved as the
// guard resolves it, so that reads and writes name the file alike.
std::string ini_file_path(CommandCall& call) {
  const rt::Files& files = call.services.runtime.files();
  return resolve_file_path(files, files.program_directory() + ini_file_name(call.args.text(command_keys::b0)));
}

// The INI file of command_keys::b1 for the object commands: a drive path stands as
// given, anything else counts from the program folder.
std::string object_ini_path(CommandCall& call) {
  const std::string name = ini_file_name(call.args.text(command_keys::b1));
  const bool drive = name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
  return drive ? name : call.services.runtime.files().program_directory() + name;
}

// Names go into the file as they are; one that would add a line of its own
// refuses the command, with an alert, and nothing is read or written.
void alert_names_refused(CommandCall& call, std::string_view file) {
  call.services.alerts.scr_alert(
      core::src_lan_message(call.services.core, "programAlerts", "iniNameRefused", std::string(file)));
}

// The section command_keys::b1 and, for the commands on keys, the key command_keys::b2.
struct IniNames {
  std::string section;
  std::string key;
  bool refused = false;
};

IniNames ini_names(CommandCall& call, bool with_key) {
  IniNames names{call.args.text(command_keys::b1), with_key ? call.args.text(command_keys::b2) : std::string()};
  if (!core::ini_name_fits(names.section) || !core::ini_name_fits(names.key)) {
    alert_names_refused(call, ini_file_name(call.args.text(command_keys::b0)));
    names.refused = true;
  }
  return names;
}

// The INI file for a change, or an empty path after the guard's alert.
std::string ini_for_change(CommandCall& call, const std::string& path) {
  const GuardedPath guarded =
      guard_write_path(call.services.runtime.files(), path, call.services.enhanced_protection);
  if (!guarded.refusal.empty()) call.services.alerts.scr_alert(guarded.refusal);
  return guarded.path;
}

// One INI file open for one command, closed (into the store's keeping) at
// the end of it. A file that is no regular file or too large opens empty,
// with an alert, and is never written.
class IniUse {
 public:
  IniUse(CommandCall& call, const std::string& path)
      : ini_(call.services.runtime.ini()), file_(ini_.open_kept(path, kMaxCommandFileBytes)) {
    alert_read_refusal(call.services.alerts, path, ini_.refusal(file_));
  }
  ~IniUse() { ini_.close(file_); }
  IniUse(const IniUse&) = delete;
  IniUse& operator=(const IniUse&) = delete;

  rt::IniStore& operator*() const { return ini_; }
  rt::Handle file() const { return file_; }

 private:
  rt::IniStore& ini_;
  rt::Handle file_;
};

void set_variable(CommandCall& call, std::string_view key, rt::Value value) {
  const ContainerCall container(call);
  container.set_variable(key, std::move(value));
}

std::string replaced_all(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t found; (found = text.find(from, at)) != std::string::npos; at = found + from.size()) {
    out.append(text, at, found - at);
    out += to;
  }
  out.append(text, at, std::string::npos);
  return out;
}

CommandResult save_number(CommandCall& call) {
  const IniNames names = ini_names(call, true);
  if (names.refused) return CommandResult::go_on();
  const std::string path = ini_for_change(call, ini_file_path(call));
  if (path.empty()) return CommandResult::go_on();
  const IniUse use(call, path);
  (*use).write_real(use.file(), names.section, names.key, call.args.number(command_keys::b3));
  return CommandResult::go_on();
}

CommandResult load_number(CommandCall& call) {
  const IniNames names = ini_names(call, true);
  if (names.refused) return CommandResult::go_on();
  double number = 0;
  {
    const IniUse use(call, ini_file_path(call));
    number = (*use).read_real(use.file(), names.section, names.key, 0);
  }
  set_variable(call, command_keys::b3, number);
  return CommandResult::go_on();
}

CommandResult save_text(CommandCall& call) {
  const IniNames names = ini_names(call, true);
  if (names.refused) return CommandResult::go_on();
  const std::string path = ini_for_change(call, ini_file_path(call));
  if (path.empty()) return CommandResult::go_on();
  // Percent signs first, so that the escapes made after them stay apart.
  std::string text = replaced_all(call.args.text(command_keys::b3), "%", "%25");
  text = replaced_all(std::move(text), "\"", "%22");
  text = replaced_all(std::move(text), "\n", "%0A");
  text = replaced_all(std::move(text), "\r", "");
  const IniUse use(call, path);
  (*use).write_string(use.file(), names.section, names.key, text);
  return CommandResult::go_on();
}

CommandResult load_text(CommandCall& call) {
  const IniNames names = ini_names(call, true);
  if (names.refused) return CommandResult::go_on();
  std::string text;
  {
    const IniUse use(call, ini_file_path(call));
    text = (*use).read_string(use.file(), names.section, names.key, "0");
  }
  text = replaced_all(std::move(text), "%22", "\"");
  text = replaced_all(std::move(text), "%0A", "\n");
  text = replaced_all(std::move(text), "%25", "%");
  set_variable(call, command_keys::b3, std::move(text));
  return CommandResult::go_on();
}

CommandResult delete_section(CommandCall& call) {
  const IniNames names = ini_names(call, false);
  if (names.refused) return CommandResult::go_on();
  const std::string path = ini_for_change(call, ini_file_path(call));
  if (path.empty()) return CommandResult::go_on();
  const IniUse use(call, path);
  (*use).section_delete(use.file(), names.section);
  return CommandResult::go_on();
}

CommandResult delete_key(CommandCall& call) {
  const IniNames names = ini_names(call, true);
  if (names.refused) return CommandResult::go_on();
  const std::string path = ini_for_change(call, ini_file_path(call));
  if (path.empty()) return CommandResult::go_on();
  const IniUse use(call, path);
  (*use).key_delete(use.file(), names.section, names.key);
  return CommandResult::go_on();
}

CommandResult section_exists(CommandCall& call) {
  const IniNames names = ini_names(call, false);
  if (names.refused) return CommandResult::go_on();
  bool exists = false;
  {
    const IniUse use(call, ini_file_path(call));
    exists = (*use).section_exists(use.file(), names.section);
  }
  set_variable(call, command_keys::b2, exists);
  return CommandResult::go_on();
}

CommandResult key_exists(CommandCall& call) {
  const IniNames names = ini_names(call, true);
  if (names.refused) return CommandResult::go_on();
  bool exists = false;
  {
    const IniUse use(call, ini_file_path(call));
    exists = (*use).key_exists(use.file(), names.section, names.key);
  }
  set_variable(call, command_keys::b3, exists);
  return CommandResult::go_on();
}

CommandResult object_to_ini(CommandCall& command) {
  const ContainerCall call(command);
  rt::Runtime& runtime = call.runtime;
  const std::string name = call.text(command_keys::b0);
  const rt::Handle object = existing_map(runtime, scr_get_variable(call.scope, name));
  if (object == rt::kNoHandle) return CommandResult::fail("objectInvalid", {rt::Value(name)});
  const std::string path = ini_for_change(command, object_ini_path(command));
  if (path.empty()) return CommandResult::go_on();
  if (!core::struct_to_ini(runtime.ini(), core::map_to_struct(runtime, object), path))
    alert_names_refused(command, ini_file_name(command.args.text(command_keys::b1)));
  return CommandResult::go_on();
}

CommandResult ini_to_object(CommandCall& command) {
  const ContainerCall call(command);
  rt::Runtime& runtime = call.runtime;
  const std::string path = object_ini_path(command);
  rt::FileRefusal refusal = rt::FileRefusal::None;
  const rt::Value table = core::ini_to_struct(runtime.files(), path, kMaxCommandFileBytes, &refusal);
  alert_read_refusal(command.services.alerts, path, refusal);
  const VariableTarget target = scr_prepare_variable(call.scope, call.text(command_keys::b0));
  if (!runtime.maps().exists(target.container)) return CommandResult::go_on();
  if (table.is_undefined()) {
    runtime.maps().set(target.container, target.key, rt::Value());
    return CommandResult::go_on();
  }
  const rt::Handle object = core::struct_to_map(runtime, table);
  if (object == rt::kNoHandle) runtime.maps().set(target.container, target.key, rt::Value());
  else store_owned(runtime, target, object, rt::Mark::Map);
  return CommandResult::go_on();
}

CommandResult file_sha1(CommandCall& call) {
  rt::Runtime& runtime = call.services.runtime;
  const std::string path = call.args.text(command_keys::b1);
  // A kept INI file may be the very file hashed.
  runtime.ini().flush();
  rt::FileRefusal refusal = rt::FileRefusal::None;
  std::string digest = runtime.buffers().sha1_file(runtime.files().resolve(path), kMaxCommandFileBytes, &refusal);
  alert_read_refusal(call.services.alerts, path, refusal);
  set_variable(call, command_keys::b0, std::move(digest));
  return CommandResult::go_on();
}

CommandResult file_copy(CommandCall& call) {
  rt::Files& files = call.services.runtime.files();
  const std::string from = call.args.text(command_keys::b0);
  const std::string to = ini_for_change(call, call.args.text(command_keys::b1));
  if (to.empty()) return CommandResult::go_on();
  // A copy that cannot be made leaves the target as it was, without a word
  // unless its source is no file to copy.
  rt::FileRefusal refusal = rt::FileRefusal::None;
  if (!files.file_copy(from, to, nullptr, kMaxCommandFileBytes, &refusal))
    alert_read_refusal(call.services.alerts, from, refusal);
  return CommandResult::go_on();
}

CommandResult file_exists(CommandCall& call) {
  set_variable(call, command_keys::b1, call.services.runtime.files().file_exists(call.args.text(command_keys::b0)));
  return CommandResult::go_on();
}

CommandResult file_delete(CommandCall& call) {
  protect_save_and_delete_files(call.services.runtime.files(), call.services.alerts, call.args.text(command_keys::b0),
                                FileAction::Delete, call.services.enhanced_protection);
  return CommandResult::go_on();
}

}  // namespace

void register_file_commands(CommandRegistry& registry) {
  constexpr std::string_view family = "files";
  registry.add(CommandType::FileSaveNumber, save_number, family);
  registry.add(CommandType::FileLoadNumber, load_number, family);
  registry.add(CommandType::FileSaveText, save_text, family);
  registry.add(CommandType::FileLoadText, load_text, family);
  registry.add(CommandType::FileDeleteSection, delete_section, family);
  registry.add(CommandType::FileDeleteKey, delete_key, family);
  registry.add(CommandType::FileSectionExists, section_exists, family);
  registry.add(CommandType::FileKeyExists, key_exists, family);
  registry.add(CommandType::FileObjectToIni, object_to_ini, family);
  registry.add(CommandType::FileIniToObject, ini_to_object, family);
  registry.add(CommandType::GetFileSha1Hash, file_sha1, family);
  registry.add(CommandType::FileCopy, file_copy, family);
  registry.add(CommandType::FileExists, file_exists, family);
  registry.add(CommandType::FileDelete, file_delete, family);
}

}  // namespace engine
