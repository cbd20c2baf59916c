// Named byte buffers: the program-wide registry `buffer_list` of buffers
// that any button may make, fill, read, encode and save, and that only
// Buffer Delete and Reset free.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/commands/file_guard.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/numbers.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_table.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;

// Buffers that commands make or grow stay within this, so a size typed
// wrong, or read from a chat message, can't exhaust memory inside a run.
constexpr std::int64_t kMaxBufferSize = kMaxCommandFileBytes;

// The kinds of Buffer Create, by option.
constexpr rt::BufferKind kKinds[] = {rt::BufferKind::Fixed, rt::BufferKind::Grow, rt::BufferKind::Wrap};

// The option list of the data types starts with "-Empty-" (0), which reads
// and writes nothing; the rest are the runtime's types by number.
constexpr int kFirstType = 1;
constexpr int kLastType = 13;
constexpr int kDefaultType = 1;

bool is_text(rt::BufferType type) { return type == rt::BufferType::String || type == rt::BufferType::Text; }

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A whole option number (a record may hold it as text), or none for
// anything else.
std::optional<int> whole_option(const rt::Value& stored) {
  const std::optional<double> read = detail::index_number(stored);
  if (!read) return std::nullopt;
  const double number = *read;
  if (!(number >= -1e9 && number <= 1e9) || number != std::trunc(number)) return std::nullopt;
  return static_cast<int>(number);
}

// One buffer command: its parameters, the buffer its name stands for and
// the alerts it shows, each ending with the button and the command.
class BufferCall {
 public:
  explicit BufferCall(CommandCall& call)
      : call_(call),
        runtime_(call.services.runtime),
        buffers_(runtime_.buffers()),
        scope_{runtime_, call.services.alerts, call.services.core, call.run.local_variable,
               call.services.persistent_local},
        name_(text(command_keys::b0)) {
    // The run's scratch value holds the name the command works on.
    call.run.value[0] = name_;
  }

  const std::string& name() const { return name_; }
  rt::BufferStore& buffers() { return buffers_; }
  rt::Runtime& runtime() { return runtime_; }

  // A text box; a box the record lacks is empty.
  std::string text(std::string_view key) const {
    return call_.args.raw(key).is_undefined() ? std::string() : call_.args.text(key);
  }

  bool registered() const {
    const rt::MapStore& maps = runtime_.maps();
    return maps.exists(registry()) && maps.has(registry(), name_);
  }
  // The buffer under the name, kNoHandle when there is none.
  rt::Handle find() const {
    if (!registered()) return rt::kNoHandle;
    const rt::Handle buffer = runtime_.maps().find(registry(), name_).handle();
    return buffers_.exists(buffer) ? buffer : rt::kNoHandle;
  }
  // find(), with the "bufferNotExists" alert when there is none.
  rt::Handle existing() {
    const rt::Handle buffer = find();
    if (buffer == rt::kNoHandle) show(core::src_lan_message(call_.services.core, "CommandsAlerts", "bufferNotExists", name_));
    return buffer;
  }
  void add(rt::Handle buffer) {
    rt::MapStore& maps = runtime_.maps();
    if (buffer == rt::kNoHandle) return;
    // Without the registry nothing could ever free the buffer.
    if (!maps.exists(registry())) {
      buffers_.destroy(buffer);
      return;
    }
    maps.set(registry(), name_, static_cast<double>(buffer));
  }
  void remove() {
    const rt::Handle buffer = runtime_.maps().find(registry(), name_).handle();
    if (buffers_.exists(buffer)) buffers_.destroy(buffer);
    runtime_.maps().remove(registry(), name_);
  }

  // A size, position or offset: a number, or a text that begins with one,
  // cut to a whole number. Anything else, and a number below 0, alerts.
  std::optional<std::int64_t> byte_count(std::string_view key, std::string_view label) {
    const rt::Value given = call_.args.value(key);
    const std::optional<double> number = detail::index_number(given);
    if (!number || !std::isfinite(*number)) {
      show("Buffer " + name_ + ": " + std::string(label) + " must be a number, not " + given.to_text() + ".");
      return std::nullopt;
    }
    if (*number < 0) {
      show("Buffer " + name_ + ": " + std::string(label) + " " + rt::Value(*number).to_text() + " is below 0.");
      return std::nullopt;
    }
    return static_cast<std::int64_t>(std::min(std::trunc(*number), 4e18));
  }

