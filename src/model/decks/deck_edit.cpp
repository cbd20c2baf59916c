#include "model/decks/deck_edit.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "core/hashing/sha256_text.h"
#include "core/json/json_convert.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "core/utils/numbers.h"
#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_types.h"
#include "model/decks/button_index.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "model/decks/deck_records.h"
#include "model/decks/deck_share_checks.h"
#include "model/decks/deck_store.h"
#include "model/decks/record_lists.h"
#include "model/decks/thumbnail.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "runtime/system/datetime.h"

namespace model {
namespace {

// The parameter whose text gives a timed command's duration in ms.
const char* duration_parameter(int cmd) {
  switch (static_cast<CommandType>(cmd)) {
    case CommandType::KeyboardSimulatePress:
    case CommandType::Overtime:
      return command_keys::b0;
    case CommandType::VariableTransition:
    case CommandType::MotionSourceVolume:
      return command_keys::b3;
    case CommandType::MotionSourcePosition:
    case CommandType::MotionSourceScale:
      return command_keys::b6;
    case CommandType::MotionAlphaFilter:  // whose b4 is its "Duration (ms)"
    case CommandType::MotionSourceRotation:
      return command_keys::b4;
    case CommandType::MotionFilterSettings:
      return command_keys::b5;
    case CommandType::MotionPositionCurve:
      return command_keys::b7;
    case CommandType::MotionChangeCropping:
      return command_keys::b10;
    default:
      return nullptr;
  }
}

// "0" followed by the digits of the text, so "1.5 s" counts 15.
double digits_of(const rt::Value& value) {
  std::string digits = "0";
  for (const char c : value.to_text())
    if (c >= '0' && c <= '9') digits += c;
  const double number = core::scr_real(digits);
  return std::isfinite(number) ? number : std::numeric_limits<double>::max();
}

bool is_text_set(const rt::Value& value) { return value.is_string() && !value.string().empty(); }

int command_bits(rt::Runtime& runtime, rt::Handle list, int list_bit) {
  if (!runtime.lists().exists(list)) return 0;
  int flags = 0;
  for (std::size_t i = 0; i < runtime.lists().size(list); ++i) {
    flags |= list_bit;
    if (!runtime.lists().is_map(list, i)) continue;
    const double cmd = runtime.maps().find(runtime.lists().get(list, i).handle(), "cmd").real();
    if (cmd == command_type_id(CommandType::PlaySoundEffect)) flags |= button_flag::kPlaysSound;
    if (cmd == command_type_id(CommandType::KeyboardSimulatePress)) flags |= button_flag::kSimulatesKeys;
    if (cmd == command_type_id(CommandType::StopSoundEffect)) flags |= button_flag::kStopsSound;
  }
  return flags;
}

int own_bits(rt::Runtime& runtime, rt::Handle button) {
  rt::MapStore& maps = runtime.maps();
  int flags = 0;
  const rt::Handle triggers = stored_list(maps, button, button_keys::triggers);
  if (triggers != rt::kNoHandle && runtime.lists().size(triggers) > 0) flags |= button_flag::kHasTriggers;
  if (maps.find(button, button_keys::overlappable).truthy()) flags |= button_flag::kOverlappable;
  if (maps.find(button, button_keys::persistent).truthy()) flags |= button_flag::kPersistent;
  if (maps.find(button, button_keys::queueable).truthy()) flags |= button_flag::kQueueable;
  if (maps.find(button, button_keys::press_type).real() != 0) flags |= button_flag::kDragPress;
  if (is_text_set(maps.find(button, button_keys::switch_deck))) flags |= button_flag::kSwitchesDeck;
  if (is_text_set(maps.find(button, button_keys::init_variable))) flags |= button_flag::kInitVariables;
  if (maps.find(button, button_keys::protected_button).truthy()) flags |= button_flag::kProtected;
  return flags;
}

// The button being edited in the working copy, or kNoHandle.
rt::Handle edited_button(rt::Runtime& runtime, const DeckEditorState& editor) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle buttons = deck_button_list(maps, editor.deck_json);
  if (buttons == rt::kNoHandle) return rt::kNoHandle;
  const double index = editor.selected_button;
  if (!(index >= 0) || index >= static_cast<double>(lists.size(buttons))) return rt::kNoHandle;
  const auto at = static_cast<std::ptrdiff_t>(index);
  return lists.is_map(buttons, at) ? lists.get(buttons, at).handle() : rt::kNoHandle;
}

// Where the deck being edited stands in main_json now: the deck with its
// unique_id, preferring the position it was opened at (copies of a deck
// may share an id); -1 when it is gone.
std::ptrdiff_t stored_position(rt::Runtime& runtime, const Decks& decks, const rt::Value& unique_id,
                               double opened_at) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!lists.exists(decks.main_json)) return -1;
  auto same = [&](std::ptrdiff_t i) {
    return lists.is_map(decks.main_json, i) && maps.find(lists.get(decks.main_json, i).handle(), deck_keys::unique_id) == unique_id;
  };
  const auto count = static_cast<std::ptrdiff_t>(lists.size(decks.main_json));
  if (opened_at >= 0 && opened_at < static_cast<double>(count) && same(static_cast<std::ptrdiff_t>(opened_at)))
    return static_cast<std::ptrdiff_t>(opened_at);
  for (std::ptrdiff_t i = 0; i < count; ++i)
    if (same(i)) return i;
  return -1;
}

