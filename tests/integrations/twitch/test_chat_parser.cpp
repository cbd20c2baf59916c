// Chat lines in, triggers, toasts, host checks and answers out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "chat_world.h"
#include "integrations/twitch/chat_parser.h"

namespace {

using integrations::twitch::ChatLineOutcome;
using integrations::twitch::scr_IRCdataparse;
using integrations::twitch::scr_parse_twitchchat;
using integrations::twitch::split_chat_line;
using twitch_chat_test::ChatWorld;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kServer = "tmi.twitch.tv";

// The services are built anew for each line but refer to the state in `w`, so marks, totals,
// toasts and triggers add up over calls; a test that needs a clean slate makes a new ChatWorld.
ChatLineOutcome parse(ChatWorld& w, std::string_view line) { return scr_parse_twitchchat(w.services(), line, kServer); }

// "user-id" also ends two longer names that stand before it, so a plain substring search would
// return 999 instead of 42. A name that is absent and a tag without a value both read as empty.
TEST(ChatTagReader, ReadsWholeTagNamesOnly) {
  const std::string_view tags =
      "@reply-parent-user-id=999;target-user-id=7;badges=;user-id=42;display-name=Ann;room-id=5 :";
  const struct {
    std::string_view name, value;
  } cases[] = {
      {"user-id", "42"},       {"reply-parent-user-id", "999"}, {"target-user-id", "7"},
      {"badges", ""},          {"display-name", "Ann"},         {"room-id", "5"},  // last tag: no " :"
      {"id", ""},              {"missing", ""},                 {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(scr_IRCdataparse(tags, c.name), c.value) << c.name;
  // The first tag follows "@" rather than ";", so the check for the start of a name has to accept
  // both.
  EXPECT_EQ(scr_IRCdataparse("@a=1;b=2", "a"), "1") << "first tag, no prefix behind";
  EXPECT_EQ(scr_IRCdataparse(":", "a"), "") << "a line without tags";
}

// The channel is the first parameter without its "#", whatever the command puts there: "bot" for
// 001, "*" for CAP. Only the first " :" after the command starts the message, so "hi: there" keeps
// its colon.
TEST(ChatLineSplit, CutsPrefixCommandChannelAndMessage) {
  const struct {
    std::string_view line, command, channel, message;
  } cases[] = {
      {"@a=1 :u!u@u.tmi.twitch.tv PRIVMSG #chan :hi: there", "PRIVMSG", "chan", "hi: there"},
      {":tmi.twitch.tv 001 bot :Welcome, GLHF!", "001", "bot", "Welcome, GLHF!"},
      {":tmi.twitch.tv USERNOTICE #chan", "USERNOTICE", "chan", ""},  // no trailing parameter
      {":tmi.twitch.tv CAP * ACK :twitch.tv/tags", "CAP", "*", "twitch.tv/tags"},
      {":tmi.twitch.tv RECONNECT", "RECONNECT", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    const auto pieces = split_chat_line(c.line);
    EXPECT_EQ(pieces.command, c.command) << c.line;
    EXPECT_EQ(pieces.channel, c.channel) << c.line;
    EXPECT_EQ(pieces.message, c.message) << c.line;
  }
}

TEST(ChatParser, AnswersPingReportsLoginAndLiveness) {
  ChatWorld w;
  ChatLineOutcome ping = parse(w, "PING :tmi.twitch.tv");
  EXPECT_EQ(ping.send, std::vector<std::string>{"PONG :tmi.twitch.tv"});
  // A ping is answered but does not count as a sign of life, whereas the capability
  // acknowledgement below does.
  EXPECT_FALSE(ping.alive);

  EXPECT_TRUE(parse(w, ":tmi.twitch.tv 001 mybot :Welcome, GLHF!").send.empty());
  EXPECT_TRUE(parse(w, ":tmi.twitch.tv CAP * ACK :twitch.tv/tags twitch.tv/commands").alive);
  // This notice must also raise no toast, since the list below holds a single failure text.
  EXPECT_FALSE(parse(w, ":tmi.twitch.tv NOTICE * :Login Failed").login_failed) << "case matters";
  EXPECT_TRUE(parse(w, ":tmi.twitch.tv NOTICE * :Login authentication failed").login_failed);
  // Compares the whole list, so the order counts and none of the other lines may add a toast.
  EXPECT_EQ(w.alerts.texts,
            (std::vector<std::string>{"Connected to Twitch chat as mybot",
                                      "Failed to connect to Twitch Chat. [Authentication Failed] Please try renewing "
                                      "your token in Twitch Connections settings."}));
  for (const std::string_view ignored : {"@a=1 :w!w@w WHISPER bot :psst", ":tmi.twitch.tv ROOMSTATE #c", "PONG :x"})
    EXPECT_TRUE(parse(w, ignored).send.empty()) << ignored;
  EXPECT_TRUE(w.triggers.fired.empty());
}

// The broadcaster badge turns on vip, moderator and founder although no badge of those names is
// present, and founder/0 also counts as sub. The number behind the slash does not matter:
// subscriber/0 and subscriber/12 both set sub.
TEST(ChatParser, ChatMessagesFireTwitchChatWithRoleFlagsAndData) {
  const std::string prefix = " :viewer!viewer@viewer.tmi.twitch.tv PRIVMSG #streamer :hello there";
  const struct {
    std::string_view badges;
    std::string flags;  // broadcaster, vip, sub, moderator, founder
  } cases[] = {
      {"broadcaster/1,subscriber/0", R"("broadcaster":true,"vip":true,"sub":true,"moderator":true,"founder":true)"},
      {"founder/0", R"("broadcaster":false,"vip":false,"sub":true,"moderator":false,"founder":true)"},
      {"subscriber/12", R"("broadcaster":false,"vip":false,"sub":true,"moderator":false,"founder":false)"},
      {"moderator/1,vip/1", R"("broadcaster":false,"vip":true,"sub":false,"moderator":true,"founder":false)"},
      {"", R"("broadcaster":false,"vip":false,"sub":false,"moderator":false,"founder":false)"},
  };
  for (const auto& c : cases) {
    ChatWorld w;
    // "badge-info" and "reply-parent-user-id" stand before the tags they resemble, so a loose tag
    // search would show up in the event. The empty user-type is the last tag and ends at the space
    // before the prefix.
    const std::string line = "@badge-info=;badges=" + std::string(c.badges) +
                             ";color=#1E90FF;display-name=Viewer;emotes=25:0-4;first-msg=1;"
                             "reply-parent-user-id=999;room-id=12345;user-id=42;user-type=" +
                             prefix;
    parse(w, line);
    // ASSERT, because the lines below index fired[0], which must exist.
    ASSERT_EQ(w.triggers.fired.size(), 1u) << c.badges;
    EXPECT_EQ(w.triggers.fired[0].type, 0);
    EXPECT_EQ(w.triggers.fired[0].channel_id.to_text(), "12345");
    // The full JSON is compared, so key order is fixed as well. There is no login tag here:
    // user_name comes from the prefix, and the color loses its "#".
    EXPECT_EQ(w.triggers.fired[0].event_json,
              R"({"message":"hello there",)" + c.flags +
                  R"(,"trigger_data":{"user_name":"viewer","display_name":"Viewer","user_id":"42",)"
                  R"("message":"hello there","emote_list":"25:0-4","badge_list":")" +
                  std::string(c.badges) +
                  R"(","channel":"streamer","name_color":"1E90FF","first_time":"1"}})")
        << c.badges;
  }
}

TEST(ChatParser, ChatMessageEdgeCases) {
  ChatWorld w;
  // The sender is taken from the prefix; the line is otherwise an ordinary message that would
  // fire.
  parse(w, "@color=;user-id=1 :jtv!jtv@jtv.tmi.twitch.tv PRIVMSG #c :from jtv");
  EXPECT_TRUE(w.triggers.fired.empty()) << "jtv is ignored";
  // With no user-id, no room-id and no message the trigger still fires, and what is missing
  // arrives as empty text.
  parse(w, "@color= :a!a@a PRIVMSG #c");
  ASSERT_EQ(w.triggers.fired.size(), 1u);
  EXPECT_THAT(w.triggers.fired[0].event_json, HasSubstr(R"("message":"")"));
  EXPECT_THAT(w.triggers.fired[0].event_json, HasSubstr(R"("name_color":"","first_time":"")"));
  EXPECT_EQ(w.triggers.fired[0].channel_id.to_text(), "") << "no room-id";
}

// A line with more tags than Twitch sends reads as one with few: the first
// of a repeated tag counts, wherever it stands.
TEST(ChatParser, TagsAreReadTheSameHoweverManyThereAre) {
  // The filler stands between display-name and the other tags, so with 200 of them the first
  // user-id is the 202nd tag and must still be found.
  for (const int filler : {0, 47, 48, 200}) {
    std::string tags = "@display-name=First";
    for (int i = 0; i < filler; ++i) tags += ";x-" + std::to_string(i) + "=" + std::to_string(i);
    // The second user-id must not replace 42, and the closing "flag" has no "=", which must not
    // disturb the tags before it.
    tags += ";user-id=42;room-id=7;user-id=43;color=#ABCDEF;flag";
    ChatWorld w;
    parse(w, tags + " :v!v@v PRIVMSG #c :hi");
    ASSERT_EQ(w.triggers.fired.size(), 1u) << filler;
    EXPECT_EQ(w.triggers.fired[0].channel_id.to_text(), "7") << filler;
    EXPECT_THAT(w.triggers.fired[0].event_json,
                HasSubstr(R"("display_name":"First","user_id":"42",)"))
        << filler;
    EXPECT_THAT(w.triggers.fired[0].event_json, HasSubstr(R"("name_color":"ABCDEF")")) << filler;
  }
}

// A count with no digit in it, empty or "none", reads as 1. One that has digits must consist of
// digits alone and not be too long: nine digits pass, while "12abc", "-5" and "1e9" drop the whole
// line.
TEST(ChatParser, RaidsFireTwitchRaidAndCountsAreChecked) {
  const struct {
    std::string_view count;
    std::string amount;  // "" when the line is dropped
  } cases[] = {
      {"37", "37"}, {"", "1"}, {"none", "1"}, {"0042", "42"}, {"999999999", "999999999"},
      {"-5", ""},   {"12abc", ""}, {"99999999999999999999999", ""}, {"1e9", ""},
  };
  for (const auto& c : cases) {
    ChatWorld w;
    // Logging must be on, because the reason for a drop is checked in the text captured from
    // stderr.
    w.core.dev_log.set_enabled(true);
    const std::string line =
        "@display-name=Raider;login=raider;msg-id=raid;msg-param-displayName=Raider;msg-param-login=raider;"
        "msg-param-viewerCount=" +
        std::string(c.count) + ";room-id=777;target-user-id=5;user-id=88 :tmi.twitch.tv USERNOTICE #me";
    ::testing::internal::CaptureStderr();
    parse(w, line);
    const std::string log = ::testing::internal::GetCapturedStderr();
    if (c.amount.empty()) {
      EXPECT_TRUE(w.triggers.fired.empty()) << c.count;
      EXPECT_THAT(log, HasSubstr("dropped a raid")) << c.count;
      // A dropped raid may leave nothing behind, so the count has to be checked before the raid is
      // marked and its host check scheduled.
      EXPECT_TRUE(w.take_host_checks().empty()) << c.count;
      continue;
    }
    ASSERT_EQ(w.triggers.fired.size(), 1u) << c.count;
    EXPECT_EQ(w.triggers.fired[0].type, 4);
    EXPECT_EQ(w.triggers.fired[0].channel_id.to_text(), "777");
    // The amount appears twice, as text in trigger_data and as a number beside it. Both come from
    // the parsed value: "0042" gives "42" and 42.0.
    EXPECT_EQ(w.triggers.fired[0].event_json,
              R"({"trigger_data":{"user_name":"raider","display_name":"Raider","user_id":"88","amount":")" +
                  c.amount + R"(","channel":"me"},"amount":)" + c.amount + ".0}")
        << c.count;
    // The toast has no singular form, so an empty count reads "Raider raided you for 1 viewers."
    EXPECT_EQ(w.alerts.texts, std::vector<std::string>{"Raider raided you for " + c.amount + " viewers."});
  }
}