  // The data type command_keys::v0 (default 1); none for "-Empty-", which does nothing,
  // and for a number the list does not have, which alerts.
  std::optional<rt::BufferType> data_type() {
    const rt::Value stored = call_.args.raw(command_keys::v0);
    const std::optional<int> type = stored.is_undefined() ? kDefaultType : whole_option(stored);
    if (type == 0) return std::nullopt;
    if (!type || *type < kFirstType || *type > kLastType) {
      show("Buffer " + name_ + ": there is no data type " + stored.to_text() + ".");
      return std::nullopt;
    }
    return static_cast<rt::BufferType>(*type);
  }

  // The value box command_keys::b1 as the type writes it: texts and booleans as they
  // are, numbers (or texts that begin with one) for the number types.
  std::optional<rt::Value> value_to_write(rt::BufferType type) {
    const rt::Value given = call_.args.value(command_keys::b1);
    if (is_text(type) || type == rt::BufferType::Bool) return given;
    const std::optional<detail::Operand> number = detail::operand_of(given);
    if (!number) {
      show("Buffer " + name_ + ": the value " + given.to_text() + " is not a number.");
      return std::nullopt;
    }
    return number->is_int64 ? rt::Value::int64(number->int64) : rt::Value(number->real);
  }

  // Whether a value of the type can be read at `at`; alerts when not.
  bool readable(rt::Handle buffer, std::size_t at, rt::BufferType type) {
    const std::size_t size = buffers_.size(buffer);
    const std::size_t width = is_text(type) ? 1 : rt::buffer_type_size(type);
    const bool wraps = buffers_.kind(buffer) == rt::BufferKind::Wrap;
    if (wraps ? size > 0 : at <= size && width <= size - at) return true;
    show(core::src_lan_message(call_.services.core, "CommandsAlerts", "readOutsideBuffer",
                               static_cast<double>(at) + static_cast<double>(width), static_cast<double>(size)));
    return false;
  }

  // After the runtime refused a write of `value` at `at`: a growing buffer
  // reached the largest size, any other had no room.
  void refused_write(rt::Handle buffer, std::size_t at, rt::BufferType type, const rt::Value& value) {
    if (buffers_.kind(buffer) == rt::BufferKind::Grow) {
      too_large();
      return;
    }
    std::size_t width = rt::buffer_type_size(type);
    if (is_text(type)) width = value.to_text().size() + (type == rt::BufferType::String ? 1 : 0);
    show("Attempting to write outside buffer (offset + size = " + std::to_string(at + width) +
         ", buffer size = " + std::to_string(buffers_.size(buffer)) + ")");
  }

  void too_large() {
    show("Buffer " + name_ + " can't be larger than " + std::to_string(kMaxBufferSize) + " bytes.");
  }

  // Writes the run's variable named by the text box `key`.
  void store(std::string_view key, rt::Value value) {
    const core::Result<> written = scr_set_variable(scope_, text(key), std::move(value));
    if (!written) call_.services.alerts.scr_alert(written.reason());
  }

  // An alert, followed by the button, the command's name and its position.
  void show(const std::string& sentence) {
    const auto types = model::command_types();
    const double type = call_.args.raw("cmd").real();
    const bool known = type >= 0 && type < static_cast<double>(types.size());
    const rt::Value arguments[] = {call_.run.button_id,
                                   known ? rt::Value(types[static_cast<std::size_t>(type)].name) : rt::Value("?"),
                                   rt::Value(call_.args.raw("pos").to_text())};
    // Only the tail is filled: names in the sentence may hold braces.
    call_.services.alerts.scr_alert(
        sentence + core::fill_placeholders(" Button {buttonID}, command {commandName} (#{commandPos})", arguments));
  }

  // The developer log; users see nothing.
  void log(std::string_view line) const { call_.services.core.dev_log.log(std::string(line)); }

 private:
  rt::Handle registry() const { return call_.services.buffer_list; }

  CommandCall& call_;
  rt::Runtime& runtime_;
  rt::BufferStore& buffers_;
  EvalScope scope_;
  std::string name_;
};

// ---- Making and freeing ----

CommandResult buffer_create(CommandCall& call) {
  BufferCall b(call);
  if (b.registered()) return CommandResult::fail("bufferExists", {b.name()});
  const std::optional<std::int64_t> size = b.byte_count(command_keys::b1, "Byte Size");
  if (!size) return CommandResult::go_on();
  if (*size > kMaxBufferSize) {
    b.too_large();
    return CommandResult::go_on();
  }
  const rt::Value stored = call.args.raw(command_keys::v0);
  const std::optional<int> kind = stored.is_undefined() ? 0 : whole_option(stored);
  if (!kind || *kind < 0 || *kind >= static_cast<int>(std::size(kKinds))) {
    b.show("Buffer " + b.name() + ": there is no buffer type " + stored.to_text() + ".");
    return CommandResult::go_on();
  }
  b.add(b.buffers().create(*size, kKinds[*kind], 1, kMaxBufferSize));
  return CommandResult::go_on();
}

