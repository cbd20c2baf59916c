/*
 * Edits one deck as a private deep copy, so the stored deck stays as it is until the caller saves.
 * The working state and the states in undo_ and redo_ may point at the same button maps, and
 * holders_ counts the decks that hold each one: open starts the counts at one, share_deck raises
 * them, and writable_button, remove_button and release lower them. A button map is destroyed when
 * its last holder lets go. Callers push first and then ask for a writable button, since a handle
 * fetched before the push is shared again after it.
 */
#include "ui/windows/deck_editor/working_copy.h"

#include <algorithm>

#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "model/decks/decks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace ui::deck_editor {

namespace keys = model::button_keys;
namespace deck_keys = model::deck_keys;

// A handle without a map gives a default Place instead of failing. places() leans on this for list
// entries that are not buttons.
Place place_of(rt::Runtime& runtime, rt::Handle button) {
  const rt::MapStore& maps = runtime.maps();
  if (!maps.exists(button)) return {};
  return {maps.find(button, keys::x).real(), maps.find(button, keys::y).real(), maps.find(button, keys::width).real(),
          maps.find(button, keys::height).real()};
}

void set_place(rt::Runtime& runtime, rt::Handle button, const Place& place) {
  rt::MapStore& maps = runtime.maps();
  maps.set(button, keys::x, place.x);
  maps.set(button, keys::y, place.y);
  maps.set(button, keys::height, place.height);
  maps.set(button, keys::width, place.width);
}

WorkingCopy::WorkingCopy(rt::Runtime& runtime) : runtime_(runtime) {}

WorkingCopy::~WorkingCopy() { close(); }

// The position counts every entry of the list, also those skipped for not being a map or for
// having no string id, so it can be used directly as an index into main_json. The first match
// wins.
std::ptrdiff_t stored_deck_position(rt::Runtime& runtime, const model::Decks& decks, const std::string& unique_id) {
  const rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  if (!lists.exists(decks.main_json)) return -1;
  for (std::size_t i = 0; i < lists.size(decks.main_json); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (!lists.is_map(decks.main_json, at)) continue;
    const rt::Value id = maps.find(lists.get(decks.main_json, at).handle(), deck_keys::unique_id);
    if (id.is_string() && id.string() == unique_id) return at;
  }
  return -1;
}

// Closing comes before the search, so a failed open leaves nothing of the previous deck behind.
bool WorkingCopy::open(const model::Decks& decks, const std::string& unique_id) {
  close();
  const std::ptrdiff_t at = stored_deck_position(runtime_, decks, unique_id);
  if (at < 0) return false;
  rt::MapStore& maps = runtime_.maps();
  rt::ListStore& lists = runtime_.lists();
  const rt::Handle stored = lists.get(decks.main_json, at).handle();
  working_.deck = maps.deep_copy(stored);
  maps.remove(working_.deck, deck_keys::current_encryption);
  // A deck stored without a button list gets an empty one, so that append_button has a list to add
  // to.
  if (!maps.is_list(working_.deck, deck_keys::button_list)) maps.set_list(working_.deck, deck_keys::button_list, lists.create());
  // With no history yet, the working deck is the one holder of each button. Entries that are not
  // maps are never shared and get no count.
  for (const rt::ListElement& element : lists.elements(button_list())) {
    if (element.mark == rt::Mark::Map) holders_[element.value.handle()] = 1;
  }
  unique_id_ = unique_id;
  opened_encrypted_ = maps.find(stored, deck_keys::encrypted).truthy();
  opened_position_ = static_cast<double>(at);
  // Equal numbers mean unchanged. Opened at revision 1, a push stores 1 in the step and gives the
  // working deck 2; undo brings back 1, and changed() is false again. Numbers are never used
  // twice, so a different state cannot match by chance.
  working_.revision = clean_revision_ = next_revision_++;
  ++edits_;
  return true;
}