TEST(ChatParser, MassGiftsFireCommunityGiftAndAddUpPerGifter) {
  const auto line = [](std::string_view plan, std::string_view user_id, std::string_view count) {
    return "@display-name=Gifter;login=gifter;msg-id=submysterygift;msg-param-mass-gift-count=" + std::string(count) +
           plan.data() + ";room-id=9;user-id=" + std::string(user_id) + " :tmi.twitch.tv USERNOTICE #me";
  };
  // The tier number is not the tier in the text: plan 3000 gives 4 with "Tier 3". Prime and a
  // missing plan both fall back to 1.
  const struct {
    std::string plan;
    std::string user_id;
    // Written into the event as a real, so 4 appears as 4.0.
    int tier;
    std::string tier_text, name;
  } cases[] = {
      {";msg-param-sub-plan=1000", "55", 1, "Tier 1", "gifter"},
      {";msg-param-sub-plan=2000", "55", 2, "Tier 2", "gifter"},
      {";msg-param-sub-plan=3000", "55", 4, "Tier 3", "gifter"},
      {";msg-param-sub-plan=Prime", "55", 1, "Tier 1", "gifter"},
      {"", "55", 1, "Tier 1", "gifter"},
      {";msg-param-sub-plan=1000", "274598607", 1, "Tier 1", "Anonymous User"},
      {";msg-param-sub-plan=1000", "", 1, "Tier 1", "Anonymous User"},
  };
  for (const auto& c : cases) {
    ChatWorld w;
    parse(w, line(c.plan, c.user_id, "5"));
    ASSERT_EQ(w.triggers.fired.size(), 1u) << c.plan << c.user_id;
    EXPECT_EQ(w.triggers.fired[0].type, 2);
    EXPECT_EQ(w.triggers.fired[0].channel_id.to_text(), "9");
    // The event carries the login as user_name and the display-name tag as display_name; an
    // anonymous gifter gets the same text for both, while user_id stays as it was sent.
    const std::string display = c.name == "gifter" ? "Gifter" : c.name;
    EXPECT_EQ(w.triggers.fired[0].event_json,
              R"({"tier":)" + std::to_string(c.tier) + R"(.0,"trigger_data":{"tier":")" + c.tier_text +
                  R"(","user_name":")" + c.name + R"(","display_name":")" + display + R"(","user_id":")" +
                  c.user_id + R"(","amount":"5","channel":"me"},"amount":5.0})")
        << c.plan << c.user_id;
    EXPECT_EQ(w.alerts.texts, std::vector<std::string>{display + " gifted 5 subs to the community."});
    // The running total is keyed by user_name, so gifts from an empty id and from 274598607 share
    // the key "Anonymous User".
    EXPECT_EQ(w.runtime.maps().find(w.gifts, c.name).real(), 5) << c.name;
  }

  // One world for all the lines that follow, so that the totals can add up.
  ChatWorld w;
  w.core.dev_log.set_enabled(true);
  parse(w, line("", "55", "5"));
  parse(w, line("", "55", "3"));
  parse(w, line("", "55", "none"));
  EXPECT_EQ(w.runtime.maps().find(w.gifts, "gifter").real(), 9) << "5 + 3 + 1 (no digit reads as 1)";
  ::testing::internal::CaptureStderr();
  // A sign, thirteen digits and a trailing letter are each refused as a whole; none is cut down to
  // its usable digits.
  for (const std::string_view bad : {"-3", "1234567890123", "4x"}) parse(w, line("", "55", bad));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("dropped a mass gift"));
  EXPECT_EQ(w.runtime.maps().find(w.gifts, "gifter").real(), 9) << "bad counts add nothing";
  // Three good lines, three triggers: the refused ones fire nothing either.
  EXPECT_EQ(w.triggers.fired.size(), 3u);
}

