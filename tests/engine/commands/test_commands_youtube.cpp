// The YouTube commands against recorded requests: which channel each picks,
// which chatter a name stands for, what each asks for, where the reply's
// value is to go, and the figures Get Stats writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_world.h"
#include "engine/commands/youtube_api_for_runs.h"
#include "runtime/json/json.h"

namespace commands_test {
namespace {

using model::CommandType;

// Writes down each request as one line of text, so that a test can compare what was asked for. It
// answers from fixed tables, and for a ban or a subscription query it hands back an empty map that
// the command fills in.
class RecordedYouTube final : public engine::RunYouTubeApi {
 public:
  explicit RecordedYouTube(rt::Runtime& runtime) : runtime_(runtime) {
    // The order and the names matter. Two channels are called "Main", the offline one first, so a
    // test can tell a command that looks for a live channel (UClive) from one that takes the first
    // match (UCoff). The lower-case "main" shows that case counts.
    accounts_ = rt::json::decode(runtime, R"({
      "UCoff": {"display_name": "Main", "online": false, "chat_ID": "c0", "view_count": "100", "video_count": "7",
                "subscriber_count": "20", "picture_url": "https://p/main.jpg"},
      "UClive": {"display_name": "Main", "online": true, "chat_ID": "chatL", "live_viewers": "31",
                 "live_totalviews": "900", "live_likes": "40", "live_dislikes": "2", "view_count": "5000",
                 "video_count": "12", "subscriber_count": "60", "picture_url": "https://p/live.jpg"},
      "UCother": {"display_name": "main", "online": true, "chat_ID": "c2"}})");
    // Maps a chatter's name to channel ids, each with the time it was last seen. UCann2 and UCann3
    // tie at 5000, and the tests expect the first of the two.
    users_ = rt::json::decode(runtime, R"({"Ann": {"UCann1": 1000, "UCann2": 5000, "UCann3": 5000}})");
  }
  // The maps are released through the runtime, which must therefore still exist. It does, because
  // this object is a member of the fixture and members are destroyed before the base that holds
  // the runtime.
  ~RecordedYouTube() override {
    runtime_.maps().destroy(accounts_);
    runtime_.maps().destroy(users_);
    for (rt::Handle demand : demands) runtime_.maps().destroy(demand);
  }

  rt::Handle accounts() const override { return accounts_; }
  rt::Handle chat_users() const override { return users_; }
  void send_message(const rt::Value& account, const rt::Value& chat_id, const std::string& text) override {
    requests.push_back("message " + account.to_text() + " " + chat_id.to_text() + " " + text);
  }
  void change_status(const rt::Value& account, const std::string& title, const std::string& description,
                     const std::string& category) override {
    requests.push_back("status " + account.to_text() + " " + title + "|" + description + "|" + category);
  }
  rt::Handle ban(const rt::Value& account, const std::string& ban_type, double seconds,
                 const std::string& channel_id) override {
    // The seconds pass through Value so that a whole number prints as "600"; std::to_string would
    // give "600.000000".
    requests.push_back("ban " + account.to_text() + " " + ban_type + " " + rt::Value(seconds).to_text() + " " +
                       channel_id);
    return new_demand();
  }
  // Returns no map, since an unban has no reply to store in a variable.
  void unban(const rt::Value& account, const std::string& ban_id) override {
    requests.push_back("unban " + account.to_text() + " " + ban_id);
  }
  rt::Handle sub_status(const rt::Value& account, const std::string& channel_id) override {
    requests.push_back("sub status " + account.to_text() + " " + channel_id);
    return new_demand();
  }

  std::vector<std::string> requests;
  // Handles in the order of the calls. This object owns them and frees them in its destructor, so
  // a test can still read them after the command has returned.
  std::vector<rt::Handle> demands;

