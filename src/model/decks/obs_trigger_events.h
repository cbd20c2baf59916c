// The OBS events an OBS trigger can wait for, as the trigger editor's event
// menu offers them: per protocol, topic headings and events in menu order.
// Each event carries the name the protocol sends, which is what a trigger
// stores and the OBS receivers compare; the label is only shown.
#pragma once

#include <span>
#include <string_view>

namespace model {

struct ObsEventEntry {
  std::string_view label;
  // The protocol's event name; empty for a topic heading.
  std::string_view name;
  bool heading() const { return name.empty(); }
};

struct ObsEventCatalogue {
  std::string_view group;  // the menu's entry for the protocol
  std::span<const ObsEventEntry> entries;
};

// obs-websocket 5, then 4.9.
std::span<const ObsEventCatalogue> obs_event_catalogues();

}  // namespace model