CommandResult buffer_delete(CommandCall& call) {
  BufferCall b(call);
  if (!b.registered()) {
    b.log("Buffer doesn't exist.");
    return CommandResult::go_on();
  }
  b.remove();
  return CommandResult::go_on();
}

CommandResult buffer_load(CommandCall& call) {
  BufferCall b(call);
  if (b.registered()) {
    b.log("Buffer already exists.");
    return CommandResult::go_on();
  }
  const rt::Files& files = b.runtime().files();
  const std::string given = b.text(command_keys::b1);
  // The path is taken in lower case, as where file names ignore letter case;
  // here, where they don't, a file named with capitals is found as written.
  std::string path = lowered(given);
  if (!files.file_exists(path) && files.file_exists(given)) path = given;
  rt::FileRefusal refusal = rt::FileRefusal::None;
  const rt::Handle buffer = b.buffers().load(files.resolve(path), kMaxBufferSize, &refusal);
  if (refusal == rt::FileRefusal::TooLarge) {
    b.too_large();
    return CommandResult::go_on();
  }
  if (alert_read_refusal(call.services.alerts, given, refusal)) return CommandResult::go_on();
  if (buffer == rt::kNoHandle) {
    b.show("Buffer " + b.name() + ": the file " + given + " could not be loaded.");
    return CommandResult::go_on();
  }
  b.add(buffer);
  return CommandResult::go_on();
}

CommandResult buffer_save(CommandCall& call) {
  BufferCall b(call);
  const rt::Handle buffer = b.find();
  if (buffer == rt::kNoHandle) {
    b.log("Buffer doesn't exist.");
    return CommandResult::go_on();
  }
  const std::string given = b.text(command_keys::b1);
  rt::Files& files = b.runtime().files();
  const GuardedPath target = guard_file_path(files, given, FileAction::SaveBuffer, call.services.enhanced_protection);
  if (!target.refusal.empty()) {
    call.services.alerts.scr_alert(target.refusal);
    return CommandResult::go_on();
  }
  const auto size = static_cast<std::int64_t>(b.buffers().size(buffer));
  if (!b.buffers().save(buffer, target.path, 0, size))
    b.show("Buffer " + b.name() + " could not be saved to " + given + ".");
  return CommandResult::go_on();
}

CommandResult buffer_exists(CommandCall& call) {
  BufferCall b(call);
  b.store(command_keys::b1, b.find() != rt::kNoHandle);
  return CommandResult::go_on();
}

// Most commands act on the buffer their name stands for; without one they
// alert and do nothing.
using BufferBody = void (*)(BufferCall& b, rt::Handle buffer);
template <BufferBody body>
CommandResult on_buffer(CommandCall& call) {
  BufferCall b(call);
  const rt::Handle buffer = b.existing();
  if (buffer != rt::kNoHandle) body(b, buffer);
  return CommandResult::go_on();
}

// The typed ones also need a data type that reads or writes something.
using TypedBody = void (*)(BufferCall& b, rt::Handle buffer, rt::BufferType type);
template <TypedBody body>
CommandResult on_typed(CommandCall& call) {
  BufferCall b(call);
  const rt::Handle buffer = b.existing();
  if (buffer == rt::kNoHandle) return CommandResult::go_on();
  const std::optional<rt::BufferType> type = b.data_type();
  if (type) body(b, buffer, *type);
  return CommandResult::go_on();
}

// ---- Size and position ----

void set_size(BufferCall& b, rt::Handle buffer) {
  const std::optional<std::int64_t> size = b.byte_count(command_keys::b1, "New Buffer Size");
  if (size && (*size > kMaxBufferSize || !b.buffers().resize(buffer, *size))) b.too_large();
}

void get_size(BufferCall& b, rt::Handle buffer) { b.store(command_keys::b1, static_cast<double>(b.buffers().size(buffer))); }

void set_position(BufferCall& b, rt::Handle buffer) {
  const std::optional<std::int64_t> position = b.byte_count(command_keys::b1, "Position");
  if (!position) return;
  rt::BufferStore& buffers = b.buffers();
  const auto size = static_cast<std::int64_t>(buffers.size(buffer));
  const rt::BufferKind kind = buffers.kind(buffer);
  if (kind == rt::BufferKind::Fixed && *position > size) {
    b.show("Buffer " + b.name() + ": Position " + std::to_string(*position) + " lies past its end (" +
           std::to_string(size) + " bytes).");
    return;
  }
  // A growing buffer may stand past its end, but not past where it may grow.
  if (kind == rt::BufferKind::Grow && *position > static_cast<std::int64_t>(buffers.max_size(buffer))) {
    b.too_large();
    return;
  }
  buffers.seek(buffer, rt::BufferSeek::Start, *position);
}