rt::Handle WorkingCopy::button_list() const {
  const rt::MapStore& maps = runtime_.maps();
  if (!maps.exists(working_.deck) || !maps.is_list(working_.deck, deck_keys::button_list)) return rt::kNoHandle;
  return maps.find(working_.deck, deck_keys::button_list).handle();
}

std::size_t WorkingCopy::button_count() const {
  const rt::Handle list = button_list();
  return list == rt::kNoHandle ? 0 : runtime_.lists().size(list);
}

// The range is tested before the mark, and an entry that is not a map gives kNoHandle just as an
// index past the end does. Callers that loop up to button_count() must still check the handle.
rt::Handle WorkingCopy::button(std::size_t index) const {
  const rt::Handle list = button_list();
  const auto at = static_cast<std::ptrdiff_t>(index);
  if (list == rt::kNoHandle || index >= runtime_.lists().size(list) || !runtime_.lists().is_map(list, at))
    return rt::kNoHandle;
  return runtime_.lists().get(list, at).handle();
}

// After one push a button has two holders. The first call then puts a copy in the working deck,
// leaving one holder for each map, and later calls return that copy until the next push shares it.
// The edit is counted even if the caller writes nothing.
rt::Handle WorkingCopy::writable_button(std::size_t index) {
  const rt::Handle shared = button(index);
  if (shared == rt::kNoHandle) return rt::kNoHandle;
  // Whoever asks writes into it.
  ++edits_;
  auto held = holders_.find(shared);
  if (held == holders_.end() || held->second <= 1) return shared;
  // Held by a step of the history too: this deck takes a copy of its own.
  rt::ListStore& lists = runtime_.lists();
  const rt::Handle own = runtime_.maps().deep_copy(shared);
  const auto at = static_cast<std::ptrdiff_t>(index);
  // Taking the entry out leaves the shared map alive for the history. The copy goes in at the same
  // index, so the button order stays, and it is marked as a map because button() refuses unmarked
  // entries.
  lists.take(button_list(), at);
  lists.insert(button_list(), at, own);
  lists.mark_map(button_list(), at);
  // Lowered before the new entry is added: an insertion may rehash holders_ and make the iterator
  // invalid.
  --held->second;
  holders_[own] = 1;
  return own;
}

int WorkingCopy::find_button(const rt::Value& button_id) const {
  const rt::MapStore& maps = runtime_.maps();
  for (std::size_t i = 0; i < button_count(); ++i) {
    const rt::Handle b = button(i);
    if (b != rt::kNoHandle && maps.find(b, keys::button_id) == button_id) return static_cast<int>(i);
  }
  return -1;
}

// The count is set to one, not raised, so the map must not already belong to this deck or its
// history.
void WorkingCopy::append_button(rt::Handle added) {
  rt::ListStore& lists = runtime_.lists();
  lists.add(button_list(), added);
  lists.mark_map(button_list(), static_cast<std::ptrdiff_t>(lists.size(button_list())) - 1);
  holders_[added] = 1;
  ++edits_;
}

// Later buttons move down by one, so indexes kept from before the call no longer fit.
void WorkingCopy::remove_button(std::size_t index) {
  const rt::Handle list = button_list();
  if (list == rt::kNoHandle || index >= runtime_.lists().size(list)) return;
  const rt::Handle taken = runtime_.lists().take(list, static_cast<std::ptrdiff_t>(index));
  ++edits_;
  if (taken == rt::kNoHandle) return;
  auto held = holders_.find(taken);
  // With two holders the count falls to one and the map stays for the history; with one it falls
  // to zero, and the map is forgotten and destroyed below.
  if (held != holders_.end() && --held->second > 0) return;
  if (held != holders_.end()) holders_.erase(held);
  runtime_.maps().destroy(taken);
}

std::vector<Place> WorkingCopy::places() const {
  std::vector<Place> result;
  result.reserve(button_count());
  for (std::size_t i = 0; i < button_count(); ++i) result.push_back(place_of(runtime_, button(i)));
  return result;
}