 private:
  // The handle is recorded before it is returned, so the map is freed at the end whatever the
  // command does with it.
  rt::Handle new_demand() {
    demands.push_back(runtime_.maps().create());
    return demands.back();
  }
  rt::Runtime& runtime_;
  rt::Handle accounts_ = rt::kNoHandle;
  rt::Handle users_ = rt::kNoHandle;
};

// The runtime comes from a base class, and bases are built before members, so it is ready when the
// recorder below decodes its tables.
struct YouTubeCommands : CommandWorld, ::testing::Test {
  RecordedYouTube youtube{runtime};
  YouTubeCommands() { services.youtube_api = &youtube; }
  std::string demand_json(std::size_t i) { return rt::json::encode_map(runtime, youtube.demands.at(i)); }
  // run_command with the fields of a table row.
  engine::CommandResult run_fields(CommandType type, const std::vector<Field>& fields) {
    // The record must outlive the call, because the arguments are read from it while the command
    // runs. It is destroyed only once the result is in hand.
    const rt::Handle record = maps.create();
    maps.set(record, "cmd", model::command_type_id(type));
    maps.set(record, "pos", 3);
    for (const Field& f : fields) maps.set(record, f.first, f.second);
    engine::Args args(services, run, record);
    engine::CommandCall call{run, args, services};
    // The command is looked up by its numeric id, the same id that was written into the record.
    const engine::CommandResult result = registry.find(model::command_type_id(type))(call);
    maps.destroy(record);
    return result;
  }
};

// An empty list of requests is an expectation too: the command must then ask for nothing.
struct RequestCase {
  const char* name;
  CommandType type;
  std::vector<Field> fields;
  std::vector<std::string> requests;
};

TEST_F(YouTubeCommands, EachCommandAsksForItsRequestOnTheChannelItNames) {
  // "Main" resolves in two ways here. Messages, status changes, bans and unbans go to the live
  // UClive, while the subscription query takes UCoff, the first channel of that name.
  const RequestCase cases[] = {
      {"a chat message to the live channel of that name", CommandType::YouTubeSendChatMessage,
       {{"b0", "Main"}, {"b1", "hello"}}, {"message UClive chatL hello"}},
      {"names are exact", CommandType::YouTubeSendChatMessage, {{"b0", "MAIN"}, {"b1", "hello"}}, {}},
      {"a channel that is not live gets no message", CommandType::YouTubeSendChatMessage,
       {{"b0", "Nobody"}, {"b1", "hello"}}, {}},
      {"title, description and category", CommandType::YouTubeChangeStatus,
       {{"b0", "Main"}, {"b1", "New title"}, {"b2", "20"}, {"b3", "About"}}, {"status UClive New title|About|20"}},
      {"a temporary ban of a chatter by name takes the most recently seen channel", CommandType::YouTubeBanUser,
       {{"b0", "Main"}, {"b1", "Ann"}, {"b2", "temporary"}, {"b3", "0"}, {"b4", "banId"}},
       {"ban UClive temporary 0 UCann2"}},
      {"a permanent ban of a channel id", CommandType::YouTubeBanUser,
       {{"b0", "Main"}, {"b1", "UCsomeone"}, {"b2", "permanent"}, {"b3", "600"}, {"b4", "banId"}},
       {"ban UClive permanent 600 UCsomeone"}},
      {"a ban without a user", CommandType::YouTubeBanUser,
       {{"b0", "Main"}, {"b1", ""}, {"b2", "temporary"}, {"b3", "60"}, {"b4", "banId"}}, {}},
      {"unban", CommandType::YouTubeUnbanUser, {{"b0", "Main"}, {"b1", "ban-77"}}, {"unban UClive ban-77"}},
      {"a subscription on a channel that is not live", CommandType::YouTubeUserSubscriptionStatus,
       {{"b0", "Main"}, {"b1", "Ann"}, {"b2", "subbed"}}, {"sub status UCoff UCann2"}},
      {"a subscription without a user", CommandType::YouTubeUserSubscriptionStatus,
       {{"b0", "Main"}, {"b1", ""}, {"b2", "subbed"}}, {}},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder is shared by the rows, so without this a row would also see the requests of the
    // rows before it.
    youtube.requests.clear();
    const engine::CommandResult result = run_fields(c.type, c.fields);
    // A command that finds no channel or no user still lets the run go on; together with the check
    // on alerts below, this means it passes silently.
    EXPECT_EQ(result.kind(), engine::CommandResult::Kind::GoOn);
    EXPECT_EQ(youtube.requests, c.requests);
    EXPECT_TRUE(alerts.texts.empty());
  }
}

TEST_F(YouTubeCommands, TheBanAndTheSubscriptionNameTheVariableTheirReplyGoesTo) {
  // Three elements, so that the target ids[2] names one that exists.
  add_values(local_variable, "ids", {0, 0, 0});
  (void)run_command(CommandType::YouTubeBanUser,
              {{"b0", "Main"}, {"b1", "Ann"}, {"b2", "temporary"}, {"b3", "60"}, {"b4", "ids[2]"}});
  (void)run_command(CommandType::YouTubeUserSubscriptionStatus, {{"b0", "Main"}, {"b1", "UCx"}, {"b2", "subbed"}});
  // The maps are in call order: 0 belongs to the ban and 1 to the subscription query. The
  // assertion stops the test before a missing one is indexed.
  ASSERT_EQ(youtube.demands.size(), 2u);
  // The handle of the map that holds the variable is stored as a plain number, hence the cast.
  EXPECT_EQ(maps.find(youtube.demands[0], "object").real(), static_cast<double>(local_variable));
  EXPECT_EQ(maps.find(youtube.demands[0], "key").string(), "ids");
  EXPECT_EQ(maps.find(youtube.demands[0], "array").real(), 2);
  EXPECT_EQ(maps.find(youtube.demands[1], "key").string(), "subbed");
  // A target without an index is marked by -1, which cannot be confused with element 0.
  EXPECT_EQ(maps.find(youtube.demands[1], "array").real(), -1);
}

// The type is a Value rather than an int, so that a fraction such as 2.5 can be passed as well. An
// undefined expectation means that there is no such figure.
struct StatCase {
  const char* channel;
  rt::Value type;
  rt::Value expected;
};

TEST_F(YouTubeCommands, GetStatsWritesTheFigureItsTypeNames) {
  // UCoff has no live figures, so type 0 gives undefined for "Main", and so does type 1 for
  // UCother. Types outside the known range, negative or fractional, also give undefined rather
  // than a neighbouring figure.
  const StatCase cases[] = {
      // The first channel of the name, live or not.
      {"Main", 0, rt::Value()},
      {"Main", 4, "UCoff"},
      // "Channel Video Count" gives the view count and "Channel Views" the
      // video count, as decks made elsewhere expect.
      {"Main", 5, "100"},
      {"Main", 6, "20"},
      {"Main", 7, "7"},
      {"Main", 8, "https://p/main.jpg"},
      {"main", 1, rt::Value()},
      {"main", 4, "UCother"},
      {"Main", 9, rt::Value()},
      {"Main", -1, rt::Value()},
      {"Main", 2.5, rt::Value()},
      {"Nobody", 4, rt::Value()},
  };
  for (const StatCase& c : cases) {
    SCOPED_TRACE(std::string(c.channel) + " " + c.type.to_text());
    // An old value is planted for each row, so an undefined result proves that the command wrote
    // over it and did not merely skip the variable.
    maps.set(local_variable, "stat", "old");
    (void)run_command(CommandType::YouTubeGetStats, {{"b0", c.channel}, {"b1", "stat"}, {"v0", c.type}});
    // Tells a variable that is set to undefined from one that was removed; reading the value alone
    // would not show the difference.
    EXPECT_TRUE(maps.has(local_variable, "stat"));
    // Comparing the JSON text keeps types apart: the text "100" is encoded with quotes and the
    // number 100 without.
    EXPECT_EQ(rt::json::encode_value(local("stat")), rt::json::encode_value(c.expected));
  }
  // The live figures of a live channel.
  maps.set(youtube.accounts(), "UCoff", 0);
  (void)run_command(CommandType::YouTubeGetStats, {{"b0", "Main"}, {"b1", "stat"}, {"v0", 0}});
  // The entry of UCoff has just been replaced by 0, which carries no name to match, so "Main" now
  // resolves to UClive and type 0 gives its live_viewers.
  EXPECT_EQ(local("stat").string(), "31");
  (void)run_command(CommandType::YouTubeGetStats, {{"b0", "Main"}, {"b1", "stat"}, {"v0", 3}});
  // Type 3 reads live_dislikes of the same channel.
  EXPECT_EQ(local("stat").string(), "2");
}

TEST_F(YouTubeCommands, WithoutYouTubeNothingIsSentAndGetStatsWritesNothingKnown) {
  // A null pointer is how a run without YouTube looks to the commands, so they must test it before
  // they use it.
  services.youtube_api = nullptr;
  (void)run_command(CommandType::YouTubeSendChatMessage, {{"b0", "Main"}, {"b1", "hi"}});
  maps.set(local_variable, "stat", "old");
  (void)run_command(CommandType::YouTubeGetStats, {{"b0", "Main"}, {"b1", "stat"}, {"v0", 4}});
  // Type 4 would give a channel id if the accounts could be read. Without them the old value is
  // still replaced, so a deck never goes on with a stale figure.
  EXPECT_TRUE(local("stat").is_undefined());
  // The recorder still exists but is detached, so a request that reached it by another way would
  // show up here.
  EXPECT_TRUE(youtube.requests.empty());
}

}  // namespace
}  // namespace commands_test
