// The account file json/youtube.json: written whole, owner-only, with the
// refresh tokens scrambled and no access token, read back at start-up; and
// the record a channel reply makes or refreshes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/hashing/scramble.h"
#include "runtime/containers/lists.h"
#include "runtime/files/files.h"
#include "youtube_world.h"

namespace youtube_test {
namespace {

namespace keys = model::youtube_account_keys;
namespace fs = std::filesystem;
using integrations::youtube::load_youtube_accounts;
using integrations::youtube::scr_save_youtube;

// Gives each test a program directory of its own, so saving and loading work on real files and no
// test sees the accounts of another.
class YouTubeAccountFileTest : public YouTubeWorld {
 protected:
  YouTubeAccountFileTest() {
    // mkdtemp replaces the six X in place, so it needs a writable buffer and not a literal. The
    // closing slash matters because the paths below are made by plain joining: home +
    // "json/youtube.json".
    std::string pattern = (fs::temp_directory_path() / "druvo-youtube-XXXXXX").string();
    home = std::string(::mkdtemp(pattern.data())) + "/";
    runtime.files().set_program_directory(home);
  }
  ~YouTubeAccountFileTest() override {
    // With an error code remove_all reports a failed removal there instead of throwing, and an
    // exception leaving a destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }
  // Reads the bytes as they are. A missing file gives an empty text, just as an empty file does.
  std::string file_text() {
    std::ifstream in(home + "json/youtube.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Makes the json directory first, since an output stream creates the file but not the
  // directories above it.
  void write(const std::string& text) {
    fs::create_directories(home + "json");
    std::ofstream(home + "json/youtube.json", std::ios::binary) << text;
  }
  void load() {
    // Emptied on each call, so problems holds what the latest load told and the count can be
    // checked after every file in a loop.
    problems.clear();
    load_youtube_accounts(services(), [this](const std::string& problem) { problems.push_back(problem); });
  }
  std::string home;
  std::vector<std::string> problems;
};

TEST_F(YouTubeAccountFileTest, SavingWritesTheTokensHiddenOwnerOnlyAndLeavesTheRecordsAsTheyWere) {
  const rt::Handle record = link("UC-a", "acc-secret", "refresh-secret-token-0123456789-0123456789-0123456789");
  ASSERT_TRUE(scr_save_youtube(services()));
  const std::string text = file_text();
  // Searches for the beginning of each token, so a file that held a shortened clear token would be
  // caught as well.
  EXPECT_EQ(text.find("refresh-secret"), std::string::npos);
  EXPECT_EQ(text.find("acc-secret"), std::string::npos);
  EXPECT_NE(text.back(), '\n');
  // The mask drops the bits for the file type. What remains must be 0600: read and write for the
  // owner and nothing for others.
  struct stat info {};
  ASSERT_EQ(::stat((home + "json/youtube.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The file's copy: scrambled refresh token, empty access token, every key.
  const rt::Handle saved = rt::json::decode(runtime, text);
  // With false as its last argument scr_hide_password turns the hidden text back into the clear
  // one, which proves that the saved token can be recovered.
  const rt::Handle copy = maps.find(saved, "UC-a").handle();
  EXPECT_EQ(core::scr_hide_password(runtime.buffers(), maps.find(copy, keys::refresh_token).string(), false),
            "refresh-secret-token-0123456789-0123456789-0123456789");
  // The key is written with an empty value rather than left out, so the file holds no access token
  // but keeps the full set of keys.
  EXPECT_EQ(maps.find(copy, keys::access_token), rt::Value(""));
  for (const char* key : {keys::etags, keys::next_poll, keys::categories, keys::country, keys::online, keys::quota})
    EXPECT_TRUE(maps.has(copy, key)) << key;
  maps.destroy(saved);
  // Memory keeps the clear tokens.
  EXPECT_EQ(field(record, keys::access_token), rt::Value("acc-secret"));
  EXPECT_EQ(field(record, keys::refresh_token), rt::Value("refresh-secret-token-0123456789-0123456789-0123456789"));
  // No left-over temporary file beside it.
  std::size_t files = 0;
  // Counts the entries of the directory; the one allowed is youtube.json itself.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(home + "json")) ++files;
  EXPECT_EQ(files, 1u);
}

TEST_F(YouTubeAccountFileTest, NoAccountsSaveAnEmptyObjectAndLoadNothing) {
  ASSERT_TRUE(scr_save_youtube(services()));
  const rt::Handle saved = rt::json::decode(runtime, file_text());
  // Tells an empty object from a text that could not be decoded. The difference matters on
  // loading: an empty object is a valid file without accounts, while an empty file is reported as
  // a problem.
  ASSERT_NE(saved, rt::kNoHandle);
  EXPECT_EQ(maps.size(saved), 0u);
  maps.destroy(saved);
  load();
  EXPECT_EQ(maps.size(youtube_connection), 0u);
  EXPECT_TRUE(problems.empty());
}

TEST_F(YouTubeAccountFileTest, LoadingBringsEveryAccountBackOfflineWithItsClearToken) {
  const rt::Handle record = link("UC-a", "acc-1", "refresh-of-a");
  // Two kinds of state are set before the save. online, live_waiting and quota describe a running
  // session and must come back as false, 0 and 0. The poll time 5555 and the seen subscriber must
  // survive; without the latter, an old subscriber could fire again after a restart.
  maps.set(record, keys::online, true);
  maps.set(record, keys::live_waiting, 12);
  maps.set(record, keys::quota, 77);
  set_poll_entry(record, keys::next_poll, keys::get_active_broadcast, 5555);
  maps.add(maps.find(record, keys::seen_subscribers).handle(), "UCsub", 1);
  ASSERT_TRUE(scr_save_youtube(services()));
  load();
  // The account is looked up again after the load, and the checks do not rely on the handle from
  // before it.
  const rt::Handle loaded = account("UC-a");
  ASSERT_NE(loaded, rt::kNoHandle);
  EXPECT_EQ(field(loaded, keys::refresh_token), rt::Value("refresh-of-a"));
  EXPECT_EQ(field(loaded, keys::online), rt::Value(false));
  EXPECT_EQ(field(loaded, keys::live_waiting), rt::Value(0));
  EXPECT_EQ(field(loaded, keys::quota), rt::Value(0));
  EXPECT_EQ(poll_entry(loaded, keys::next_poll, keys::get_active_broadcast), rt::Value(5555));
  EXPECT_EQ(field(loaded, keys::display_name), rt::Value("Chan"));
  EXPECT_FALSE(integrations::youtube::remember_youtube_subscriber(maps, loaded, "UCsub"));  // seen before the save
}

TEST_F(YouTubeAccountFileTest, AFileThatIsNoObjectIsToldAndLeftAsItIs) {
  // The last text is a file cut off in the middle of an account. It must not load in part: each of
  // the four texts gives no account and exactly one problem.
  for (const std::string text : {"", "not json", "[1, 2]", "{\"UC-a\": {\"refresh_token\": "}) {
    write(text);
    load();
    EXPECT_EQ(maps.size(youtube_connection), 0u) << text;
    EXPECT_EQ(problems.size(), 1u) << text;
    // Loading must not write over a file it cannot read, since its contents may be the sole copy
    // of the refresh tokens.
    EXPECT_EQ(file_text(), text);
  }
  // Members that are no account objects are dropped; the rest load.
  write("\xEF\xBB\xBF{\"UC-a\": {\"refresh_token\": 5}, \"junk\": 3, \"list\": [1]}");
  // The file starts with a UTF-8 byte order mark, which must not keep it from being read. "junk"
  // is a number and "list" an array, so one account is left. Its refresh token is the number 5 and
  // not a text, so it becomes empty, and the missing next_poll is filled in as a map.
  load();
  EXPECT_EQ(maps.size(youtube_connection), 1u);
  EXPECT_EQ(field(account("UC-a"), keys::refresh_token), rt::Value(""));
  EXPECT_TRUE(maps.is_map(account("UC-a"), keys::next_poll));
}

TEST_F(YouTubeAccountFileTest, AChannelReplyRefreshesAnAccountInPlace) {
  const rt::Handle record = link("UC-a", "acc-1", "refresh-1");
  EXPECT_EQ(field(record, keys::country), rt::Value("US"));
  // The stored time is five minutes ahead of the real end: 3600 seconds of life are kept as 3300
  // from now.
  EXPECT_EQ(field(record, keys::expires_in), rt::Value(kStart2020 + 3600 - 300));
  maps.set(record, keys::online, true);
  maps.set(record, keys::quota, 9);
  set_poll_entry(record, keys::etags, keys::get_chat, "page-3");
  const rt::Handle item = rt::json::decode(runtime, R"({"id": "UC-a", "etag": "ch-2", "snippet": {"title": "Renamed",
      "country": "DE", "thumbnails": {"default": {"url": "https://p/1.jpg"}}}, "statistics": {"viewCount": "10",
      "subscriberCount": "2", "videoCount": "3"}})");
  // The returned handle is the one from before, so code that holds it keeps working. The item is
  // destroyed before the fields are read: the record must own its values and not point into the
  // reply.
  EXPECT_EQ(integrations::youtube::refresh_youtube_account(services(), item, "refresh-2", "acc-2", 7200), record);
  maps.destroy(item);
  EXPECT_EQ(maps.size(youtube_connection), 1u);
  EXPECT_EQ(field(record, keys::display_name), rt::Value("Renamed"));
  EXPECT_EQ(field(record, keys::country), rt::Value("DE"));
  EXPECT_EQ(field(record, keys::picture_url), rt::Value("https://p/1.jpg"));
  EXPECT_EQ(field(record, keys::view_count), rt::Value("10"));
  EXPECT_EQ(field(record, keys::access_token), rt::Value("acc-2"));
  EXPECT_EQ(field(record, keys::refresh_token), rt::Value("refresh-2"));
  // Counted from the current time with the new lifetime, 7200 - 300 = 6900 seconds, and not added
  // to the old end.
  EXPECT_EQ(field(record, keys::expires_in), rt::Value(kStart2020 + 7200 - 300));
  EXPECT_EQ(poll_entry(record, keys::etags, keys::get_channel_info), rt::Value("ch-2"));
  // What the running account holds stays.
  EXPECT_EQ(field(record, keys::online), rt::Value(true));
  EXPECT_EQ(field(record, keys::quota), rt::Value(9));
  EXPECT_EQ(poll_entry(record, keys::etags, keys::get_chat), rt::Value("page-3"));
  // Without a country the previous one stays.
  const rt::Handle again = rt::json::decode(runtime, R"({"id": "UC-a", "snippet": {"title": "R"}})");
  // This item has a title and little else, and DE was stored by the reply before it. Falling back
  // to US would be noticed.
  integrations::youtube::refresh_youtube_account(services(), again, "refresh-2", "acc-2", 7200);
  maps.destroy(again);
  EXPECT_EQ(field(record, keys::country), rt::Value("DE"));
}

TEST_F(YouTubeAccountFileTest, SeenSubscribersAreKeptPerAccountUpToALimit) {
  using integrations::youtube::kSeenSubscribersKept;
  using integrations::youtube::remember_youtube_subscriber;
  const rt::Handle a = link("UC-a");
  const rt::Handle b = link("UC-b");
  EXPECT_TRUE(remember_youtube_subscriber(maps, a, "UCsub"));
  EXPECT_FALSE(remember_youtube_subscriber(maps, a, "UCsub"));
  EXPECT_TRUE(remember_youtube_subscriber(maps, b, "UCsub"));  // each account has its own
  // UCsub is already in, so these make one more than the limit. The last addition pushes UCsub
  // out, and UC0 up to the last number remain.
  for (std::size_t i = 0; i < kSeenSubscribersKept; ++i) remember_youtube_subscriber(maps, a, "UC" + std::to_string(i));
  EXPECT_EQ(maps.size(maps.find(a, keys::seen_subscribers).handle()), kSeenSubscribersKept);
  // The oldest went first: UCsub is new again, and makes UC0 go.
  EXPECT_TRUE(remember_youtube_subscriber(maps, a, "UCsub"));
  // UC1 is asked before UC0 because asking for an unknown subscriber also stores it. Adding UC0
  // again to a full list pushes out another entry, so the reverse order could give a different
  // answer.
  EXPECT_FALSE(remember_youtube_subscriber(maps, a, "UC1"));
  EXPECT_TRUE(remember_youtube_subscriber(maps, a, "UC0"));
  EXPECT_EQ(maps.size(maps.find(a, keys::seen_subscribers).handle()), kSeenSubscribersKept);
  // Without an account the answer is false, so a caller that fires on true stays silent.
  EXPECT_FALSE(remember_youtube_subscriber(maps, rt::kNoHandle, "UCx"));
}

}  // namespace
}  // namespace youtube_test