void get_position(BufferCall& b, rt::Handle buffer) { b.store(command_keys::b1, static_cast<double>(b.buffers().tell(buffer))); }

// ---- Typed values ----

void write_value(BufferCall& b, rt::Handle buffer, rt::BufferType type) {
  const std::optional<rt::Value> value = b.value_to_write(type);
  if (!value) return;
  const std::size_t at = b.buffers().tell(buffer);
  if (!b.buffers().write(buffer, type, *value)) b.refused_write(buffer, at, type, *value);
}

void read_value(BufferCall& b, rt::Handle buffer, rt::BufferType type) {
  if (b.readable(buffer, b.buffers().tell(buffer), type)) b.store(command_keys::b1, b.buffers().read(buffer, type));
}

void poke_value(BufferCall& b, rt::Handle buffer, rt::BufferType type) {
  const std::optional<rt::Value> value = b.value_to_write(type);
  if (!value) return;
  const std::optional<std::int64_t> offset = b.byte_count(command_keys::b2, "Position");
  if (offset && !b.buffers().poke(buffer, *offset, type, *value))
    b.refused_write(buffer, static_cast<std::size_t>(*offset), type, *value);
}

void peek_value(BufferCall& b, rt::Handle buffer, rt::BufferType type) {
  const std::optional<std::int64_t> offset = b.byte_count(command_keys::b2, "Position");
  if (offset && b.readable(buffer, static_cast<std::size_t>(*offset), type))
    b.store(command_keys::b1, b.buffers().peek(buffer, *offset, type));
}

// ---- Base64 and the digest ----

void base64_encode(BufferCall& b, rt::Handle buffer) {
  std::optional<std::int64_t> size = b.byte_count(command_keys::b2, "Size");
  if (!size) return;
  const std::optional<std::int64_t> start = b.byte_count(command_keys::b1, "Start Position");
  if (!start) return;
  if (*size == 0) size = static_cast<std::int64_t>(b.buffers().size(buffer));
  b.store(command_keys::b3, b.buffers().base64_encode(buffer, *start, *size));
}

// The bytes a padded Base64 text stands for, whether or not it is valid.
std::size_t decoded_size(std::string_view text) {
  std::size_t padding = 0;
  for (std::size_t i = text.size(); i > 0 && padding < 2 && text[i - 1] == '='; --i) ++padding;
  const std::size_t whole = text.size() / 4 * 3;
  return whole > padding ? whole - padding : 0;
}

CommandResult buffer_base64_decode(CommandCall& call) {
  BufferCall b(call);
  if (b.registered()) {
    b.log("Buffer already exists.");
    return CommandResult::go_on();
  }
  const std::string text = b.text(command_keys::b1);
  if (decoded_size(text) > static_cast<std::size_t>(kMaxBufferSize)) {
    b.too_large();
    return CommandResult::go_on();
  }
  const rt::Handle buffer = b.buffers().base64_decode(text, kMaxBufferSize);
  if (buffer == rt::kNoHandle) {
    b.show("Buffer " + b.name() + ": the text is not Base64.");
    return CommandResult::go_on();
  }
  b.add(buffer);
  return CommandResult::go_on();
}

void hash_sha1(BufferCall& b, rt::Handle buffer) {
  b.store(command_keys::b1, b.buffers().sha1(buffer, 0, static_cast<std::int64_t>(b.buffers().size(buffer))));
}

}  // namespace

void register_buffer_commands(CommandRegistry& registry) {
  const auto add = [&registry](CommandType type, CommandHandler handler) { registry.add(type, handler, "buffers"); };
  add(CommandType::BufferCreate, buffer_create);
  add(CommandType::BufferDelete, buffer_delete);
  add(CommandType::BufferLoad, buffer_load);
  add(CommandType::BufferSave, buffer_save);
  add(CommandType::BufferSetSize, on_buffer<set_size>);
  add(CommandType::BufferGetSize, on_buffer<get_size>);
  add(CommandType::BufferSetPosition, on_buffer<set_position>);
  add(CommandType::BufferGetPosition, on_buffer<get_position>);
  add(CommandType::BufferExists, buffer_exists);
  add(CommandType::BufferBase64Encode, on_buffer<base64_encode>);
  add(CommandType::BufferBase64Decode, buffer_base64_decode);
  add(CommandType::BufferWrite, on_typed<write_value>);
  add(CommandType::BufferRead, on_typed<read_value>);
  add(CommandType::BufferPoke, on_typed<poke_value>);
  add(CommandType::BufferPeek, on_typed<peek_value>);
  add(CommandType::BufferHashSha1, on_buffer<hash_sha1>);
}

}  // namespace engine
