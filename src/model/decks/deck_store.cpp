#include "model/decks/deck_store.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/texts/texts.h"
#include "core/core_state.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_cipher.h"
#include "model/decks/deck_keys.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace model {

namespace {

using namespace std::string_view_literals;

// Keys the records define as flags: written as booleans whatever number a
// reload turned them into, so a deck's text does not change by reloading.
constexpr std::string_view kDeckFlags[] = {deck_keys::on, deck_keys::snap_grid, deck_keys::adaptive_resizing, deck_keys::stretch,
                                           deck_keys::encrypted};
constexpr std::string_view kButtonFlags[] = {button_keys::overlappable, button_keys::persistent, button_keys::queueable,
                                             button_keys::stretch, button_keys::protected_button};

template <std::size_t N>
bool is_flag(std::string_view name, const std::string_view (&flags)[N]) {
  return std::any_of(std::begin(flags), std::end(flags), [&](std::string_view f) { return name == f; });
}

// A member of a deck or button as the store writes it: an entry of the map,
// or (key null) a key the reader adds when it is missing.
struct Member {
  std::string_view name;  // the key's text; empty for a number key
  const rt::Value* key = nullptr;
  const rt::Value* value = nullptr;
  rt::Mark mark = rt::Mark::None;
  bool named() const { return !key || key->is_string(); }
};

// Numbers before texts, each in order: one order for any map. `implied`
// are keys the reader adds when they are missing; they take their sorted
// place too. The entries are read in place, so the map must not change
// while the members are in use.
void sort_members(const rt::MapStore& maps, rt::Handle map, std::initializer_list<std::string_view> implied,
                  std::vector<Member>& members) {
  members.clear();
  for (const rt::MapStore::Item item : maps.items(map))
    members.push_back({item.key.is_string() ? std::string_view(item.key.string()) : std::string_view(), &item.key,
                       &item.value, item.mark});
  for (std::string_view key : implied) {
    const bool present = std::any_of(members.begin(), members.end(),
                                     [&](const Member& m) { return m.named() && m.name == key; });
    if (!present) members.push_back({key});
  }
  std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
    if (a.named() != b.named()) return !a.named();
    if (!a.named()) return a.key->real() < b.key->real();
    // Most keys differ in their first byte: no call to compare the rest.
    if (!a.name.empty() && !b.name.empty() && a.name[0] != b.name[0])
      return static_cast<unsigned char>(a.name[0]) < static_cast<unsigned char>(b.name[0]);
    return a.name < b.name;
  });
}

// The deck and button levels are framed here, in the platform encoder's
// spaced form, so that keys can be put in order and command lists left out
// without copying anything; every value inside is the encoder's own text,
// appended in place.
class StoreWriter {
 public:
  StoreWriter(rt::Runtime& runtime, std::string& out) : runtime_(runtime), maps_(runtime.maps()), out_(out) {}

  void deck(rt::Handle deck, std::size_t deck_index, bool with_commands, bool with_cache) {
    rt::ListStore& lists = runtime_.lists();
    open_object();
    sort_members(maps_, deck, {deck_keys::encrypted, deck_keys::stretch}, deck_members_);
    for (const Member& member : deck_members_) {
      if (member.name == deck_keys::current_encryption && !with_cache) continue;
      member_key(member);
      if (!member.key) {
        out_ += "false";  // what the reader would set
      } else if (member.name == deck_keys::button_list && member.mark == rt::Mark::List) {
        const rt::Handle buttons = member.value->handle();
        const std::size_t count = lists.size(buttons);
        out_ += count ? "[ " : "[ ]";
        for (std::size_t b = 0; b < count; ++b) {
          const auto index = static_cast<std::ptrdiff_t>(b);
          if (b) out_ += ", ";
          if (lists.is_map(buttons, index))
            button(lists.get(buttons, index).handle(), deck_index, with_commands);
          else
            element(buttons, index);
        }
        if (count) out_ += " ]";
      } else {
        member_value(member, kDeckFlags);
      }
    }
    close_object();
  }

