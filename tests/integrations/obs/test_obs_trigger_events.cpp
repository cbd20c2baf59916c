// The OBS events the trigger editor's menu offers, against the receivers
// that fire OBS triggers: every event of each protocol's list fires a
// trigger that stores its name when OBS sends it under that name.
//
// Two entries of the lists as first drawn up could never fire and were
// mended: protocol 5's virtual camera event is stored as the protocol
// spells it, "VirtualcamStateChanged" (not "VirtualCamStateChanged"), and
// protocol 4.9's "Broadcast Custom Message" is left out, since a custom
// message fires under its realm, never under that name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/decks/obs_trigger_events.h"
#include "obs_v5_event_world.h"

namespace obs_test {
namespace {

std::vector<std::string> names_of(std::size_t protocol) {
  std::vector<std::string> names;
  for (const model::ObsEventEntry& entry : model::obs_event_catalogues()[protocol].entries)
    if (!entry.heading()) names.emplace_back(entry.name);
  return names;
}

// What the receivers fired: each trigger's event name, in order.
std::vector<std::string> fired_names(const test_support::RecordingTriggers& triggers) {
  std::vector<std::string> names;
  for (const auto& fired : triggers.fired()) {
    const std::string& json = fired.event_json;
    const std::string marker = R"("updatetype": ")";
    const std::size_t at = json.find(marker);
    names.push_back(at == std::string::npos ? "" : json.substr(at + marker.size(),
                                                               json.find('"', at + marker.size()) - at - marker.size()));
  }
  return names;
}

using ObsTriggerEventsV5 = ObsV5EventWorld;
using ObsTriggerEventsV4 = ObsV4World;

TEST_F(ObsTriggerEventsV5, EveryEventOfTheMenuFiresUnderTheNameItStores) {
  ASSERT_EQ(model::obs_event_catalogues()[0].group, "OBSws5");
  const std::vector<std::string> names = names_of(0);
  ASSERT_EQ(names.size(), 51u);
  listen_to(names);
  for (const std::string& name : names) event(name, "{}");
  EXPECT_EQ(fired_names(triggers), names);
  EXPECT_NE(std::find(names.begin(), names.end(), "VirtualcamStateChanged"), names.end());
}

TEST_F(ObsTriggerEventsV4, EveryEventOfTheMenuFiresUnderTheNameItStores) {
  ASSERT_EQ(model::obs_event_catalogues()[1].group, "OBSws4.9");
  const std::vector<std::string> names = names_of(1);
  ASSERT_EQ(names.size(), 62u);
  EXPECT_EQ(std::find(names.begin(), names.end(), "BroadcastCustomMessage"), names.end());
  listen_to(names);
  for (const std::string& name : names) receive(R"({"update-type": ")" + name + R"("})");
  EXPECT_EQ(fired_names(triggers), names);
}

TEST(ObsTriggerEvents, LabelsReadAsTheNamesWithSpacesAndHeadingsHaveNoName) {
  for (const model::ObsEventCatalogue& catalogue : model::obs_event_catalogues()) {
    std::vector<std::string> seen;
    for (const model::ObsEventEntry& entry : catalogue.entries) {
      if (entry.heading()) continue;
      std::string joined(entry.label);
      std::erase(joined, ' ');
      // The one label that is not its name run together.
      if (entry.name != "VirtualcamStateChanged") {
        EXPECT_EQ(joined, entry.name) << entry.label;
      }
      EXPECT_EQ(std::find(seen.begin(), seen.end(), entry.name), seen.end()) << "twice: " << entry.name;
      seen.emplace_back(entry.name);
    }
  }
}

}  // namespace
}  // namespace obs_test