// A host notice arrives as a PRIVMSG from jtv, the sender whose messages never fire a chat
// trigger, and its channel has no "#". `after` begins right behind the phrase, so it brings its
// own leading space.
std::string host_line(std::string_view name, std::string_view after) {
  return ":jtv!jtv@jtv.tmi.twitch.tv PRIVMSG mychannel :" + std::string(name) + " is now hosting you" +
         std::string(after);
}

// The name stands in both the login and the display name tag, exactly as host_line writes it, so
// that raid and notice meet under one key of the hosts map.
std::string raid_line(std::string_view name, int viewers) {
  return "@login=" + std::string(name) + ";msg-id=raid;msg-param-displayName=" + std::string(name) +
         ";msg-param-viewerCount=" + std::to_string(viewers) + ";room-id=1;user-id=2 :tmi.twitch.tv USERNOTICE #me";
}

// The hosts map holds 1 for a name while its notice waits for a raid, and 0 once a raid has come.
// The timers are never run here: the test takes the scheduled checks out of the queue and looks at
// them, so the marks stay until another line changes them.
TEST(ChatParser, HostNoticesWaitOneSecondForARaidFromTheSameName) {
  ChatWorld w;
  rt::MapStore& maps = w.runtime.maps();
  w.clock->advance_ms(5000);
  // Worked out before the notice is parsed; the manual clock stands still from here on, so the due
  // time can be compared exactly.
  const double due = static_cast<double>(w.timers.current_time() + 1000);

  // A notice alone: one check, marked pending; a second notice adds nothing.
  parse(w, host_line("Hoster", " for 1,234 viewers."));
  parse(w, host_line("Hoster", " for 99 viewers."));
  EXPECT_EQ(maps.find(w.hosts, "Hoster").real(), 1);
  // Taking the checks empties the queue, so each later call sees only what was scheduled since.
  // The amount is still 1234, not the 99 of the second notice.
  std::vector<twitch_chat_test::HostCheck> checks = w.take_host_checks();
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].due, due);
  EXPECT_EQ(checks[0].name.to_text(), "Hoster");
  EXPECT_EQ(checks[0].amount.real(), 1234) << "digits joined across the separator";

  // A raid after the notice: fires at once, and the pending check finds 0.
  parse(w, raid_line("Hoster", 10));
  // The raid turns the mark from 1 to 0 instead of removing it, so that the check already
  // scheduled can tell that the raid was reported.
  EXPECT_EQ(maps.find(w.hosts, "Hoster").real(), 0);
  EXPECT_TRUE(w.take_host_checks().empty()) << "the notice's check is the only one";
  EXPECT_EQ(w.triggers.fired.size(), 1u);

  // A raid first: it schedules the check that removes its mark; a notice
  // meanwhile is ignored.
  parse(w, raid_line("Raider", 3));
  // The mark of 0 left by the raid is what makes this notice count for nothing: the single check
  // keeps the raid's 3, not 12.
  parse(w, host_line("Raider", " for 12 viewers."));
  EXPECT_EQ(maps.find(w.hosts, "Raider").real(), 0);
  checks = w.take_host_checks();
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].name.to_text(), "Raider");
  EXPECT_EQ(checks[0].amount.real(), 3);

  // No digit in the 20 characters behind the phrase reads as 0; no phrase,
  // no notice; a huge number is not a count.
  w.core.dev_log.set_enabled(true);
  // The 55 starts at the 26th character behind the phrase, outside the 20 that are searched.
  parse(w, host_line("Quiet", " with all their friends, 55"));
  // Even the searched 20 characters hold " for " and 15 digits, too many for a count. The notice
  // is then refused without a check or a mark, unlike one with no digit, which is kept with 0.
  parse(w, host_line("Huge", " for 12345678901234567890"));
  parse(w, ":jtv!jtv@jtv.tmi.twitch.tv PRIVMSG mychannel :Someone is now hosting someone else");
  checks = w.take_host_checks();
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].name.to_text(), "Quiet");
  EXPECT_EQ(checks[0].amount.real(), 0);
  EXPECT_FALSE(maps.has(w.hosts, "Huge"));
  EXPECT_FALSE(maps.has(w.hosts, "Someone"));
  // The two are the raids of Hoster and Raider.
  EXPECT_EQ(w.triggers.fired.size(), 2u) << "host notices never fire at once";
}