  void element(rt::Handle list, std::ptrdiff_t index) {
    rt::ListStore& lists = runtime_.lists();
    const rt::Value value = lists.get(list, index);
    switch (lists.mark(list, index)) {
      case rt::Mark::Map: rt::json::encode_map_into(runtime_, value.handle(), out_); break;
      case rt::Mark::List: rt::json::encode_list_into(runtime_, value.handle(), out_); break;
      case rt::Mark::None: rt::json::encode_value_into(value, out_); break;
    }
  }

 private:
  void button(rt::Handle button, std::size_t deck_index, bool with_commands) {
    open_object();
    sort_members(maps_, button, {button_keys::deck, button_keys::stretch}, button_members_);
    for (const Member& member : button_members_) {
      if (!with_commands && (member.name == button_keys::command_list || member.name == button_keys::release_list)) continue;
      member_key(member);
      if (member.named() && member.name == button_keys::deck)
        rt::json::encode_value_into(rt::Value(static_cast<double>(deck_index)), out_);
      else if (!member.key)
        out_ += "false";  // stretch, as the reader would set it
      else
        member_value(member, kButtonFlags);
    }
    close_object();
  }

  template <std::size_t N>
  void member_value(const Member& member, const std::string_view (&flags)[N]) {
    const rt::Value& value = *member.value;
    switch (member.mark) {
      case rt::Mark::Map: rt::json::encode_map_into(runtime_, value.handle(), out_); return;
      case rt::Mark::List: rt::json::encode_list_into(runtime_, value.handle(), out_); return;
      case rt::Mark::None: break;
    }
    if (member.named() && is_flag(member.name, flags) && value.is_number())
      out_ += value.truthy() ? "true" : "false";
    else
      rt::json::encode_value_into(value, out_);
  }

  void open_object() {
    out_ += "{ ";
    members_.push_back(0);
  }
  void close_object() {
    out_ += members_.back() ? " }" : "}";
    members_.pop_back();
  }
  void member_key(const Member& member) {
    if (members_.back()++) out_ += ", ";
    if (member.named())
      rt::json::encode_text_into(member.name, out_);
    else
      rt::json::encode_text_into(member.key->to_text(), out_);
    out_ += ": ";
  }

  rt::Runtime& runtime_;
  rt::MapStore& maps_;
  std::string& out_;
  std::vector<std::size_t> members_;
  // One list per level, kept for the next deck or button.
  std::vector<Member> deck_members_;
  std::vector<Member> button_members_;
};

core::Result<> verified_copy(const rt::Files& files, const std::string& path, const std::string& text) {
  std::string error;
  const auto written = files.read_file(path, &error);
  if (!written) return core::fail("it cannot be read back (" + error + ")");
  if (written->empty()) return core::fail("it reads back empty");
  if (*written != text) return core::fail("it reads back different from what was written");
  return {};
}

// Makes `to` a second name of `from`, or a copy where links are refused.
core::Result<> keep_as(rt::Files& files, const std::string& from, const std::string& to) {
  std::error_code code;
  std::filesystem::create_hard_link(files.resolve(from), files.resolve(to), code);
  if (!code) return {};
  std::string reason;
  if (!files.file_copy(from, to, &reason)) return core::fail(reason);
  return {};
}

// Replaces `to` by `from` in one step: there is no moment without `to`.
core::Result<> replace_by_rename(rt::Files& files, const std::string& from, const std::string& to) {
  std::error_code code;
  std::filesystem::rename(files.resolve(from), files.resolve(to), code);
  if (!code) return {};
  return core::fail("cannot rename " + from + " to " + to + ": " + code.message());
}

// Two names of one file (a hard link), not two equal files.
bool same_file(const rt::Files& files, const std::string& a, const std::string& b) {
  std::error_code code;
  return std::filesystem::equivalent(files.resolve(a), files.resolve(b), code) && !code;
}

bool unscrambles(rt::Runtime& runtime, const std::string& stored) {
  const rt::Handle deck = unscramble_deck(runtime, stored);
  if (deck == rt::kNoHandle) return false;
  runtime.maps().destroy(deck);
  return true;
}

}  // namespace

std::string deck_store_path(std::string_view deck_profile, std::string_view suffix) {
  return "json/" + std::string(deck_profile) + std::string(suffix) + ".json";
}

