// Reply routing by the first character of "message-id", error replies, and
// the replies that bring a connection up and keep it alive.
#include <string>
#include <vector>

#include "obs_reply_world.h"

namespace obs_test {

namespace {

// These are compared byte for byte with what was sent, so key order and the absence of spaces
// matter. The ids "s", "V" and "S" are also what the replies are routed by.
constexpr const char* kSceneListRequest = R"({"request-type":"GetSceneList","message-id":"s"})";
constexpr const char* kVersionRequest = R"({"request-type":"GetVersion","message-id":"V"})";
constexpr const char* kSpecialSourcesRequest = R"({"request-type":"GetSpecialSources","message-id":"S"})";

}  // namespace

using ObsV4Routing = ObsReplyWorld;

TEST_F(ObsV4Routing, RepliesNobodyWaitsForDoNothing) {
  // The ids are a "z" id, a number, an empty text, none at all and a letter without a handler.
  // Routing looks at the first character, so the empty and non-text ids must be caught before
  // that.
  for (const char* text : {R"({"message-id":"z23","status":"ok"})", R"({"message-id":12,"status":"ok"})",
                           R"({"message-id":"","status":"ok"})", R"({"status":"ok"})",
                           R"({"message-id":"Q","status":"ok"})"}) {
    EXPECT_FALSE(reply(text)) << text;
  }
  EXPECT_TRUE(alerts.texts.empty());
  EXPECT_TRUE(connections.sent().empty());
  EXPECT_TRUE(triggers.fired().empty());
  EXPECT_NE(record(), rt::kNoHandle);
}

TEST_F(ObsV4Routing, AnErrorReplyIsShownWholeAndGoesNoFurther) {
  EXPECT_FALSE(reply(R"({"message-id":"z23","status":"error","error":"source doesn't exist"})"));
  ASSERT_EQ(alerts.texts.size(), 1u);
  // rfind with position 0 matches only at the start, so this checks the prefix; the next two
  // checks find the error text and the id in the reply shown behind it.
  EXPECT_EQ(alerts.texts[0].rfind("OBS error: {", 0), 0u) << alerts.texts[0];
  EXPECT_NE(alerts.texts[0].find("source doesn't exist"), std::string::npos);
  EXPECT_NE(alerts.texts[0].find("z23"), std::string::npos);

  // An error of a family that has a handler stops before it too.
  EXPECT_FALSE(reply(R"({"message-id":"a","status":"error","error":"busy","authRequired":false})"));
  EXPECT_TRUE(triggers.fired().empty());
  EXPECT_TRUE(connections.closed().empty());
}

TEST_F(ObsV4Routing, AWrongPasswordTellsTheUserAndClosesWithoutReconnect) {
  reply(R"({"message-id":"b","status":"error","error":"Authentication Failed."})");
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_EQ(alerts.texts[0].rfind("OBS error: ", 0), 0u);
  // This error text gets a dialog naming the connection on top of the general alert, which the
  // checks above expect as well.
  EXPECT_EQ(dialog_texts(), std::vector<std::string>{"OBS Main password is incorrect."});
  ASSERT_EQ(connections.closed().size(), 1u);
  // Unlike the close after an unexpected status, this one rules out a reconnect.
  EXPECT_TRUE(connections.closed()[0].no_reconnect);
  EXPECT_TRUE(triggers.fired().empty());
}

TEST_F(ObsV4Routing, SmallAndCapitalLettersAreDifferentFamilies) {
  // "S" is the special sources, "s" the scene list: only "S" makes the
  // source cache.
  reply(R"({"message-id":"S","status":"ok","mic-1":"Mic"})");
  EXPECT_NE(cache(net::slot::kSourceCache), rt::kNoHandle);
  // "P" is the keep-alive, "p" nothing.
  connections.set_alive(kSocket, false);
  reply(R"({"message-id":"p","status":"ok"})");
  EXPECT_FALSE(connections.alive(kSocket));
  // "Ping" is routed by its "P" alone; the rest of the id and the extra stats play no part.
  reply(R"({"message-id":"Ping","status":"ok","stats":{"fps":60}})");
  EXPECT_TRUE(connections.alive(kSocket));
}

using ObsV4ConnectionReplies = ObsReplyWorld;

TEST_F(ObsV4ConnectionReplies, NoAuthenticationNeededAsksForSourcesThenFiresAndTells) {
  reply(R"({"message-id":"a","status":"ok","authRequired":false})");
  // The order is part of the check: scene list, version, special sources. Each id sends the answer
  // to its own reply family.
  EXPECT_EQ(sent_texts(), (std::vector<std::string>{kSceneListRequest, kVersionRequest, kSpecialSourcesRequest}));
  ASSERT_EQ(triggers.fired().size(), 1u);
  EXPECT_EQ(triggers.fired()[0].type, 10);
  EXPECT_EQ(triggers.fired()[0].event_json,
            R"({ "type": "OBS Connected", "trigger_data": { "name": "Main", "trigger_type": 10.0 } })");
  EXPECT_EQ(alerts.texts, std::vector<std::string>{"OBS Main Connected."});
}

TEST_F(ObsV4ConnectionReplies, WithoutSourceDataNothingIsAskedButTheConnectionIsAnnounced) {
  // This setting switches off all three requests, the version request included, and leaves the
  // trigger and the alert alone.
  runtime.maps().set(main_connection(), "get_source_data", false);
  reply(R"({"message-id":"a","status":"ok","authRequired":false})");
  EXPECT_TRUE(connections.sent().empty());
  EXPECT_EQ(triggers.fired().size(), 1u);
  EXPECT_EQ(alerts.texts, std::vector<std::string>{"OBS Main Connected."});
}

TEST_F(ObsV4ConnectionReplies, AConnectionRenamedWhileConnectedAsksForNothing) {
  // The only configured connection is now called otherwise: its settings
  // must not be taken for this one's.
  runtime.maps().set(main_connection(), "name", "Renamed");
  // Settings are looked up by the connection's name, here still "Main". With no entry of that name
  // nothing is requested, while the trigger fires all the same.
  reply(R"({"message-id":"a","status":"ok","authRequired":false})");
  EXPECT_TRUE(connections.sent().empty());
  EXPECT_EQ(triggers.fired().size(), 1u);
}

TEST_F(ObsV4ConnectionReplies, AuthenticationRequiredAnswersTheChallengeOnly) {
  reply(R"({"message-id":"a","status":"ok","authRequired":true,"challenge":"c","salt":"s"})");
  // The single message is the Authenticate request. Its id "b" leads the answer to the handler
  // that goes on with the connection, so nothing may be announced yet.
  ASSERT_EQ(sent_texts().size(), 1u);
  EXPECT_NE(sent_texts()[0].find("Authenticate"), std::string::npos) << sent_texts()[0];
  EXPECT_NE(sent_texts()[0].find(R"("message-id":"b")"), std::string::npos) << sent_texts()[0];
  EXPECT_TRUE(triggers.fired().empty());
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(ObsV4ConnectionReplies, AuthenticateOkRunsTheConnectedSequence) {
  reply(R"({"message-id":"b","status":"ok"})");
  // The same three requests and one trigger run as when no password is needed: both ways end in
  // one connected sequence.
  EXPECT_EQ(sent_texts().size(), 3u);
  EXPECT_EQ(triggers.fired().size(), 1u);
  EXPECT_TRUE(connections.closed().empty());
}

TEST_F(ObsV4ConnectionReplies, AuthenticateWithAnyOtherStatusClosesAsLost) {
  // "pending" is neither "ok" nor "error", so it passes the general error check and reaches the
  // handler of "b", which closes the connection and leaves a reconnect open.
  reply(R"({"message-id":"b","status":"pending"})");
  ASSERT_EQ(connections.closed().size(), 1u);
  EXPECT_FALSE(connections.closed()[0].no_reconnect);
  EXPECT_TRUE(triggers.fired().empty());
  EXPECT_TRUE(connections.sent().empty());
}

TEST_F(ObsV4ConnectionReplies, ASocketThatIsNoOBSConnectionAnnouncesNothing) {
  // The socket keeps its record but no longer has a connection name, so there is nothing to
  // announce and no settings to look up.
  runtime.maps().clear(state.obs_connection_list);
  reply(R"({"message-id":"a","status":"ok","authRequired":false})");
  EXPECT_TRUE(triggers.fired().empty());
  EXPECT_TRUE(alerts.texts.empty());
  EXPECT_TRUE(connections.sent().empty());
}

TEST_F(ObsV4ConnectionReplies, KeepAliveReplySetsTheFlagOnly) {
  // The flag is lowered first, so that finding it true can only be the work of the reply.
  connections.set_alive(kSocket, false);
  reply(R"({"message-id":"Ping","status":"ok"})");
  EXPECT_TRUE(connections.alive(kSocket));
  EXPECT_TRUE(connections.sent().empty());
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(ObsV4ConnectionReplies, VersionReplyStoresBothVersionsAsReceived) {
  reply(R"({"message-id":"V","status":"ok","obs-studio-version":"27.2.4","obs-websocket-version":"4.9.1"})");
  // The second reply replaces the values of the first. They are kept as text, which is why the
  // "-compat" ending survives.
  reply(R"({"message-id":"V","status":"ok","obs-studio-version":"28.0.0","obs-websocket-version":"4.9.1-compat"})");
  rt::MapStore& maps = runtime.maps();
  const rt::Handle status = status_map();
  EXPECT_EQ(maps.find(status, "obs_studio_version").string(), "28.0.0");
  EXPECT_EQ(maps.find(status, "obs_websocket_version").string(), "4.9.1-compat");
}

TEST_F(ObsV4ConnectionReplies, AVersionObjectIsNotKeptPastItsReply) {
  // A nested object's handle would name a freed map once the reply is gone.
  reply(R"({"message-id":"V","status":"ok","obs-studio-version":{"major":27},"obs-websocket-version":[4,9]})");
  rt::MapStore& maps = runtime.maps();
  const rt::Handle status = status_map();
  // The object is left out altogether. For the list it is enough that the stored value carries no
  // mark that would make it count as a nested map or list.
  EXPECT_TRUE(maps.find(status, "obs_studio_version").is_undefined());
  EXPECT_EQ(maps.mark(status, "obs_websocket_version"), rt::Mark::None);
  // Encoding the globals also walks the status map, so a kept handle to a freed map would be
  // followed here.
  EXPECT_NO_THROW(rt::json::encode_map(runtime, world.runs.global_variable));
}

TEST_F(ObsV4ConnectionReplies, RepliesForAClosedConnectionAreDropped) {
  connections.scr_close_socket(kSocket, true);
  // Closing the socket is itself logged; clearing the logs leaves only what the late replies
  // cause.
  connections.clear_logs();
  // One reply for each of seven families, told apart by "a", "b", "P", "S", "f", "y" and "t". Each
  // handler would otherwise write to a record or cache that is gone.
  for (const char* text :
       {R"({"message-id":"a","status":"ok","authRequired":false})", R"({"message-id":"b","status":"ok"})",
        R"({"message-id":"Ping","status":"ok"})", R"({"message-id":"S","status":"ok","mic-1":"Mic"})",
        R"({"message-id":"fMic","status":"ok","filters":[]})", R"({"message-id":"yMic","status":"ok","volume":0.5})",
        R"({"message-id":"tScene","status":"ok","itemId":1})"}) {
    EXPECT_NO_THROW(reply(text)) << text;
  }
  EXPECT_TRUE(connections.sent().empty());
  EXPECT_TRUE(connections.closed().empty());
  EXPECT_TRUE(triggers.fired().empty());
  // A late reply must not bring the closed connection's record back either.
  EXPECT_EQ(connections.record(kSocket), rt::kNoHandle);
}

}  // namespace obs_test