void apply_deck_password(rt::Runtime& runtime, core::CoreState& core, core::Alerts& alerts, DeckEditorState& editor) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle deck = editor.deck_json;
  if (maps.find(deck, deck_keys::encrypted).truthy() || !editor.lock_deck) return;
  const rt::Value typed = maps.find(deck, deck_keys::encryption_key);
  if (typed.is_string() && typed.string().empty()) maps.remove(deck, deck_keys::encryption_key);
  if (maps.has(deck, deck_keys::encryption_key)) {
    const std::string answer =
        runtime.dialogs().get_masked_string(core::src_lan_message(core, "DeckEditor", "encryptDeck"));
    if (answer != typed.to_text()) {
      alerts.scr_alert(core::src_lan_message(core, "DeckEditor", "encryptFail"));
      maps.remove(deck, deck_keys::encryption_key);
    } else {
      maps.set(deck, deck_keys::encryption_key, core::sha256(answer));
      maps.set(deck, deck_keys::encrypted, true);
      alerts.scr_alert(core::src_lan_message(core, "DeckEditor", "encryptSuccess"));
    }
  }
  if (!maps.has(deck, deck_keys::encryption_key)) editor.lock_deck = false;
}

void release_editor_maps(rt::MapStore& maps, DeckEditorState& editor, bool working_copy_kept) {
  if (!working_copy_kept && editor.deck_json != editor.changes && maps.exists(editor.deck_json))
    maps.destroy(editor.deck_json);
  if (maps.exists(editor.changes)) maps.destroy(editor.changes);
  editor.deck_json = rt::kNoHandle;
  editor.changes = rt::kNoHandle;
}

// The deck in the deck list at its stored position, or at the end when it
// has none; the list owns it from here.
void put_deck(rt::ListStore& lists, Decks& decks, std::ptrdiff_t position, rt::Handle deck) {
  if (position < 0) {
    lists.add(decks.main_json, deck);
    position = static_cast<std::ptrdiff_t>(lists.size(decks.main_json)) - 1;
  } else {
    lists.set(decks.main_json, position, deck);
  }
  lists.mark_map(decks.main_json, position);
}

}  // namespace

int button_function_flags(rt::Runtime& runtime, rt::Handle button) {
  rt::MapStore& maps = runtime.maps();
  return command_bits(runtime, button_command_list(maps, button, false), button_flag::kHasCommands) |
         command_bits(runtime, button_command_list(maps, button, true), button_flag::kHasReleaseCommands) |
         own_bits(runtime, button);
}

bool save_button(rt::Runtime& runtime, const DeckEditorState& editor, rt::Handle commands, bool release_type,
                 const std::function<bool()>& check_email_scope) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle button = edited_button(runtime, editor);
  if (button == rt::kNoHandle || !lists.exists(commands)) return false;

  const rt::Handle press = release_type ? button_command_list(maps, button, false) : commands;
  const rt::Handle release = release_type ? commands : button_command_list(maps, button, true);
  int flags = command_bits(runtime, press, button_flag::kHasCommands) |
              command_bits(runtime, release, button_flag::kHasReleaseCommands);

  double duration = 0;
  bool asks_user_info = false;
  for (std::size_t i = 0; i < lists.size(commands); ++i) {
    if (!lists.is_map(commands, i)) continue;
    const rt::Handle command = lists.get(commands, i).handle();
    const int cmd = static_cast<int>(maps.find(command, command_keys::cmd).real());
    double length = 0;
    if (const char* parameter = duration_parameter(cmd)) length = digits_of(maps.find(command, parameter));
    if (cmd == command_type_id(CommandType::TwitchGetUserInfo)) asks_user_info = true;
    const rt::Value ms = maps.find(command, command_keys::ms);
    const double start = ms.is_string() && ms.string().empty() ? 0 : core::scr_real(ms);
    maps.set(command, command_keys::ms, start);
    const bool note = cmd == command_type_id(CommandType::WarningImportant) ||
                      cmd == command_type_id(CommandType::Instruction) ||
                      cmd == command_type_id(CommandType::Information);
    if (start + length > duration && !note) duration = start + length;  // notes take no time
    maps.set(command, command_keys::sel, false);
    maps.set(command, command_keys::pos, static_cast<double>(i));
  }

  const rt::Handle copy = core::scr_copy_json(runtime, commands, 2);
  maps.set_list(button, release_type ? button_keys::release_list : button_keys::command_list, copy);
  maps.set(button, release_type ? button_keys::release_duration : button_keys::button_duration, duration);
  flags |= own_bits(runtime, button);
  maps.set(button, button_keys::functions, static_cast<double>(flags));
  if (!asks_user_info) return true;
  return check_email_scope ? check_email_scope() : false;
}