std::string scr_encrypt_deck(rt::BufferStore& buffers, std::string_view text, bool mode) {
  return cipher::scr_encrypt_deck(buffers, text, mode);
}

rt::Handle unscramble_deck(rt::Runtime& runtime, std::string_view stored) {
  const std::string text = scr_encrypt_deck(runtime.buffers(), stored, false);
  // The reader would wrap any other value in a map of its own.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || text[first] != '{') return rt::kNoHandle;
  return rt::json::decode(runtime, text);
}

std::uint32_t deck_checksum(std::string_view deck_text) { return rt::BufferStore::crc32_bytes(deck_text); }

std::string deck_store_text(rt::Runtime& runtime, rt::Handle deck, std::size_t deck_index, bool with_commands,
                            bool with_cache) {
  std::string text;
  StoreWriter(runtime, text).deck(deck, deck_index, with_commands, with_cache);
  return text;
}

core::Result<> scr_save_project(rt::Runtime& runtime, core::CoreState& core, Decks& decks, DeckNotices& notices) {
  return save_deck_store(runtime, core, decks, notices, DeckSaveHooks{});
}

core::Result<> save_deck_store(rt::Runtime& runtime, core::CoreState& core, Decks& decks, DeckNotices& notices,
                               const DeckSaveHooks& hooks) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  rt::Files& files = runtime.files();

  if (!maps.exists(decks.crc_list)) decks.crc_list = maps.create();
  maps.clear(decks.crc_list);
  const rt::Handle notice_data = lists.create();
  std::string text;
  // About the size of the last save, so the text is not copied as it grows.
  text.reserve(static_cast<std::size_t>(std::max<std::int64_t>(files.file_size(deck_store_path(decks.deck_profile)), 0)) +
               4096);
  text += "{ \"default\": [ ";
  StoreWriter writer(runtime, text);
  const std::size_t count = lists.exists(decks.main_json) ? lists.size(decks.main_json) : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto index = static_cast<std::ptrdiff_t>(i);
    if (i) text += ", ";
    if (!lists.is_map(decks.main_json, index)) {
      writer.element(decks.main_json, index);  // not a deck: kept as it stands
      continue;
    }
    const rt::Handle deck = lists.get(decks.main_json, index).handle();
    if (maps.find(deck, deck_keys::encrypted).truthy()) {
      // Scrambled afresh every time: a cached text may predate a change
      // made outside the deck editor. The cipher is deterministic, so an
      // unchanged deck still gives the same bytes. A stored text that does
      // not unscramble is the only copy of that deck: it goes back as read.
      const rt::Value cached = maps.find(deck, deck_keys::current_encryption);
      if (cached.is_string() && !unscrambles(runtime, cached.string())) {
        rt::json::encode_text_into(cached.string(), text);
      } else {
        const std::string scrambled = scr_encrypt_deck(runtime.buffers(), deck_store_text(runtime, deck, i, true, false), true);
        maps.set(deck, deck_keys::current_encryption, scrambled);
        rt::json::encode_text_into(scrambled, text);
      }
    } else {
      writer.deck(deck, i, true, true);
    }
    const std::uint32_t sum = deck_checksum(deck_store_text(runtime, deck, i, false, true));
    const rt::Value unique_id = maps.find(deck, deck_keys::unique_id);
    lists.add(notice_data, maps.find(deck, deck_keys::deck_name));
    lists.add(notice_data, unique_id);
    lists.add(notice_data, static_cast<double>(sum));
    if (unique_id.is_string() || unique_id.is_number()) maps.set(decks.crc_list, unique_id, static_cast<double>(sum));
  }
  text += count ? " ], \"crc_list\": " : "], \"crc_list\": ";
  rt::json::encode_map_into(runtime, decks.crc_list, text);
  text += " }";

  const std::string& profile = decks.deck_profile;
  const std::string store = deck_store_path(profile);
  const std::string old = deck_store_path(profile, "_old");
  const std::string very_old = deck_store_path(profile, "_veryold");
  const std::string temporary = deck_store_path(profile, "save");
  const std::string set_aside_path = deck_store_path(profile, "save_veryold");
  const auto proceed = [&](DeckSaveStep step) { return !hooks.before_step || hooks.before_step(step); };

  std::string reason;
  bool saved = false;
  do {
    if (!proceed(DeckSaveStep::WriteTemporary)) return core::fail("stopped before writing " + temporary);
    if (!files.write_file(temporary, text, &reason)) break;
    if (!proceed(DeckSaveStep::VerifyTemporary)) return core::fail("stopped before verifying " + temporary);
    if (const core::Result<> verified = verified_copy(files, temporary, text); !verified) {
      reason = temporary + ": " + verified.reason();
      break;
    }
    // The store itself stays in place until the last step, so a stop at any
    // point leaves a complete store to start from. After start-up fell back
    // to an older generation the store is the damaged one: it is replaced,
    // and the good generations are not rotated away.
    // What this save moved, so a last step that fails can put it back.
    bool set_aside = false, old_moved = false, store_kept = false;
    // Back as they were: the generations of a save that did not happen.
    const auto put_back = [&] {
      if (old_moved) {
        if (!replace_by_rename(files, very_old, old))
          core.dev_log.log("the deck file generation " + very_old + " could not be put back as " + old);
      } else if (store_kept) {
        files.file_delete(old);
      }
      if (set_aside && !replace_by_rename(files, set_aside_path, very_old))
        core.dev_log.log("the deck file generation " + set_aside_path + " could not be put back as " + very_old);
    };
    if (decks.deck_store_fallback.empty()) {
      // A save killed after linking the store as _old left one file under
      // both names: its rotation is done, and rotating again would leave
      // _old and _veryold one file, the generation before them lost. One
      // killed between moving _old away and linking the store left no _old:
      // _veryold is then the generation before the store, and stays.
      const bool rotated = same_file(files, store, old);
      // _veryold is not deleted but set aside until the store is replaced.
      // One left there by a killed save is no generation any more.
      if (files.file_exists(set_aside_path)) files.file_delete(set_aside_path);
      if (!proceed(DeckSaveStep::SetVeryOldAside)) return core::fail("stopped before setting aside " + very_old);
      // A rename of the rotation that fails would cost a generation: the
      // save stops there, with every generation put back.
      if (!rotated && files.file_exists(old) && files.file_exists(very_old)) {
        const core::Result<> moved = replace_by_rename(files, very_old, set_aside_path);
        if (!moved) {
          reason = moved.reason();
          break;
        }
        set_aside = true;
      }
      if (!proceed(DeckSaveStep::OldToVeryOld)) return core::fail("stopped before renaming " + old);
      if (!rotated && files.file_exists(old)) {
        const core::Result<> moved = replace_by_rename(files, old, very_old);
        if (!moved) {
          reason = moved.reason();
          put_back();
          break;
        }
        old_moved = true;
      }
      if (!proceed(DeckSaveStep::StoreToOld)) return core::fail("stopped before keeping " + store);
      if (!rotated && files.file_exists(store)) {
        const core::Result<> kept = keep_as(files, store, old);
        store_kept = kept.ok();
        if (!kept) core.dev_log.log("the previous deck file is not kept as " + old + ": " + kept.reason());
      }
    }
    if (!proceed(DeckSaveStep::TemporaryToStore)) return core::fail("stopped before replacing " + store);
    const core::Result<> replaced = replace_by_rename(files, temporary, store);
    saved = replaced.ok();
    if (!saved) {
      reason = replaced.reason();
      put_back();
    } else if (set_aside) {
      files.file_delete(set_aside_path);
    }
    // The renames and the link of the rotation reach the disk with this.
    if (saved && hooks.sync) hooks.sync->sync_folder(std::filesystem::path(files.resolve(store)).parent_path().string());
  } while (false);

  if (saved) {
    decks.deck_store_fallback.clear();
  } else {
    if (files.file_exists(temporary)) files.file_delete(temporary);
    core.dev_log.log("the decks were not saved: " + reason);
    runtime.dialogs().show_message_async(core::src_lan_message(core, "Decks", "saveFailed"), rt::Side::Program);
  }
  notices.decks_updated(notice_data);
  lists.destroy(notice_data);
  if (!saved) return core::fail(reason);
  return {};
}

}  // namespace model
