#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/app_server/app_world.h"
#include "platform/desktop.h"
#include "runtime/dialogs/dialogs.h"

namespace {

using app_test::AppWorld;
using app_test::has;

struct RequestWorld : AppWorld {
  RequestWorld() { client = authenticated("DRUVO Bridge"); }
};

TEST(AppTriggerRequests, TestTriggerComesFromTheFirstLinkedChannel) {
  RequestWorld w;
  w.settings.test_channel_id = "4242";
  w.triggers.clear_logs();
  w.ask(R"({"rq":"SendTestTrigger","Type":0,"Data":{"message":"hi","trigger_data":{"text":"hi"}}})");
  w.runtime.maps().set(w.twitch_accounts, "1234", 1);
  w.runtime.maps().set(w.twitch_accounts, "99", 1);
  w.ask(R"({"rq":"SendTestTrigger","Type":0,"Data":{"trigger_data":{}}})");
  w.ask(R"({"rq":"SendTrigger","Type":12,"Data":{"trigger":"go","trigger_data":{"from_channel_id":7}}})");
  const auto& fired = w.triggers.fired();
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[0].type, 0);
  EXPECT_NE(fired[0].event_json.find(R"("from_channel_id": 4242)"), std::string::npos) << fired[0].event_json;
  EXPECT_NE(fired[1].event_json.find(R"("from_channel_id": 1234)"), std::string::npos) << fired[1].event_json;
  EXPECT_EQ(fired[2].type, 12);
  EXPECT_NE(fired[2].event_json.find(R"("from_channel_id": 7)"), std::string::npos) << fired[2].event_json;
}

TEST(AppTriggerRequests, FieldsTheEngineCannotTakeFireNothing) {
  for (const char* request : {
           R"({"rq":"SendTrigger","Type":30,"Data":{"trigger_data":{}}})",
           R"({"rq":"SendTrigger","Type":-1,"Data":{"trigger_data":{}}})",
           R"({"rq":"SendTrigger","Type":2.5,"Data":{"trigger_data":{}}})",
           R"({"rq":"SendTrigger","Type":"0","Data":{"trigger_data":{}}})",
           R"({"rq":"SendTrigger","Type":0,"Data":[1]})",
           R"({"rq":"SendTrigger","Type":0})",
       }) {
    SCOPED_TRACE(request);
    RequestWorld w;
    w.triggers.clear_logs();
    EXPECT_NE(w.ask(request).find(R"("status": 200.0)"), std::string::npos);
    EXPECT_TRUE(w.triggers.fired().empty());
  }
}

TEST(AppTriggerRequests, PressAndRelease) {
  RequestWorld w;
  w.world.add_button("B1", R"({"command_list": [], "release_command_list": []})");
  w.ask(R"({"rq":"TriggerButton","ButtonId":"B1"})");
  w.ask(R"({"rq":"ReleaseButton","ButtonId":"B1"})");
  w.ask(R"({"rq":"TriggerButton","ButtonId":"nobody"})");
  const auto& started = w.triggers.started();
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[0].event_json, R"({ "trigger_type": 23.0 })");
  EXPECT_FALSE(started[0].release);
  EXPECT_TRUE(started[1].release);
  EXPECT_EQ(started[1].event_json, "");
  EXPECT_EQ(started[2].run, 0) << "no button, no run";
}

