// The whole program, Twitch chat on loopback, and a deck whose variable
// paths take text from chat: a number on a path opens only the user's
// containers, whatever number a viewer makes a counter hold, while handles
// a deck stores and walks later keep working.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/subsystems.h"
#include "core/hashing/scramble.h"
#include "peers/twitch_chat_peer.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"

namespace variable_paths_program_test {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using test_support::step_until;

// The program with its chat account logged in to the fake chat, over the
// deck of tests/fixtures/app/path_walks: "!vote *" adds one to the global
// votes.<text>, "!votes *" posts votes.<text> to chat.
struct VoteProgram {
  VoteProgram() : peer(certificate), harness("app/path_walks") {
    rt::Runtime scrambler;
    const std::string token = core::scr_hide_password(scrambler.buffers(), "good-token", true);
    const std::string friends = core::scr_hide_password(scrambler.buffers(), "friends-token", true);
    harness.write_file("settings.ini", "[settings]\r\nauto_connect_twitch_chat=\"1.000000\"\r\n"
                                       "twitch_chat_host=\"localhost\"\r\ntwitch_chat_port=\"" +
                                           std::to_string(peer.port()) + ".000000\"\r\n");
    harness.write_file("json/twitch.json", R"({"1001": {"login": "streamer", "token": ")" + token +
                                               R"(", "default_chat": true, "join_channel": true, "expire": 99999},
        "1002": {"login": "friend", "token": ")" + friends + R"(", "expire": 99999}})");
    started = harness.start_with([this](app::Subsystems&) {
      harness.runtime().sockets().set_trusted_certificates(certificate.certificate_pem());
    });
    logged_in = started && step_until(harness, [&] { return peer.received_starting("JOIN").size() == 1; });
  }

  // Chat lines from a viewer, in one message.
  void say(const std::vector<std::string>& messages) {
    std::string lines;
    for (const std::string& message : messages)
      lines += "@user-id=42;room-id=1001 :ann!ann@ann.tmi.twitch.tv PRIVMSG #streamer :" + message + "\r\n";
    peer.send(lines);
  }
  // What the bot posted to chat, without the channel.
  std::vector<std::string> posted() {
    std::vector<std::string> texts;
    for (const std::string& line : peer.received_starting("PRIVMSG #streamer :"))
      texts.push_back(line.substr(std::string("PRIVMSG #streamer :").size()));
    return texts;
  }
  bool posted_at_least(std::size_t count) {
    return step_until(harness, [&] { return peer.received_starting("PRIVMSG").size() >= count; });
  }

  rt::MapStore& maps() { return harness.runtime().maps(); }
  rt::Handle globals() { return harness.subsystems().runs.global_variable; }

  test_peers::TestCertificate certificate;
  test_peers::TwitchChatPeer peer;
  test_support::ProgramHarness harness;
  bool started = false;
  bool logged_in = false;
};

// The maps the runs own: the global variables and the persistent buttons'
// variables, with every map nested in them.
std::set<rt::Handle> users_maps(rt::Runtime& runtime, std::vector<rt::Handle> roots) {
  std::set<rt::Handle> found;
  std::vector<std::pair<rt::Handle, rt::Mark>> open;
  for (const rt::Handle root : roots) open.emplace_back(root, rt::Mark::Map);
  while (!open.empty()) {
    const auto [handle, kind] = open.back();
    open.pop_back();
    if (kind == rt::Mark::Map) {
      if (!runtime.maps().exists(handle) || !found.insert(handle).second) continue;
      for (const rt::MapStore::Item item : runtime.maps().items(handle))
        if (item.mark != rt::Mark::None) open.emplace_back(item.value.handle(), item.mark);
    } else if (runtime.lists().exists(handle)) {
      for (const rt::ListElement& element : runtime.lists().elements(handle))
        if (element.mark != rt::Mark::None) open.emplace_back(element.value.handle(), element.mark);
    }
  }
  return found;
}

