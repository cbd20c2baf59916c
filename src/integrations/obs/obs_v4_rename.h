// An OBS source, scene or filter that got a new name: the stored commands
// that name it follow, and the decks are saved once per frame however many
// renames the frame brought. Both protocols use these walks.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/frame/instances.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
struct CoreState;
}
namespace model {
class DeckNotices;
struct Decks;
}  // namespace model

namespace integrations::obs {

struct ObsServices;

// The storage keys of the scene and source parameters (kinds 4 and 5) and
// of the filter parameters (kind 6) of every command type that addresses an
// OBS connection, read once from the command catalogue for a whole walk
// over the decks.
class ObsNameParameters {
 public:
  // A filter parameter's key and the key of the parameter just before it,
  // which names the filter's source.
  struct FilterKeys {
    rt::Value source;
    rt::Value filter;
  };

  ObsNameParameters(rt::Runtime& runtime, rt::Handle command_list);
  // The keys of the command type `cmd`, or null when none of its
  // parameters can hold a scene or source name.
  const std::vector<rt::Value>* of(const rt::Value& cmd) const;
  // The same for filter names.
  const std::vector<FilterKeys>* filters_of(const rt::Value& cmd) const;

 private:
  std::vector<std::vector<rt::Value>> keys_;
  std::vector<std::vector<FilterKeys>> filter_keys_;
};

// Where a rename walks: a deck (its buttons' press and release lists), or
// one list of commands (an open command editor's).
struct DeckOrList {
  rt::Handle handle = rt::kNoHandle;
  bool deck = true;
  DeckOrList(rt::Handle deck_handle) : handle(deck_handle) {}  // NOLINT: a deck is the common case
  static DeckOrList list(rt::Handle commands) {
    DeckOrList where(commands);
    where.deck = false;
    return where;
  }
};

// `scr_rename_sources`: in the deck's buttons, press and release lists (or
// in the list), every scene or source parameter that holds exactly
// `old_name` in a command addressed to `connection` takes `new_name`.
void scr_rename_sources(rt::Runtime& runtime, const ObsNameParameters& parameters, const DeckOrList& where,
                        std::string_view old_name, std::string_view new_name, const rt::Value& connection);

// `scr_rename_filters`: the same for filter parameters that hold exactly
// `old_name` while the parameter before them names `source`.
void scr_rename_filters(rt::Runtime& runtime, const ObsNameParameters& parameters, const DeckOrList& where,
                        std::string_view old_name, std::string_view new_name, const rt::Value& connection,
                        const rt::Value& source);

// A source or input of the connection on `socket` got a new name: its cache
// entries, its scene items and the stored commands of every deck follow,
// and the decks are saved this frame. Nothing happens while the connection
// has no source cache.
void obs_rename_source(const ObsServices& s, double socket, rt::Handle record, const rt::Value& old_name,
                       const rt::Value& new_name);

// Saves the decks (`scr_save_project`) at the end of a frame in which a
// save was asked for: once, however often it was asked.
class ObsDeckSave {
 public:
  ObsDeckSave(rt::Runtime& runtime, core::CoreState& core, model::Decks& decks, model::DeckNotices& notices);
  ~ObsDeckSave();
  ObsDeckSave(const ObsDeckSave&) = delete;
  ObsDeckSave& operator=(const ObsDeckSave&) = delete;

  void request();
  bool pending() const { return pending_; }
  // Saves now when a save was asked for; the frame calls it after its end
  // step.
  void save_pending();

 private:
  rt::Runtime& runtime_;
  core::CoreState& core_;
  model::Decks& decks_;
  model::DeckNotices& notices_;
  bool pending_ = false;
  rt::InstanceSystem::HookId hook_ = 0;
};

}  // namespace integrations::obs