TEST(AppMessageRequests, DialogToastAndBalloon) {
  RequestWorld w;
  w.alerts.texts.clear();
  w.ask(R"({"rq":"AlertMessage","Message":"one\ntwo\nthree"})");
  w.ask(R"({"rq":"AlertMessage","Message":5})");
  w.ask(R"({"rq":"AlertMessage"})");
  EXPECT_EQ(w.alerts.texts, (std::vector<std::string>{"one\ntwo\nthree", "5", ""}));

  w.ask(R"({"rq":"NotificationMessage","Message":"Extension installed"})");
  ASSERT_FALSE(w.runtime.desktop().balloons().empty());
  EXPECT_EQ(w.runtime.desktop().balloons().back().title, "DRUVO Bridge");
  EXPECT_EQ(w.runtime.desktop().balloons().back().text, "Extension installed");

  auto scripted = std::make_unique<rt::ScriptedDialogBackend>();
  rt::ScriptedDialogBackend& dialogs = *scripted;
  dialogs.set_holding(true);
  w.runtime.dialogs().set_backend(std::move(scripted));
  EXPECT_NE(w.ask(R"({"rq":"PopupMessage","Message":"Hello"})").find(R"("status": 200.0)"), std::string::npos)
      << "answered before the dialog closes";
  ASSERT_EQ(dialogs.asked().size(), 1u);
  EXPECT_EQ(dialogs.asked()[0].text, "Hello");
  // A companion app's message is the streamer's: strangers' never crowd it out.
  EXPECT_EQ(dialogs.asked()[0].source, rt::Side::Streamer);
}

}  // namespace

namespace {

TEST(AppButtonRequests, ModificationsReachTheStayInformedOnceChanged) {
  RequestWorld w;
  const double watcher = w.authenticated("Watcher");
  w.send(watcher, R"({"rq":"SetStayInformed","Enabled":true})");
  const auto notices = [&](const std::string& request) {
    w.ask(request);
    int count = 0;
    for (const auto& message : w.connections.sent())
      if (message.socket == watcher && has(message.bytes, R"("upd": "SIModification")")) ++count;
    return count;
  };
  const std::string modify = R"({"rq":"ModifyButton","ButtonId":"b1","Data":{"text":"Live"}})";
  EXPECT_EQ(notices(modify), 1);
  EXPECT_EQ(notices(modify), 0) << "the same look again tells nobody";
  EXPECT_TRUE(has(w.ask(R"({"rq":"GetModifications"})"), R"("Data": { "b1": { "text": "Live" } })"));
  EXPECT_EQ(notices(R"({"rq":"ModifyButton","ButtonId":"b1","Data":{}})"), 1);
  EXPECT_EQ(notices(R"({"rq":"ModifyButton","ButtonId":"b1","Data":{}})"), 0);
  EXPECT_EQ(notices(R"({"rq":"ModifyButton","ButtonId":"b1","Data":"text"})"), 0);
  EXPECT_TRUE(has(w.ask(R"({"rq":"GetModifications"})"), R"("Data": { })"));
}

TEST(AppButtonRequests, OngoingButtons) {
  RequestWorld w;
  EXPECT_TRUE(has(w.ask(R"({"rq":"GetOngoingButtons"})"), R"("Data": [ ])"));
  w.world.add_button("B1", R"({"command_list": [], "group_id": "G"})");
  w.ask(R"({"rq":"TriggerButton","ButtonId":"B1"})");
  w.clock->advance_ms(1500);
  const std::string reply = w.ask(R"({"rq":"GetOngoingButtons"})");
  EXPECT_TRUE(has(reply, R"("ButtonId": "B1")")) << reply;
  EXPECT_TRUE(has(reply, R"("Elapsed": 1500.0)")) << reply;
  EXPECT_TRUE(has(reply, R"("ReleaseType": false)")) << reply;
}

}  // namespace