TEST(VariablePathsProgram, AViewersCounterNeverOpensAContainerOfTheProgram) {
  VoteProgram program;
  ASSERT_TRUE(program.logged_in) << ::testing::PrintToString(program.peer.received());
  rt::MapStore& maps = program.maps();
  // Every map alive now, the chat account's among them, is a number the
  // counter passes.
  const rt::Handle probe = maps.create();
  maps.destroy(probe);
  const rt::Handle top = probe - 1;
  ASSERT_GT(top, 10);

  // What a path through no container reads.
  program.say({"!votes none.token"});
  ASSERT_TRUE(program.posted_at_least(1));
  const std::string nothing = program.posted()[0].substr(std::string("votes none.token: ").size());

  // Per step: one more vote, then a read and a write through the number.
  constexpr rt::Handle kStepsPerMessage = 100;
  for (rt::Handle from = 1; from <= top; from += kStepsPerMessage) {
    std::vector<std::string> lines;
    const rt::Handle to = std::min(top, from + kStepsPerMessage - 1);
    for (rt::Handle k = from; k <= to; ++k) {
      lines.push_back("!vote a");
      lines.push_back("!votes a.token");
      lines.push_back("!vote a.x");
    }
    program.say(lines);
    ASSERT_TRUE(program.posted_at_least(static_cast<std::size_t>(to) + 1)) << "at " << from;
  }
  const rt::Handle votes = maps.find(program.globals(), "votes").handle();
  ASSERT_EQ(maps.find(votes, "a"), rt::Value(static_cast<double>(top)));

  // Nothing was read: every number gave the same answer as one that names
  // no container.
  std::vector<std::string> posted = program.posted();
  posted.erase(posted.begin());
  ASSERT_EQ(posted.size(), static_cast<std::size_t>(top));
  std::vector<std::string> opened;  // "number: reply" where a number read something
  for (std::size_t i = 0; i < posted.size(); ++i)
    if (posted[i] != "votes a.token: " + nothing) opened.push_back(std::to_string(i + 1) + ": " + posted[i]);
  EXPECT_THAT(opened, IsEmpty());
  for (const std::string& text : program.peer.received_starting("PRIVMSG")) {
    EXPECT_THAT(text, Not(HasSubstr("good-token")));
    EXPECT_THAT(text, Not(HasSubstr("friends-token")));
  }

  // Nothing was written outside the user's own maps.
  const rt::Handle accounts = program.harness.subsystems().integrations.twitch_connection;
  const rt::Handle streamer = maps.find(accounts, "1001").handle();
  EXPECT_EQ(maps.find(streamer, "token"), rt::Value("good-token"));
  std::vector<rt::Handle> roots = {program.globals()};
  const rt::Handle persistent = program.harness.subsystems().decks.persistent_local;
  for (const rt::MapStore::Item item : maps.items(persistent)) roots.push_back(item.value.handle());
  const std::set<rt::Handle> users = users_maps(program.harness.runtime(), roots);
  std::vector<rt::Handle> written;
  for (rt::Handle h = 1; h <= top; ++h)
    if (maps.exists(h) && maps.has(h, "x") && !users.contains(h)) written.push_back(h);
  EXPECT_THAT(written, IsEmpty());
}

// What decks do with handles keeps working: a handle stored by Create
// Object, Create Array or Parse Array/Object and walked later, nested
// containers, "global." and "local.", a handle kept in the global
// variables and walked by another run, a persistent button's variables.
TEST(VariablePathsProgram, HandlesADeckStoresAreWalkedLater) {
  VoteProgram program;
  ASSERT_TRUE(program.logged_in) << ::testing::PrintToString(program.peer.received());
  program.say({"!legit", "!keep"});
  ASSERT_TRUE(program.posted_at_least(8));
  program.say({"!later"});
  ASSERT_TRUE(program.posted_at_least(11));
  const std::vector<std::string> expected = {
      "h.k=map",                    // a handle copied from Create Object's map
      "m.k2=via handle",            // written through that handle
      "l[0]=first",                 // Create Array's list written through its handle
      "jh.v=deep",                  // a map nested in parsed JSON, by its handle
      "eh.w=elem",                  // an element map of parsed JSON, by its handle
      "local.h.k=map",              // through "local."
      "global.gh.k=global map",     // a handle kept in the global variables
      "object h k=map",             // Get Object Variable on a stored handle
      "global gh.k=global map",     // Get Global Variable through it, in a later run
      "global.kh.k=kept",           // a persistent button's map, by its handle
      "keeper.store.k=kept",        // the same by the button's id
  };
  EXPECT_THAT(program.posted(), ElementsAreArray(expected));
}

}  // namespace variable_paths_program_test