void save_deck(DeckServices& services, Decks& decks, DeckEditorState& editor) {
  rt::Runtime& runtime = services.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!maps.exists(editor.deck_json)) {
    release_editor_maps(maps, editor, false);
    return;
  }
  apply_deck_password(runtime, services.core, services.alerts, editor);

  const rt::Handle deck = editor.deck_json;
  const bool edited = deck != editor.changes;
  if (!edited && editor.typed_name == maps.find(deck, deck_keys::deck_name).to_text() && !editor.lock_deck) {
    services.alerts.scr_alert(core::src_lan_message(services.core, "DeckEditor", "noChanges"));
    release_editor_maps(maps, editor, false);
    return;
  }

  const rt::Value opened_id = maps.find(deck, deck_keys::unique_id);
  const std::ptrdiff_t position = stored_position(runtime, decks, opened_id, editor.selected_deck);
  const rt::Handle stored = position >= 0 ? lists.get(decks.main_json, position).handle() : rt::kNoHandle;
  // The id names the thumbnail file, so one that could leave the folder
  // (or is no text at all) is replaced.
  if (!opened_id.is_string() || !is_safe_unique_id(opened_id.string())) {
    const std::string fresh = deck_unique_id(services.clock.current_fields(), runtime.random());
    maps.set(deck, deck_keys::unique_id, fresh);
    if (stored != rt::kNoHandle && stored != deck) maps.set(stored, deck_keys::unique_id, fresh);
  }

  const core::Result<> thumbnail =
      render_deck_thumbnail(runtime, decks, deck, thumbnail_path(maps.find(deck, deck_keys::unique_id).string()),
                            services.compose_deck_button);
  if (!thumbnail) std::fprintf(stderr, "druvo: the deck thumbnail was not saved: %s\n", thumbnail.reason().c_str());

  // Runs keep private copies of their commands before the old deck goes.
  services.triggers.keep_commands_of_runs();

  if (!lists.exists(decks.main_json)) decks.main_json = lists.create();
  rt::Handle target = stored;
  bool working_copy_kept = false;
  if (edited || stored == rt::kNoHandle) {
    maps.remove(deck, deck_keys::current_encryption);
    put_deck(lists, decks, position, deck);
    target = deck;
    working_copy_kept = true;
    if (!edited) editor.changes = rt::kNoHandle;  // the same map, now stored
  } else if (editor.lock_deck) {
    for (const char* key : {deck_keys::encryption_key, deck_keys::encrypted})
      if (maps.has(deck, key)) maps.set(stored, key, maps.find(deck, key));
  }
  maps.set(target, deck_keys::deck_name, editor.typed_name);

  // A failed save has told the user already.
  (void)scr_save_project(runtime, services.core, decks, services.notices);
  scr_reinit_decks(services, decks);
  release_editor_maps(maps, editor, working_copy_kept);
}

bool store_working_deck(DeckServices& services, Decks& decks, rt::Handle deck) {
  rt::Runtime& runtime = services.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!maps.exists(deck)) return false;
  // A password reaches the store only hashed, once the deck editor applies it.
  if (!maps.find(deck, deck_keys::encrypted).truthy()) maps.remove(deck, deck_keys::encryption_key);
  maps.remove(deck, deck_keys::current_encryption);
  // Runs keep private copies of their commands before the old deck goes.
  services.triggers.keep_commands_of_runs();
  if (!lists.exists(decks.main_json)) decks.main_json = lists.create();
  const std::ptrdiff_t position = stored_position(runtime, decks, maps.find(deck, deck_keys::unique_id), -1);
  put_deck(lists, decks, position, deck);
  // A failed save has told the user already.
  const bool saved = scr_save_project(runtime, services.core, decks, services.notices).ok();
  scr_reinit_decks(services, decks);
  return saved;
}

}  // namespace model