// Compared before the write, since afterwards the two would be equal. The revision stays as it is,
// so changed() turns true through push or mark_changed, not through this call.
void WorkingCopy::set_deck_key(std::string_view key, const rt::Value& value) {
  if (!is_open()) return;
  rt::MapStore& maps = runtime_.maps();
  if (!(maps.find(working_.deck, key) == value)) ++edits_;
  maps.set(working_.deck, key, value);
}

// Only the named key is compared, so edit should keep to that key: a write to another one would
// not be counted.
bool WorkingCopy::edit_deck_key(std::string_view key, const std::function<void(rt::Handle deck)>& edit) {
  if (!is_open()) return false;
  const rt::MapStore& maps = runtime_.maps();
  const rt::Value before = maps.find(working_.deck, key);
  edit(working_.deck);
  if (maps.find(working_.deck, key) == before) return false;
  ++edits_;
  return true;
}

Grid WorkingCopy::grid() const {
  const rt::MapStore& maps = runtime_.maps();
  return {maps.find(working_.deck, deck_keys::grid_x).real(), maps.find(working_.deck, deck_keys::grid_y).real(),
          maps.find(working_.deck, deck_keys::snap_grid).truthy()};
}

// Each call makes the new deck one more holder of every button, so the result must end in a State
// that release() later takes apart. Other nested maps and lists are copied deeply, which lets the
// working deck change them in place without touching the history.
rt::Handle WorkingCopy::share_deck(rt::Handle deck) {
  rt::MapStore& maps = runtime_.maps();
  rt::ListStore& lists = runtime_.lists();
  const rt::Handle copy = maps.create();
  maps.reserve(copy, maps.size(deck));
  // Copied first: the walk below must not see the deck change.
  std::vector<std::pair<rt::Value, rt::Mark>> children;
  for (const rt::MapStore::Item item : maps.items(deck)) {
    if (item.mark == rt::Mark::None) {
      maps.set(copy, item.key, item.value);
    } else {
      children.emplace_back(item.key, item.mark);
      maps.set(copy, item.key, rt::Value());  // keeps the key's place in the order
    }
  }
  for (const auto& [key, mark] : children) {
    const rt::Handle child = maps.find(deck, key).handle();
    // Only a list under this exact key is shared; a value of another kind there is copied like any
    // other child.
    const bool buttons = key.is_string() && key.string() == deck_keys::button_list && mark == rt::Mark::List;
    if (buttons) {
      const rt::Handle list = lists.create();
      for (const rt::ListElement& element : lists.elements(child)) {
        lists.add(list, element.value);
        if (element.mark == rt::Mark::Map) {
          lists.mark_map(list, static_cast<std::ptrdiff_t>(lists.size(list)) - 1);
          ++holders_[element.value.handle()];
        } else if (element.mark == rt::Mark::List) {
          // Not a button: this deck's own copy.
          lists.set(list, static_cast<std::ptrdiff_t>(lists.size(list)) - 1, lists.deep_copy(element.value.handle()));
          lists.mark_list(list, static_cast<std::ptrdiff_t>(lists.size(list)) - 1);
        }
      }
      maps.set_list(copy, key, list);
    } else if (mark == rt::Mark::Map) {
      maps.set_map(copy, key, maps.deep_copy(child));
    } else {
      maps.set_list(copy, key, lists.deep_copy(child));
    }
  }
  return copy;
}

