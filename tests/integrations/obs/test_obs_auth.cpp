/*
 * Checks the answer to OBS's password challenge, first as a bare string and then as the message
 * that goes out on a socket. The string test compares results with fixed ones worked out
 * elsewhere. The socket tests set up three connections, tie socket 7 to the middle one, and pass a
 * decoded message to scr_obs_authenticate, where kind 1 gives the protocol 4 answer and kind 0 the
 * protocol 5 one. What was sent and which alerts were raised are then compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integrations/obs/obs_connections.h"
#include "net/sockets/connections.h"
#include "obs_world.h"

namespace obs_auth_test {

using integrations::obs::obs_authentication_string;
using integrations::obs::scr_obs_authenticate;

// Expected strings worked out with the openssl command (SHA-256 digests,
// base64) or accepted by OBS itself, not with the program's own code.
TEST(ObsAuthenticationString, FollowsThePublishedScheme) {
  struct Case {
    const char* password;
    const char* salt;
    const char* challenge;
    const char* expected;
  };
  // The cases include an empty password and one with UTF-8 bytes outside ASCII. A hex escape takes
  // in every hex digit that follows it, so a letter from a to f straight after one would change
  // the byte.
  const std::vector<Case> cases{
      {"supersecretpassword", "lM3MkjlwJWiUj5dS0ybMDgWBctciSHY4B5sXIx3uuxQ=",
       "+IxH4CnCiqpX1rM9scsNynZzbOe4KhDeYcTNS3PDaeY=", "1Ct943GAT+6YQUUX47Ia/ncufilbe6+oD6lY+5kaCu4="},
      {"", "salt", "challenge", "5fmcrqR0I7snYOpUX/Ac22UdSA81TwCyHqCr6eFQyyI="},
      // Accepted by a real OBS 29 server.
      {"secret-pw", "zUd0/Z8C985CrWLl2QpBd3lPJoOPfwXWs0asVcvxTPF=", "NPEC2MyWkHsOWjQA7HZnIu3d5PQgdS/hL8a1SjuhLk3=",
       "Q5R/IXOpBZYoXl1uidDUXU7kfycRYlXy0dV9xnBduxo="},
      {"p\xc3\xa4ssw\xc3\xb6rd\xe2\x9c\x93", "s@lt", "ch", "MFO2bWa7E2zH8n77qwiYOcGDCgQvx2m4x/SmnsLPWYY="},
  };
  for (const Case& c : cases) EXPECT_EQ(obs_authentication_string(c.password, c.salt, c.challenge), c.expected);
}

// Salt, challenge and result are those of the first string case, whose password the "Studio"
// record has, so the expected answer doesn't rest on the code under test.
constexpr const char* kSalt = "lM3MkjlwJWiUj5dS0ybMDgWBctciSHY4B5sXIx3uuxQ=";
constexpr const char* kChallenge = "+IxH4CnCiqpX1rM9scsNynZzbOe4KhDeYcTNS3PDaeY=";
constexpr const char* kAuth = "1Ct943GAT+6YQUUX47Ia/ncufilbe6+oD6lY+5kaCu4=";

class ObsAuthenticateTest : public ::testing::Test {
 protected:
  ObsAuthenticateTest() {
    // "Studio" stands between two records with other passwords, so taking the first or the last
    // record instead of the socket's own would give a different answer.
    world_.add_connection(R"({"name": "Other", "password": "not this one"})");
    world_.add_connection(R"({"name": "Studio", "password": "supersecretpassword"})");
    world_.add_connection(R"({"name": "Last", "password": "nor this one"})");
    connect(7, "Studio");
  }
  void connect(double socket, const char* name) {
    world_.connections.add_record(socket, net::ConnectionKind::Obs5);
    // The list is kept both ways, socket to name and name to socket; the password lookup starts
    // from the socket.
    runtime_.maps().set(world_.state.obs_connection_list, socket, name);
    runtime_.maps().set(world_.state.obs_connection_list, name, socket);
  }
  // What the socket was sent when OBS sent the message.
  std::vector<std::string> answer(double socket, const std::string& message, int kind) {
    // Only the sent log is emptied, so the result holds this message's answer alone. Alerts pile
    // up across calls, and the tests clear them where it matters.
    world_.connections.clear_logs();
    const rt::Handle decoded = rt::json::decode(runtime_, message);
    scr_obs_authenticate(world_.services(), decoded, socket, kind);
    runtime_.maps().destroy(decoded);
    std::vector<std::string> sent;
    for (const test_support::SentMessage& m : world_.connections.sent()) sent.push_back(m.bytes);
    return sent;
  }
  // Protocol 5 nests the challenge and salt under "d" and "authentication", while the protocol 4
  // message below has them at the top level.
  const std::string hello_with_auth = std::string(R"({"op":0,"d":{"rpcVersion":1,"authentication":{"challenge":")") +
                                      kChallenge + R"(","salt":")" + kSalt + R"("}}})";
  const std::string auth_required = std::string(R"({"authRequired":true,"challenge":")") + kChallenge +
                                    R"(","message-id":"a","salt":")" + kSalt + R"(","status":"ok"})";

  rt::Runtime runtime_;
  obs_test::ObsWorld world_{runtime_};
};

TEST_F(ObsAuthenticateTest, AnswersBothProtocolsWithTheConnectionsPassword) {
  EXPECT_EQ(answer(7, auth_required, 1),
            std::vector<std::string>{std::string(R"({"request-type": "Authenticate","message-id":"b","auth":")") +
                                     kAuth + "\"}"});
  EXPECT_EQ(answer(7, hello_with_auth, 0),
            std::vector<std::string>{std::string(R"({"op":1,"d":{"rpcVersion": 1,"authentication":")") + kAuth +
                                     R"(","eventSubscriptions":524543}})"});
  // OBS reports the outcome; nothing is told before.
  EXPECT_TRUE(world_.alerts.texts.empty());

  // A hello without a challenge is answered without proof, whatever the
  // password, and the user is told at once.
  EXPECT_EQ(answer(7, R"({"op":0,"d":{"rpcVersion":1,"obsWebSocketVersion":"5.5.4"}})", 0),
            std::vector<std::string>{R"({"op":1,"d":{"rpcVersion": 1,"eventSubscriptions":524543}})"});
  EXPECT_EQ(world_.alerts.texts, std::vector<std::string>{"Connected to OBS."});

  world_.alerts.texts.clear();
  // Any kind other than 0 and 1 stays silent for both message forms: nothing is sent and nothing
  // is told.
  for (const int kind : {2, -1, 7}) {
    EXPECT_TRUE(answer(7, hello_with_auth, kind).empty()) << kind;
    EXPECT_TRUE(answer(7, auth_required, kind).empty()) << kind;
  }
  EXPECT_TRUE(world_.alerts.texts.empty());
}

TEST_F(ObsAuthenticateTest, WithoutItsConnectionNoPasswordIsSent) {
  // A connection deleted while its socket was open, and a socket that no
  // OBS connection holds: no other connection's password is hashed.
  connect(8, "Deleted");
  // Socket 8 has a name in the list but no record under it; socket 9 has no name at all.
  for (const double socket : {8.0, 9.0}) {
    world_.connections.add_record(9, net::ConnectionKind::Obs4);
    world_.alerts.texts.clear();
    EXPECT_TRUE(answer(socket, auth_required, 1).empty()) << socket;
    EXPECT_TRUE(answer(socket, hello_with_auth, 0).empty()) << socket;
    // One alert for each of the two messages.
    ASSERT_EQ(world_.alerts.texts.size(), 2u);
    EXPECT_NE(world_.alerts.texts[0].find("no OBS connection of that name"), std::string::npos);
  }
  // The loop ended with socket 9, which has no name, so the name's place in the text is empty and
  // two spaces meet. Socket 8 is asked again below to show the text with a name.
  EXPECT_EQ(world_.alerts.texts[0],
            "OBS  asked for its password, but no OBS connection of that name is set up any more.");
  world_.alerts.texts.clear();
  answer(8, auth_required, 1);
  EXPECT_EQ(world_.alerts.texts[0],
            "OBS Deleted asked for its password, but no OBS connection of that name is set up any more.");
}

}  // namespace obs_auth_test