namespace {

TEST(AppTwitchRequests, AccountsWithTheirTokens) {
  for (const bool password : {true, false}) {
    SCOPED_TRACE(password ? "password" : "open server");
    AppWorld w;
    w.settings.twitch_client_id = "app123";
    rt::MapStore& maps = w.runtime.maps();
    const rt::Handle account = rt::json::decode(
        w.runtime, R"({"login": "me", "token": "secret-token", "listen_bits": 1, "channel_points": [1]})");
    maps.set_map(w.twitch_accounts, "42", account);
    if (password) {
      w.settings.password = "pw";
      w.client = w.open();
      const std::string challenge = w.connections.field(w.client, net::slot::kChallenge).string();
      w.send(w.client, R"({"rq":"Authenticate","Name":"Deck","Enigma":")" +
                           net::app_expected_answer("pw", "", challenge) + R"("})");
    } else {
      w.client = w.authenticated("Deck");
    }
    const std::string reply = w.ask(R"({"rq":"GetTwitchList"})");
    EXPECT_TRUE(has(reply, R"("clientId": "app123")")) << reply;
    EXPECT_TRUE(has(reply, R"("listen_bits": false)")) << reply;
    EXPECT_FALSE(has(reply, "channel_points"));
    EXPECT_TRUE(has(reply, "secret-token")) << "an open server takes only this machine's programs: " << reply;
    EXPECT_EQ(rt::json::encode_map(w.runtime, account),
              R"({ "login": "me", "token": "secret-token", "listen_bits": 1.0, "channel_points": [ 1.0 ] })")
        << "the program's own account is left as it was";
  }
}

TEST(AppTwitchRequests, PubSubMessageHandsItsDataToTheReader) {
  RequestWorld w;
  std::vector<std::string> read;
  w.server.services().parse_pubsub_message = [&](rt::Handle message) {
    read.push_back(rt::json::encode_map(w.runtime, message));
  };
  for (const char* request : {R"({"rq":"PubSubMessage","Data":{"type":"MESSAGE","data":{"topic":"t.1"}}})",
                              R"({"rq":"PubSubMessage","Data":"not an object"})", R"({"rq":"PubSubMessage"})"}) {
    SCOPED_TRACE(request);
    EXPECT_TRUE(has(w.ask(request), R"("status": 200.0)"));
  }
  ASSERT_EQ(read.size(), 1u) << "only an object is a message";
  EXPECT_EQ(read[0], R"({ "type": "MESSAGE", "data": { "topic": "t.1" } })");
}

}  // namespace

namespace {

TEST(AppExtensionRequests, DefinitionsAreCompletedAndKeptPerName) {
  RequestWorld w;
  w.ask(R"({"rq":"SendExtensionCommands","Data":[
      {"name": "Gap", "ud0": 0, "ud1": 14, "ud3": 2, "ud_m3": 5},
      {"name": "Bare", "amount": 9},
      {"name": "Options", "ud0": 18, "ud_o0": ["a", "b", "c"], "hidden": true},
      {"name": "Gap", "ud0": 0, "ud1": 14, "ud3": 2, "ud_m3": 5, "label": "second"},
      "not a definition", {"nameless": 1}]})");
  rt::MapStore& maps = w.runtime.maps();
  const rt::Handle entry = maps.find(w.server.clients(), "DRUVO Bridge").handle();
  const std::string commands = rt::json::encode_map(w.runtime, maps.find(entry, "commands").handle());
  EXPECT_EQ(commands,
            R"({ "Gap": { "name": "Gap", "ud0": 0.0, "ud1": 14.0, "ud3": 2.0, "ud_m3": 5.0, "label": "second", )"
            R"("hidden": false, "allow_obs_id": false, "ud_m0": 1.0, "ud_m1": 1.0, "amount": 2.0 }, )"
            R"("Bare": { "name": "Bare", "amount": 0.0, "hidden": false, "allow_obs_id": false }, )"
            R"("Options": { "name": "Options", "ud0": 18.0, "ud_o0": { "0": "a", "1": "b", "2": "c" }, )"
            R"("hidden": 1.0, )"
            R"("allow_obs_id": false, "ud_m0": 1.0, "amount": 1.0 } })");
}