TEST(ChatParser, UndecodableLinesAreDroppedWithAMaskedLogLine) {
  ChatWorld w;
  w.core.dev_log.set_enabled(true);
  // Complete and valid by itself, as the last case of this test shows, so only what is appended
  // can cause a drop.
  const std::string privmsg = "@room-id=1;user-id=2 :a!a@a PRIVMSG #c :hi ";
  const std::string bad[] = {
      privmsg + "\xff\xfe",
      privmsg + std::string("a\0b", 3),
      privmsg + "\xc0\xaf",  // overlong form of "/"
      privmsg + "\xed\xa0\x80",  // a surrogate
      privmsg + "\xe2\x82",  // cut short
      privmsg + std::string(integrations::twitch::kMaxChatLine, 'x'),
      "PASS oauth:secret-token\xff",
  };
  ::testing::internal::CaptureStderr();
  // None of these may be answered, and a bad line must not keep the following ones from being
  // handled.
  for (const std::string& line : bad) EXPECT_TRUE(parse(w, line).send.empty());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(w.triggers.fired.empty());
  EXPECT_THAT(log, HasSubstr("dropped a line that is no text"));
  EXPECT_THAT(log, HasSubstr("dropped an overlong line"));
  // The log shows the dropped line's text, so the token behind "oauth:" has to be masked before it
  // is written, also when the line is not valid UTF-8.
  EXPECT_THAT(log, HasSubstr("PASS oauth:***"));
  EXPECT_THAT(log, Not(HasSubstr("secret-token")));
  EXPECT_THAT(log, Not(HasSubstr(std::string(1000, 'x')))) << "log lines stay short";

  // A two-byte and a four-byte character, to show that the check refuses malformed bytes and not
  // everything beyond ASCII.
  parse(w, privmsg + "caf\xc3\xa9 \xf0\x9f\x98\x80");
  ASSERT_EQ(w.triggers.fired.size(), 1u) << "well-formed UTF-8 passes";
}

// The log shows a dropped line's letters as they came and each character
// that would break or turn its line, or is no text, as an escape of its
// own, on the one line of the log.
TEST(ChatParser, ADroppedLineIsLoggedOnItsOneLineWithWhatCannotBeShownEscaped) {
  ChatWorld w;
  w.core.dev_log.set_enabled(true);
  ::testing::internal::CaptureStderr();
  // The literal is split before "evil" because a hex escape takes in each hex digit that follows,
  // and "e" is one. The final \xff is what makes the line undecodable and so sends it to the log.
  parse(w, "@room-id=1;user-id=2 :a!a@a PRIVMSG #c :caf\xc3\xa9 \xe2\x80\xae\xe2\x80\xa8" "evil\r\nPRIVMSG \xff");
  const std::string log = ::testing::internal::GetCapturedStderr();
  // The accented letter stays as its own bytes, the two invisible characters appear by code point,
  // and the stray byte as \xFF. The newline at the end is the log's own.
  EXPECT_THAT(log, HasSubstr(":caf\xc3\xa9 \\u202E\\u2028evil\\r\\nPRIVMSG \\xFF\n")) << log;
  // A raw \n from the dropped line would make this 2 and let chat text pose as a log line of its
  // own.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

}  // namespace