// Resets the state's handle, so releasing the same state again does nothing.
void WorkingCopy::release(State& state) {
  rt::MapStore& maps = runtime_.maps();
  rt::ListStore& lists = runtime_.lists();
  if (!maps.exists(state.deck)) {
    state.deck = rt::kNoHandle;
    return;
  }
  if (maps.is_list(state.deck, deck_keys::button_list)) {
    // The buttons leave the list before the deck goes, so that destroying
    // the deck frees none that another step holds.
    const rt::Handle list = maps.find(state.deck, deck_keys::button_list).handle();
    while (lists.size(list) > 0) {
      const auto last = static_cast<std::ptrdiff_t>(lists.size(list)) - 1;
      // The mark belongs to the list entry, so it is read before the entry is taken out.
      const bool is_button = lists.is_map(list, last);
      const rt::Handle taken = lists.take(list, last);
      if (!is_button || taken == rt::kNoHandle) {
        if (taken != rt::kNoHandle) lists.destroy(taken);
        continue;
      }
      auto held = holders_.find(taken);
      if (held != holders_.end() && --held->second > 0) continue;
      if (held != holders_.end()) holders_.erase(held);
      maps.destroy(taken);
    }
  }
  maps.destroy(state.deck);
  state.deck = rt::kNoHandle;
}

void WorkingCopy::push() {
  if (!is_open()) return;
  // The step keeps a copy and the working deck keeps its map, so a deck
  // map fetched before the step is still the one being edited.
  undo_.push_front({share_deck(working_.deck), working_.revision});
  // The step keeps the old number and the working deck gets a new one, so the copy counts as
  // changed from here on, even before the edit itself.
  working_.revision = next_revision_++;
  ++edits_;
  // The twenty-first push drops the oldest step. Its buttons survive where a newer deck still
  // holds them.
  while (undo_.size() > kMostSteps) {
    release(undo_.back());
    undo_.pop_back();
  }
  // A new edit makes the undone states unreachable. Releasing them also lowers the holder counts,
  // which spares writable_button needless copies.
  for (State& state : redo_) release(state);
  redo_.clear();
}

// States only change places between the stacks, so no button is copied and no count moves. The
// working deck is now another map: deck and button handles fetched earlier belong to the redo
// state and must be fetched again.
bool WorkingCopy::undo() {
  if (undo_.empty()) return false;
  redo_.push_front(working_);
  working_ = undo_.front();
  undo_.pop_front();
  ++edits_;
  return true;
}

// No trimming is needed here: push clears redo_ and undo only moves steps over, so both stacks
// together never exceed kMostSteps.
bool WorkingCopy::redo() {
  if (redo_.empty()) return false;
  undo_.push_front(working_);
  working_ = redo_.front();
  redo_.pop_front();
  ++edits_;
  return true;
}

// The earlier number is not kept. Opened at 1 and marked to 2, a following push stores 2, so
// undoing that push still leaves the copy changed.
void WorkingCopy::mark_changed() {
  if (!is_open()) return;
  working_.revision = next_revision_++;
  ++edits_;
}

// Visitors get the maps themselves, without the copying of writable_button, so a write to a shared
// button reaches every deck that holds it.
void WorkingCopy::for_each_deck(const std::function<void(rt::Handle deck)>& visit) {
  if (!is_open()) return;
  ++edits_;
  visit(working_.deck);
  for (const State& state : undo_) visit(state.deck);
  for (const State& state : redo_) visit(state.deck);
}

rt::Handle WorkingCopy::copy_for_save() const {
  // A deep copy copies a map reached twice once; the working deck holds
  // each of its buttons once, so the copy shares nothing.
  return is_open() ? runtime_.maps().deep_copy(working_.deck) : rt::kNoHandle;
}

// The decks are released before the stacks and counts are cleared, since release() needs the
// counts to tell when a button has lost its last holder. The revision and edit counters run on, so
// a picture drawn for the old deck is seen as outdated.
void WorkingCopy::close() {
  for (State& state : undo_) release(state);
  for (State& state : redo_) release(state);
  undo_.clear();
  redo_.clear();
  release(working_);
  holders_.clear();
  ++edits_;
  unique_id_.clear();
  opened_encrypted_ = false;
  opened_position_ = -1;
}

}  // namespace ui::deck_editor
