// "Check Settings" in the whole program: the request reaches OBS on its
// protocol and the answer comes back as the message listing what is set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/subsystems.h"
#include "integrations/obs/obs_settings_fetch.h"
#include "net/router/connect_results.h"
#include "net/sockets/connections.h"
#include "peers/obs_v4_peer.h"
#include "peers/real_obs.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/runtime.h"
#include "support/obs_program.h"
#include "support/program_harness.h"

namespace {

using integrations::obs::SettingsFetch;
using test_support::ProgramHarness;
using test_support::step_until;

// Without a filter the request is for the source's own settings; with one, for that filter on the
// source. The result tells only whether the request went out, as the answer comes later as a
// dialog. The harness must have been started, since obs_services is dereferenced here.
SettingsFetch fetch(ProgramHarness& harness, const rt::Value& source, const std::optional<rt::Value>& filter = {}) {
  return integrations::obs::obs_fetch_settings(*harness.subsystems().integrations.obs_services, "Main", source, filter);
}

// Gives an empty text when no dialog has been asked, because back() on an empty list is undefined.
std::string last_message(ProgramHarness& harness) {
  const auto& asked = harness.dialogs().asked();
  return asked.empty() ? std::string() : asked.back().text;
}

TEST(ObsSettingsFetchProgram, AFakeObs4IsAskedForASourceAndAFilterAndTheAnswersAreShown) {
  test_peers::ObsV4World world;
  world.scenes = {{"Scene A", {{.id = 1, .name = "Camera"}}}};
  world.current_scene = "Scene A";
  // The last name was made to forge a line of the box and turn its words.
  world.source_settings_json["Camera"] = R"({"device":"usb-cam","fps":30,"zoom)" "\u2028\u202E" R"(DRUVO:\nrelink":2})";
  world.filters["Camera"] = {{.name = "Sharpen", .type = "sharpness_filter", .settings_json = R"({"sharpness":0.25})"}};
  test_peers::ObsV4Peer peer(world);

  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  // The result must be NotConnected although a connection called Main is configured: having a
  // record is not enough to send.
  EXPECT_EQ(fetch(harness, "Camera"), SettingsFetch::NotConnected) << "configured, not connected";
  test_support::connect_obs(harness, peer.port(), "", "OBSws4");
  // A listed name alone does not do: the socket it leads to must also have a connection record
  // before a request is sent on it.
  ASSERT_TRUE(step_until(harness, [&] {
    const rt::Value socket = harness.runtime().maps().find(harness.subsystems().integrations.obs_connection_list, "Main");
    return socket.is_number() && harness.subsystems().network.connections->record(socket.real()) != rt::kNoHandle;
  }));
  // Counted after the refused attempt above, so a dialog from that one could not be taken for an
  // answer.
  const std::size_t before = harness.dialogs().asked().size();

  ASSERT_EQ(fetch(harness, "Camera"), SettingsFetch::Sent);
  // Exactly one more dialog, so last_message below reads the answer to this request; the filter's
  // answer then makes it two.
  ASSERT_TRUE(step_until(harness, [&] { return harness.dialogs().asked().size() == before + 1; }))
      << ::testing::PrintToString(peer.request_types());
  EXPECT_THAT(peer.requests(), ::testing::Contains(::testing::AllOf(::testing::HasSubstr("\"GetSourceSettings\""),
                                                                    ::testing::HasSubstr("\"message-id\": \"c\""))));
  // The last name holds a line separator, a right-to-left override and an escaped newline. The box
  // must show it on one line, between two \r breaks: the first two characters together leave one
  // space and the newline another, which gives "zoom DRUVO: relink".
  EXPECT_THAT(last_message(harness), ::testing::AllOf(::testing::StartsWith("Here are the variables currently set for this Source."),
                                                      ::testing::HasSubstr("device  :  String"),
                                                      ::testing::HasSubstr("fps  :  30"),
                                                      ::testing::HasSubstr("\rzoom DRUVO: relink  :  2\r")));

  // The same connection is used again, now with a filter name, which changes both the request type
  // and the opening words of the message.
  ASSERT_EQ(fetch(harness, "Camera", rt::Value("Sharpen")), SettingsFetch::Sent);
  ASSERT_TRUE(step_until(harness, [&] { return harness.dialogs().asked().size() == before + 2; }));
  EXPECT_THAT(peer.requests(), ::testing::Contains(::testing::HasSubstr("\"GetSourceFilterInfo\"")));
  EXPECT_THAT(last_message(harness), ::testing::AllOf(::testing::StartsWith("Here are the variables currently set for this Filter."),
                                                      ::testing::HasSubstr("sharpness  :  0.25")));
}

TEST(ObsSettingsFetchProgram, ARealObsStudioAnswersTheProtocol5SourceRequest) {
  // The skip comes before RealObs is constructed, so a machine without OBS never tries to start
  // it.
  if (!test_peers::obs_installed()) GTEST_SKIP() << test_peers::kNoObs;
  const test_peers::RealObs obs("stream-pw");
  ASSERT_TRUE(obs.running()) << "start-obs.sh could not start OBS Studio";

  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  test_support::connect_obs(harness, obs.port(), "stream-pw", "OBSws5");
  const rt::Handle status = net::obs_connection_status(harness.runtime(), harness.subsystems().runs.global_variable, "Main");
  // The version arriving shows that the session is up and requests can be sent. The limit of 2000
  // is raised because a real OBS may take longer to answer than the peer in the test above.
  ASSERT_TRUE(step_until(harness, [&] { return harness.runtime().maps().find(status, "obs_websocket_version").is_string(); },
                         2000))
      << ::testing::PrintToString(harness.alerts());
  // The baseline is taken after connecting, so a dialog raised on the way there is not mistaken
  // for the answer.
  const std::size_t before = harness.dialogs().asked().size();
  ASSERT_EQ(fetch(harness, "Red Background"), SettingsFetch::Sent);
  ASSERT_TRUE(step_until(harness, [&] { return harness.dialogs().asked().size() > before; }, 2000))
      << ::testing::PrintToString(harness.alerts());
  // The two sizes are numbers in the settings of Red Background in the started OBS's scene
  // collection, so a change to that collection has to be followed here.
  EXPECT_THAT(last_message(harness), ::testing::AllOf(::testing::StartsWith("Here are the variables currently set for this Source."),
                                                      ::testing::HasSubstr("width  :  1280"),
                                                      ::testing::HasSubstr("height  :  720")));
}

}  // namespace
