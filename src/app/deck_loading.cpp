#include "app/deck_loading.h"

#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/startup_messages.h"
#include "core/texts/texts.h"
#include "core/utils/log_text.h"
#include "model/catalogue/command_keys.h"
#include "model/catalogue/parameter_view.h"
#include "model/command_lists/command_list_check.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "model/decks/deck_share.h"
#include "model/decks/deck_store.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/frame/instances.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "core/utils/alerts.h"
#include "core/utils/result.h"
#include "model/decks/decks.h"
#include "ui/interface.h"

namespace app {

namespace {

constexpr const char* kGenerations[] = {"", "_old", "_veryold"};

// Why a generation cannot be used, as told on stderr.
constexpr const char* kMissing = "missing";
constexpr const char* kEmpty = "empty";
constexpr const char* kNotJson = "not JSON";

// The toast when the newest store cannot be used, saying what is wrong.
const char* fallback_toast(const std::string& reason) {
  if (reason == kMissing) return "decksMissing";
  if (reason == kEmpty) return "decksEmpty";
  return "decksUnreadable";
}

bool starts_with_object(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '{';
}

// Whether the beginning of a store already shows it holds no JSON object.
bool starts_unusable(std::string_view start) {
  const std::string_view rest = start.substr(0, 3) == "\xEF\xBB\xBF" ? start.substr(3) : start;
  if (rest.find_first_not_of(" \t\r\n") == std::string_view::npos) return false;  // nothing told yet
  return !starts_with_object(start) || rt::json::object_refused_by_start(start);
}

// The decoded root of one generation.
core::Result<rt::Handle> read_generation(rt::Runtime& runtime, const std::string& path) {
  using core::fail;
  rt::Files& files = runtime.files();
  if (files.directory_exists(path)) return fail("is a folder, not a file");
  if (!files.file_exists(path)) return fail(kMissing);
  // A store whose beginning shows it unusable is not read whole: a damaged
  // file may be as large as the disk allows.
  if (const auto start = files.read_start(path, rt::kFileStartBytes); start && starts_unusable(*start))
    return fail(kNotJson);
  std::string error;
  const auto text = files.read_file(path, &error);
  if (!text) return fail("cannot be read (" + error + ")");
  if (text->empty()) return fail(kEmpty);
  const rt::Handle root = starts_with_object(*text) ? rt::json::decode_object(runtime, *text) : rt::kNoHandle;
  if (root == rt::kNoHandle) return fail(kNotJson);
  if (!runtime.maps().is_list(root, "default")) {
    runtime.maps().destroy(root);
    return fail("holds no deck list");
  }
  return root;
}

bool letters_are_v(std::string_view key) {
  std::string letters;
  for (char c : key)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) letters += c;
  return letters == "v";
}

std::string file_name_of(const std::string& image) {
  const std::size_t cut = image.find_last_of("/\\");
  return cut == std::string::npos ? image : image.substr(cut + 1);
}

// Each command type's parameter keys with the value a missing one gets,
// worked out once per load instead of once per command, and shared by the
// commands of the type rather than copied into each. A command that already
// holds some of the keys shares the rest with the commands of its type that
// hold the same ones (the saved commands of a type mostly hold the same few).
class ParameterDefaults {
 public:
  ParameterDefaults(rt::Runtime& runtime, rt::Handle command_list) : runtime_(runtime), command_list_(command_list) {
    rt::ListStore& lists = runtime.lists();
    if (lists.exists(command_list)) types_.resize(lists.size(command_list));
    known_.resize(types_.size(), false);
  }