TEST(AppExtensionRequests, DefinitionsThatWouldWriteOutsideTheValueSlotsAreNotKept) {
  RequestWorld w;
  std::string many = R"({"name": "Many")";
  for (int i = 0; i <= 64; ++i) many += ", \"ud" + std::to_string(i) + "\": 14";
  many += "}";
  w.ask(R"({"rq":"SendExtensionCommands","Data":[
      {"name": "Good", "ud0": 14, "ud_t0": "b0", "ud1": 2, "ud_t1": "v123"},
      {"name": "Command", "ud0": 14, "ud_t0": "cmd"},
      {"name": "Selected", "ud0": 2, "ud_t0": "sel"},
      {"name": "Long", "ud0": 14, "ud_t0": "b1000"},
      {"name": "Kind", "ud0": 3, "ud_t0": "b0"},
      {"name": "Far", "ud0": 99, "ud_t0": "b0"},
      )" + many + "]}");
  rt::MapStore& maps = w.runtime.maps();
  const rt::Handle entry = maps.find(w.server.clients(), "DRUVO Bridge").handle();
  const rt::Handle commands = maps.find(entry, "commands").handle();
  EXPECT_EQ(maps.size(commands), 1u);
  EXPECT_TRUE(maps.has(commands, "Good"));
}

// The author of a refused definition learns why: each in the developer
// log, the request once in a toast, so that a page sending many at each
// connect does not bury the screen.
TEST(AppExtensionRequests, ARefusedDefinitionSaysWhyInTheLogAndOnceInAToast) {
  RequestWorld w;
  w.core.dev_log.set_enabled(true);
  const std::size_t before = w.alerts.texts.size();
  ::testing::internal::CaptureStderr();
  w.ask(R"({"rq":"SendExtensionCommands","Data":[
      {"name": "Command", "ud0": 14, "ud_t0": "cmd"},
      {"name": "Good", "ud0": 14, "ud_t0": "b0"},
      {"name": "Kind", "ud0": 3, "ud_t0": "b0"}]})");
  const std::string log = ::testing::internal::GetCapturedStderr();
  w.core.dev_log.set_enabled(false);
  EXPECT_TRUE(has(log, R"(Extension command "Command" of DRUVO Bridge refused: parameter 0 names no value key)")) << log;
  EXPECT_TRUE(has(log, R"(Extension command "Kind" of DRUVO Bridge refused: parameter 0 has no known kind)")) << log;
  ASSERT_EQ(w.alerts.texts.size(), before + 1);
  EXPECT_EQ(w.alerts.texts.back(), "DRUVO Bridge sent an extension command that cannot be offered: \"Command\" "
                                    "(parameter 0 names no value key like b0 or v1), and 1 more.");
  // A request of good definitions alone says nothing.
  w.ask(R"({"rq":"SendExtensionCommands","Data":[{"name": "Good", "ud0": 14, "ud_t0": "b0"}]})");
  EXPECT_EQ(w.alerts.texts.size(), before + 1);
}

TEST(AppExtensionRequests, TriggerByName) {
  RequestWorld w;
  w.world.add_button("B1", R"({"command_list": []})");
  test_support::index_trigger(w.runtime, w.world.decks, model::TriggerType::Extension, "B1",
                              {{"message", "Go*"}, {"case_sensitive", 0}, {"allow_empty_wildcard", 1}});
  w.triggers.clear_logs();
  w.ask(R"({"rq":"ExtensionTrigger","Trigger":"GoLive","Data":{"scene":"Main"}})");
  w.ask(R"({"rq":"ExtensionTrigger","Trigger":"Stop","Data":{}})");
  w.ask(R"({"rq":"ExtensionTrigger","Trigger":"GoLive","Data":"x"})");
  ASSERT_EQ(w.triggers.fired().size(), 2u);
  EXPECT_EQ(w.triggers.fired()[0].type, 12);
  ASSERT_EQ(w.triggers.started().size(), 1u);
  EXPECT_EQ(w.triggers.started()[0].button_id, rt::Value("B1"));
  EXPECT_TRUE(has(w.triggers.started()[0].event_json, R"("scene": "Main")")) << w.triggers.started()[0].event_json;
}

}  // namespace
