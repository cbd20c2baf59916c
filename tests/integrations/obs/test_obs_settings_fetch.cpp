// The "Check Settings" requests: which check answers first, the request of
// each protocol with its id, and connections that are sent nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "integrations/obs/obs_connections.h"
#include "integrations/obs/obs_settings_fetch.h"
#include "obs_reply_world.h"

namespace obs_test {
namespace {

namespace obs = integrations::obs;
using obs::SettingsFetch;

// "Main" speaks protocol 4 on socket 7; "Five" protocol 5 on socket 8.
class ObsSettingsFetch : public ObsReplyWorld {
 protected:
  static constexpr double kFive = 8;

  ObsSettingsFetch() {
    connections.add_record(kFive, net::ConnectionKind::Obs5);
    connections.set_field(kFive, net::slot::kStage, obs::kObsIdentifiedStage);
    maps.set(state.obs_connection_list, "Five", kFive);
    maps.set(state.obs_connection_list, kFive, "Five");
  }
  SettingsFetch fetch(const rt::Value& connection, const rt::Value& source,
                      const std::optional<rt::Value>& filter = std::nullopt) {
    return obs::obs_fetch_settings(s, connection, source, filter);
  }
  std::vector<std::string> sent() {
    std::vector<std::string> texts = sent_texts();
    connections.clear_logs();
    return texts;
  }
};

TEST_F(ObsSettingsFetch, TheSourceIsCheckedFirstThenTheFilterThenTheConnection) {
  const struct {
    rt::Value connection, source;
    std::optional<rt::Value> filter;
    SettingsFetch expected;
  } cases[] = {
      {"Nowhere", "", std::nullopt, SettingsFetch::NoSource},
      {"Nowhere", "", rt::Value(""), SettingsFetch::NoSource},
      {"Nowhere", "Cam", rt::Value(""), SettingsFetch::NoFilter},
      {"Nowhere", "Cam", std::nullopt, SettingsFetch::NotConnected},
      {"", "Cam", rt::Value("Blur"), SettingsFetch::NotConnected},
      {rt::Value(), "Cam", std::nullopt, SettingsFetch::NotConnected},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fetch(c.connection, c.source, c.filter), c.expected)
        << c.connection.to_text() << " / " << c.source.to_text() << " / " << (c.filter ? c.filter->to_text() : "-");
  }
  EXPECT_THAT(sent(), ::testing::IsEmpty());
}

TEST_F(ObsSettingsFetch, EachProtocolGetsItsOwnRequestMarkedForTheInspector) {
  // Spaces are a name; an insert in the names goes out as typed.
  EXPECT_EQ(fetch("Main", " "), SettingsFetch::Sent);
  EXPECT_EQ(fetch("Main", "Cam /$x$/", rt::Value("Blur")), SettingsFetch::Sent);
  EXPECT_EQ(fetch("Five", "Cam"), SettingsFetch::Sent);
  EXPECT_EQ(fetch("Five", "Cam", rt::Value("Blur")), SettingsFetch::Sent);
  EXPECT_THAT(sent(), ::testing::ElementsAre(
                          R"({ "request-type": "GetSourceSettings", "message-id": "c", "sourceName": " " })",
                          R"({ "request-type": "GetSourceFilterInfo", "message-id": "C", "sourceName": "Cam \/$x$\/", )"
                          R"("filterName": "Blur" })",
                          R"({ "op": 6, "d": { "requestType": "GetInputSettings", "requestId": { "id": "c" }, )"
                          R"("requestData": { "inputName": "Cam" } } })",
                          R"({ "op": 6, "d": { "requestType": "GetSourceFilter", "requestId": { "id": "C" }, )"
                          R"("requestData": { "sourceName": "Cam", "filterName": "Blur" } } })"));
  // The send buffer is left at its start.
  EXPECT_EQ(runtime.buffers().tell(connections.field(kSocket, net::slot::kSendBuffer).handle()), 0u);
}

TEST_F(ObsSettingsFetch, TheConnectionNameHasItsInsertsFilledIn) {
  maps.set(world.runs.global_variable, "studio", "Five");
  EXPECT_EQ(fetch("/$global.studio$/", "Cam"), SettingsFetch::Sent);
  EXPECT_THAT(sent(), ::testing::ElementsAre(::testing::HasSubstr("GetInputSettings")));
}

// Sending a request then would end an OBS 5 connection, or go out as an
// empty frame on one whose protocol is still unknown.
TEST_F(ObsSettingsFetch, AConnectionNotReadyForRequestsIsSentNothingAndSaysSo) {
  connections.set_field(kFive, net::slot::kStage, 1);
  EXPECT_EQ(fetch("Five", "Cam"), SettingsFetch::NotConnected);
  connections.add_record(kFive, net::ConnectionKind::ObsDetecting);
  EXPECT_EQ(fetch("Five", "Cam", rt::Value("Blur")), SettingsFetch::NotConnected);
  // Listed by name while its record has gone.
  connections.scr_close_socket(kFive, true);
  EXPECT_EQ(fetch("Five", "Cam"), SettingsFetch::NotConnected);
  EXPECT_THAT(sent(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace obs_test