  void fill(rt::Handle command) {
    rt::MapStore& maps = runtime_.maps();
    const rt::Value cmd = maps.find(command, model::command_keys::cmd);
    if (!cmd.is_number()) return;
    const double id = cmd.real();
    if (!(id >= 0 && id < static_cast<double>(types_.size())) || id != static_cast<double>(static_cast<long>(id))) return;
    Type& type = type_of(static_cast<std::size_t>(id));
    const std::vector<std::pair<rt::Value, rt::Value>>& entries = type.entries;
    if (entries.empty()) return;
    // Which of the entries the command holds, a bit each.
    std::string held((entries.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (maps.has(command, entries[i].first)) held[i / 8] = static_cast<char>(held[i / 8] | (1 << (i % 8)));
    const auto [rest, made] = type.by_held.try_emplace(std::move(held));
    if (made) {
      std::vector<std::pair<rt::Value, rt::Value>> absent;
      for (std::size_t i = 0; i < entries.size(); ++i)
        if ((rest->first[i / 8] & (1 << (i % 8))) == 0) absent.push_back(entries[i]);
      rest->second = rt::MapStore::share(absent);
    }
    maps.add_absent(command, rest->second);
  }

 private:
  struct Type {
    std::vector<std::pair<rt::Value, rt::Value>> entries;
    // The entries a command lacks, by the keys it holds (bit i: entries[i]).
    std::unordered_map<std::string, rt::MapStore::SharedEntries> by_held;
  };

  Type& type_of(std::size_t id) {
    Type& found = types_[id];
    if (known_[id]) return found;
    known_[id] = true;
    rt::MapStore& maps = runtime_.maps();
    rt::ListStore& lists = runtime_.lists();
    if (!lists.is_map(command_list_, static_cast<std::ptrdiff_t>(id))) return found;
    std::vector<std::pair<rt::Value, rt::Value>>& type = found.entries;
    const rt::Handle entry = lists.get(command_list_, static_cast<std::ptrdiff_t>(id)).handle();
    const model::ParameterView parameters(maps, entry);
    const int amount = parameters.count();
    for (int p = 0; p < amount; ++p) {
      const std::string key = parameters.slot(p).to_text();
      if (parameters.has_default(p))
        type.emplace_back(key, parameters.default_value(p));
      else if (letters_are_v(key))
        type.emplace_back(key, 0);
      else
        type.emplace_back(key, "");
    }
    return found;
  }

  rt::Runtime& runtime_;
  rt::Handle command_list_;
  std::vector<Type> types_;
  std::vector<bool> known_;
};

// The next save replaces a store start-up could not use: one that holds
// something (a hand edit, a cut write) is kept first.
void keep_damaged_store(rt::Files& files, const std::string& store, core::Alerts& alerts) {
  if (!files.file_exists(store) || files.file_size(store) == 0) return;
  std::string error;
  if (const std::optional<std::string> copy = files.keep_damaged(store, false, &error))
    report_startup_problem(alerts, store + " as it was is kept as " + *copy + ".");
  else
    report_startup_problem(alerts, store + " could not be kept (" + error + "); the next save of the decks replaces it.");
}

// What the button pictures may still take, and how many were left out.
struct PictureBudget {
  std::int64_t pixels_left = kMaxButtonPicturePixels;
  std::size_t left_out = 0;
};

void load_button_image(rt::Runtime& runtime, model::Decks& decks, rt::Handle button, PictureBudget& budget) {
  const rt::Value image = runtime.maps().find(button, model::button_keys::image);
  if (!image.is_string() || image.string().empty()) return;
  const std::string name = file_name_of(image.string());
  if (name.empty() || runtime.maps().has(decks.loaded_sprites, name)) return;
  const std::string path = runtime.files().program_directory() + "image/" + name;
  if (!runtime.files().file_exists(path)) return;
  const std::optional<std::string> bytes =
      runtime.files().read_file(path, nullptr, static_cast<std::int64_t>(rt::kMaxImageFileBytes));
  if (!bytes) return;
  const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes->data());
  const std::optional<rt::ImageSize> size = rt::read_image_size(raw, bytes->size());
  if (!size) return;
  if (size->width > model::kMaxShareImageSide || size->height > model::kMaxShareImageSide ||
      size->pixels() > budget.pixels_left) {
    std::fprintf(stderr, "druvo: the button picture image/%s is left out: %lldx%lld pixels, %lld frame(s)\n",
                 core::log_safe(name).c_str(),
                 static_cast<long long>(size->width), static_cast<long long>(size->height),
                 static_cast<long long>(size->frames));
    ++budget.left_out;
    return;
  }
  // What the header claims is spent whether the pixels decode or not.
  budget.pixels_left -= size->pixels();
  rt::DecodeLimits limits;
  limits.max_side = model::kMaxShareImageSide;
  limits.max_pixels = size->pixels();
  limits.between_rows = [&runtime] { runtime.instances().run_network_work(); };
  rt::Image picture;
  if (!rt::load_image_memory(raw, bytes->size(), picture, nullptr, limits)) return;
  // Served meanwhile, a client may have brought the same picture in.
  if (runtime.maps().has(decks.loaded_sprites, name)) return;
  runtime.maps().set(decks.loaded_sprites, name, runtime.display().sprite_create(picture, 1, 0, 0));
}

}  // namespace

DeckLoadOutcome load_decks(rt::Runtime& runtime, core::CoreState& core, model::Decks& decks, ui::Interface& interface) {
  rt::Files& files = runtime.files();
  rt::MapStore& maps = runtime.maps();
  interface.main_window.deck_picture = runtime.lists().create();
  interface.main_window.bigger = 0;
  decks.deck_store_fallback.clear();

  std::vector<std::string> paths;
  for (const char* suffix : kGenerations) paths.push_back(model::deck_store_path(decks.deck_profile, suffix));
  // A folder in a store file's place is no store, but it is not "no file".
  const auto present = [&files](const std::string& path) {
    return files.file_exists(path) || files.directory_exists(path);
  };
  if (!present(paths[0]) && !present(paths[1]) && !present(paths[2])) {
    decks.crc_list = maps.create();
    decks.main_json = runtime.lists().create();
    return DeckLoadOutcome::Continue;
  }

  std::vector<std::string> reasons;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const core::Result<rt::Handle> read = read_generation(runtime, paths[i]);
    if (!read) {
      reasons.push_back(paths[i] + " " + read.reason());
      if (i == 0) interface.alerts.scr_alert(core::src_lan_message(core, "generalAlerts", fallback_toast(read.reason())));
      continue;
    }
    const rt::Handle root = read.value();
    if (i > 0) {
      decks.deck_store_fallback = kGenerations[i];
      std::string told;
      for (const auto& r : reasons) told += (told.empty() ? "" : ", ") + r;
      std::fprintf(stderr, "druvo: the decks come from %s: %s\n", paths[i].c_str(), told.c_str());
      keep_damaged_store(files, paths[0], interface.alerts);
    }
    // Taken out of the root, not copied: freeing the root leaves them alone.
    decks.main_json = maps.take(root, "default");
    decks.crc_list = maps.is_map(root, "crc_list") ? maps.take(root, "crc_list") : maps.create();
    maps.destroy(root);
    repair_decks(runtime, core, decks, interface.alerts);
    return DeckLoadOutcome::Continue;
  }

  std::string told;
  for (const auto& r : reasons) told += (told.empty() ? "" : ", ") + r;
  std::fprintf(stderr, "druvo: no deck file can be used (%s); the files are left as they are\n", told.c_str());
  runtime.dialogs().show_message(core::src_lan_message(core, "generalAlerts", "decksGone"));
  return DeckLoadOutcome::EndProgram;
}

void repair_decks(rt::Runtime& runtime, core::CoreState& core, model::Decks& decks, core::Alerts& alerts) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const std::size_t count = lists.size(decks.main_json);
  ParameterDefaults defaults(runtime, decks.command_list);
  for (std::size_t i = 0; i < count; ++i) {
    const rt::Value element = lists.get(decks.main_json, i);
    rt::Handle deck = rt::kNoHandle;
    if (element.is_string()) {
      deck = model::unscramble_deck(runtime, element.string());
      // A deck that does not unscramble stays stored as it was: saving
      // writes current_encryption back unchanged.
      if (deck == rt::kNoHandle) deck = maps.create();
      maps.set(deck, model::deck_keys::encrypted, true);
      maps.set(deck, model::deck_keys::current_encryption, element);
      lists.set(decks.main_json, i, deck);
      lists.mark_map(decks.main_json, i);
    } else if (lists.is_map(decks.main_json, i)) {
      deck = element.handle();
      maps.set(deck, model::deck_keys::encrypted, false);
    } else {
      continue;  // neither a deck nor a protected deck: left alone
    }
    if (!maps.has(deck, model::deck_keys::stretch)) maps.set(deck, model::deck_keys::stretch, false);
    if (!maps.is_list(deck, model::deck_keys::button_list)) continue;
    model::normalise_deck_commands(runtime, deck);
    const rt::Handle buttons = maps.find(deck, model::deck_keys::button_list).handle();
    for (std::size_t b = 0; b < lists.size(buttons); ++b) {
      if (!lists.is_map(buttons, b)) continue;
      const rt::Handle button = lists.get(buttons, b).handle();
      maps.set(button, model::button_keys::deck, static_cast<double>(i));
      if (!maps.has(button, model::button_keys::stretch)) maps.set(button, model::button_keys::stretch, false);
      if (maps.is_list(button, model::button_keys::command_list)) {
        const rt::Handle commands = maps.find(button, model::button_keys::command_list).handle();
        for (std::size_t c = 0; c < lists.size(commands); ++c) {
          if (!lists.is_map(commands, c)) continue;
          const rt::Handle command = lists.get(commands, c).handle();
          if (!maps.has(command, model::command_keys::cmd)) {
            alerts.scr_alert(core::src_lan_message(core, "generalAlerts", "invalidCommands", maps.find(button, model::button_keys::button_id)));
            break;
          }
          defaults.fill(command);
        }
      }
    }
  }
}

void load_button_pictures(rt::Runtime& runtime, model::Decks& decks, core::Alerts& alerts) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!lists.exists(decks.main_json) || !maps.exists(decks.loaded_sprites)) return;
  PictureBudget budget;
  // Served between pictures, a client may change the decks: the list is
  // looked at afresh each time.
  for (std::size_t i = 0; i < lists.size(decks.main_json); ++i) {
    if (!lists.is_map(decks.main_json, i)) continue;
    const rt::Handle deck = lists.get(decks.main_json, i).handle();
    if (!maps.is_list(deck, model::deck_keys::button_list)) continue;
    const rt::Handle buttons = maps.find(deck, model::deck_keys::button_list).handle();
    for (std::size_t b = 0; lists.exists(buttons) && b < lists.size(buttons); ++b)
      if (lists.is_map(buttons, b)) load_button_image(runtime, decks, lists.get(buttons, b).handle(), budget);
  }
  if (budget.left_out > 0)
    report_startup_problem(alerts, std::to_string(budget.left_out) + (budget.left_out == 1 ? " button picture is" : " button pictures are") +
                                       " left out: together with the others it would take more than " +
                                       std::to_string(kMaxButtonPicturePixels / 1000000) + " million pixels, or it is wider or higher than " +
                                       std::to_string(model::kMaxShareImageSide) + " pixels. Those buttons show no picture.");
}

}  // namespace app
