// The OBS connection records as the connections window keeps them: the
// bytes of json/obsinfo.json, reading it back, Save's checks, what Save
// does to sockets, statuses and automatic connects, adding and deleting.
#include "integrations/obs/obs_connection_records.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/hashing/scramble.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/clock.h"
#include "runtime/files/files.h"
#include "obs_world.h"

namespace obs_records_test {
namespace {

namespace fs = std::filesystem;
namespace obs = integrations::obs;
using rt::Value;

// Kept as an int because Scheduled holds the kind as it comes out of the queue.
constexpr int kConnectObs = static_cast<int>(core::TimerAction::ConnectObs);

// Gives each test a program folder of its own under the system's temporary directory, a clock that
// moves only when told to, and dialogs that are recorded instead of shown.
class ObsRecordsTest : public ::testing::Test {
 protected:
  ObsRecordsTest() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string that ends in
    // them. The slash added afterwards lets the helpers join paths by plain concatenation.
    std::string pattern = (fs::temp_directory_path() / "druvo-obsinfo-XXXXXX").string();
    home_ = std::string(::mkdtemp(pattern.data())) + "/";
    runtime_.files().set_program_directory(home_);
    runtime_.instances().set_clock(std::make_unique<rt::ManualClock>());
    auto scripted = std::make_unique<rt::ScriptedDialogBackend>();
    // The pointer is taken before the move because the runtime owns the backend from then on; it
    // is valid as long as the runtime keeps that backend.
    dialogs_ = scripted.get();
    runtime_.dialogs().set_backend(std::move(scripted));
  }
  ~ObsRecordsTest() override {
    std::error_code ignored;
    // The overload with an error code reports a failed removal instead of throwing out of the
    // destructor.
    fs::remove_all(home_, ignored);
  }

  obs::ObsServices services() { return world_.services(); }
  rt::MapStore& maps() { return runtime_.maps(); }
  rt::ListStore& lists() { return runtime_.lists(); }
  rt::Handle list() { return world_.state.obs_connection_data; }
  // Looked up by position on every call, so it also finds the right record after a load or a
  // delete has changed the list.
  rt::Handle record(std::size_t i) { return lists().get(list(), static_cast<std::ptrdiff_t>(i)).handle(); }
  Value field(std::size_t i, const char* key) { return maps().find(record(i), key); }
  std::vector<std::string> names() {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < lists().size(list()); ++i) all.push_back(field(i, "name").to_text());
    return all;
  }
  // A file that isn't there reads as empty text, so a comparison with the expected bytes fails
  // instead of the helper.
  std::string file_text() {
    std::ifstream in(home_ + "json/obsinfo.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void write_file(const std::string& text) {
    fs::create_directories(home_ + "json");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test loads it.
    std::ofstream(home_ + "json/obsinfo.json", std::ios::binary) << text;
  }
  // Uses the program's own scrambling for the expected text, so these tests show where and when a
  // password is scrambled, not whether the scrambled form itself is right.
  std::string scrambled(const std::string& password) {
    std::string text = core::scr_hide_password(runtime_.buffers(), password, true);
    // Slashes are written escaped.
    std::string escaped;
    // The JSON text has each slash behind a backslash, so "a/b" is expected as "a\/b".
    for (char c : text) escaped += c == '/' ? std::string("\\/") : std::string(1, c);
    return escaped;
  }
  // Appends a record from JSON text, flags and all as given.
  rt::Handle add(const std::string& json) { return world_.add_connection(json); }
  // Only enters the name and the socket in the list, in both directions; no connection is opened
  // or recorded.
  void open_socket(const Value& name, double socket) {
    maps().set(world_.state.obs_connection_list, name, socket);
    maps().set(world_.state.obs_connection_list, socket, name);
  }

  // The runtime is declared before the world, so it is destroyed after it and the world's
  // destructor can still use it.
  rt::Runtime runtime_;
  obs_test::ObsWorld world_{runtime_};
  rt::ScriptedDialogBackend* dialogs_ = nullptr;
  std::string home_;
};

// ---- The file's bytes ----

TEST_F(ObsRecordsTest, TheFileHoldsTheRecordsInTheirExactWrittenForm) {
  struct Case {
    const char* what;
    std::vector<std::string> records;  // JSON of each record, in list order
    std::string password;              // of the first record, set in clear
    std::string bytes;                 // with <pw> for the scrambled password
  };
  // Keys are expected in the order they were put into the record, which is why "password", set
  // after decoding, follows the keys from the JSON text. Whole numbers get ".0", so port 4444 is
  // written as 4444.0. Other numbers show the stored double to 32 digits, so 0.1 ends in
  // 555111512312578.
  const std::vector<Case> cases = {
      {"no connections: 18 bytes", {}, "", R"({ "default": [ ] })"},
      {"numbers with .0, flags as words, an empty password",
       {R"({"name": "Main", "port": 4444, "last_connect": 2})"},
       "",
       R"({ "default": [ { "name": "Main", "port": 4444.0, "last_connect": 2.0, "password": "", "auto_connect": false, "renamed": true } ] })"},
      {"a password scrambled with its slashes escaped",
       {R"({"name": "studio", "ip": "192.168.1.20", "port": 4455})"},
       "se/cr?et>>>",
       R"({ "default": [ { "name": "studio", "ip": "192.168.1.20", "port": 4455.0, "password": "<pw>" } ] })"},
      {"texts escaped as the reader expects, UTF-8 as it is",
       {"{\"name\": \"a\\\"b\\\\c\\/d\", \"ip\": \"tab\\there\\u0001\", \"unique_id\": \"Caf\xC3\xA9\"}"},
       "",
       "{ \"default\": [ { \"name\": \"a\\\"b\\\\c\\/d\", \"ip\": \"tab\\there\\u0001\", \"unique_id\": \"Caf\xC3\xA9\", "
       "\"password\": \"\" } ] }"},
      {"fractions with 32 digits, records in list order",
       {R"({"name": "one", "port": 0.1})", R"({"name": "two", "last_connect": 1e32})"},
       "",
       R"({ "default": [ { "name": "one", "port": 0.10000000000000000555111512312578, "password": "" }, )"
       R"({ "name": "two", "last_connect": 1.0000000000000000536616220439347e+32, "password": "" } ] })"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One world serves all the cases, so the records of the case before have to go first.
    lists().clear(list());
    for (const std::string& json : c.records) {
      const rt::Handle r = add(json);
      // Each expected record has a "password" key, so each gets one; with several records it is
      // left empty.
      maps().set(r, "password", c.records.size() == 1 ? c.password : std::string());
    }
    // The flags are set from C++ bools, so they are real booleans whatever the JSON decoder makes
    // of true and false. The expected text itself picks the case that needs them.
    if (c.bytes.find("\"renamed\": true") != std::string::npos) {
      maps().set(record(0), "auto_connect", false);
      maps().set(record(0), "renamed", true);
    }
    std::string expected = c.bytes;
    // The mark is four characters long and is swapped for the scrambled password, which is
    // computed here instead of being written into the table.
    if (const std::size_t at = expected.find("<pw>"); at != std::string::npos)
      expected.replace(at, 4, scrambled(c.password));
    EXPECT_EQ(obs::obs_connection_file_text(runtime_, list()), expected);
    if (!c.password.empty()) {
      // Building the text must not scramble the record itself, since the connection still needs
      // the clear password.
      EXPECT_EQ(field(0, "password"), Value(c.password)) << "memory keeps it clear";
    }
  }
}

TEST_F(ObsRecordsTest, SavingWritesTheFileOwnerOnlyWithEveryRecordSavedAndPasswordsClearInMemory) {
  obs::load_obs_connection_data(services());  // no file: "Main" alone
  const rt::Handle added = obs::add_obs_connection(services());
  // An added connection's id comes partly from the date and time, so a fixed one is put in its
  // place to make the file's bytes predictable.
  maps().set(added, "unique_id", "20240801090503123456789");
  maps().set(added, "password", "pw/x");
  // The old names go by position, one for each record. No socket is open under either of them, so
  // there is nothing to carry over to "obs1".
  ASSERT_TRUE(obs::save_obs_connections(services(), {Value("Main"), Value("123.45")}));
  // "obs1" was added with "renamed" false and is written with true, because Save sets the flag
  // before it writes. It has no "last_connect", as adding a connection doesn't create that key.
  EXPECT_EQ(file_text(),
            R"({ "default": [ { "password": "", "port": 4444.0, "get_source_data": true, "protocol_type": "OBSws4", )"
            R"("last_connect": 2.0, "unique_id": "20211019102434779571663", "ip": "127.0.0.1", "auto_connect": false, )"
            R"("nonblocking": true, "renamed": true, "name": "Main" }, )"
            R"({ "name": "obs1", "protocol_type": "Auto", "unique_id": "20240801090503123456789", "renamed": true, )"
            R"("ip": "127.0.0.1", "port": 4444.0, "password": ")" +
                scrambled("pw/x") +
                R"(", "auto_connect": false, "nonblocking": false, "get_source_data": false } ] })");
  EXPECT_EQ(field(1, "password"), Value("pw/x"));
  struct stat info {};
  ASSERT_EQ(::stat((home_ + "json/obsinfo.json").c_str(), &info), 0);
  // The mask leaves only the permission bits: read and write for the owner, nothing for the group
  // or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(home_ + "json")) ++files;
  EXPECT_EQ(files, 1u) << "no temporary file left beside it";
  // The added connection's status, not connected.
  EXPECT_EQ(world_.status_of("obs1", "connected"), Value(false));
}

TEST_F(ObsRecordsTest, ASaveThatCannotWriteAlertsAndLeavesTheOldFileAndTheListAsTheyWere) {
  write_file(R"({ "default": [ ] })");
  obs::load_obs_connection_data(services());
  // A folder where the file should be: no write can replace it.
  fs::remove(home_ + "json/obsinfo.json");
  // An ordinary file can't be renamed over or opened in place of a directory, so the write fails
  // even for a user whom file permissions wouldn't stop.
  fs::create_directories(home_ + "json/obsinfo.json");
  EXPECT_FALSE(obs::save_obs_connections(services(), {Value("Main")}));
  ASSERT_FALSE(world_.alerts.texts.empty());
  // Searching backwards from position 0 can only match at the start, so this checks the beginning
  // of the alert and leaves the reason after it open.
  EXPECT_EQ(world_.alerts.texts.back().rfind("The OBS connections could not be saved: ", 0), 0u)
      << world_.alerts.texts.back();
  EXPECT_TRUE(fs::is_directory(home_ + "json/obsinfo.json"));
  EXPECT_EQ(names(), std::vector<std::string>{"Main"});
}

// ---- Reading it back ----

TEST_F(ObsRecordsTest, ReadingGivesTheStoredRecordsWithClearPasswordsOrMainAlone) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
    std::vector<std::string> names;
    bool alert;
  };
  // "Main" alone is the fallback whenever no record is found. An alert comes only when the text
  // isn't JSON or a record is dropped for its name; a missing file, an empty list or a "default"
  // that is no list passes quietly. So do elements that aren't records.
  const std::vector<Case> cases = {
      {"no file", nullptr, {"Main"}, false},
      {"no connections stored", R"({ "default": [ ] })", {"Main"}, false},
      {"not JSON", "this is not json", {"Main"}, true},
      {"an empty file", "", {"Main"}, true},
      {"no list under default", R"({ "default": 5 })", {"Main"}, false},
      {"two records", R"({ "default": [ { "name": "a" }, { "name": "b" } ] })", {"a", "b"}, false},
      {"a byte-order mark and white space", "\xEF\xBB\xBF  \n{ \"default\": [ { \"name\": \"a\" } ] }\r\n", {"a"}, false},
      {"a bare array", R"([ { "name": "a" } ])", {"a"}, false},
      {"elements that are no records go", R"({ "default": [ 5, { "name": "a" }, "x" ] })", {"a"}, false},
      {"a program variable's name goes, told", R"({ "default": [ { "name": "mouse_x" }, { "name": "b" } ] })", {"b"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the whole folder, so the case without a file really has none and no case reads the
    // text of the one before.
    fs::remove_all(home_ + "json");
    if (c.text) write_file(c.text);
    world_.alerts.texts.clear();
    obs::load_obs_connection_data(services());
    EXPECT_EQ(names(), c.names);
    EXPECT_EQ(!world_.alerts.texts.empty(), c.alert) << ::testing::PrintToString(world_.alerts.texts);
  }
}

TEST_F(ObsRecordsTest, AFileSavedAndReadBackGivesTheSameRecordsAndTheSameBytes) {
  obs::load_obs_connection_data(services());
  const rt::Handle added = obs::add_obs_connection(services());
  // This password has a slash, a plus and equals signs, so it passes through both the scrambling
  // and the JSON escaping on its way out and back.
  maps().set(added, "password", "a+b/c==");
  maps().set(added, "auto_connect", true);
  ASSERT_TRUE(obs::save_obs_connections(services(), {Value("Main"), Value("0.5")}));
  // Kept before the second save writes over the file.
  const std::string first = file_text();
  obs::load_obs_connection_data(services());
  EXPECT_EQ(names(), (std::vector<std::string>{"Main", "obs1"}));
  EXPECT_EQ(field(1, "password"), Value("a+b/c=="));
  EXPECT_EQ(field(1, "auto_connect"), Value(true));
  // Both records are now passed under the names they already bear, so this save renames nothing
  // and has no reason to change a byte.
  ASSERT_TRUE(obs::save_obs_connections(services(), {Value("Main"), Value("obs1")}));
  EXPECT_EQ(file_text(), first);
}

TEST_F(ObsRecordsTest, ReadingAgainKeepsTheStatusOfStoredConnectionsAndMarksMainNotConnected) {
  write_file(R"({ "default": [ { "name": "studio" } ] })");
  obs::load_obs_connection_data(services());
  net::make_obs_connection_status(runtime_, world_.global_variable, "studio");
  maps().set(maps().find(world_.global_variable, "studio").handle(), "connected", true);
  // "studio" is stored in the file, so loading again leaves its status map as it is, and a
  // connection that is up isn't shown as down.
  obs::load_obs_connection_data(services());
  EXPECT_EQ(world_.status_of("studio", "connected"), Value(true));

  // With nothing stored, "Main" is created as the fallback instead of being read, and its status
  // starts again at not connected even though it was true just before.
  write_file(R"({ "default": [ ] })");
  net::make_obs_connection_status(runtime_, world_.global_variable, "Main");
  maps().set(maps().find(world_.global_variable, "Main").handle(), "connected", true);
  obs::load_obs_connection_data(services());
  EXPECT_EQ(world_.status_of("Main", "connected"), Value(false));
}

// ---- Save's checks ----

TEST_F(ObsRecordsTest, SaveRefusesTheAppServersPortThenRepeatedEmptyAndProgramNames) {
  using R = obs::ObsSaveRefusal;
  struct Case {
    const char* what;
    std::vector<std::string> records;
    R refusal;
  };
  // The order of the checks decides which refusal is given. The port is checked over all records
  // first, so 9425 in the second record wins over an empty name in the first. Names are then taken
  // record by record: two empty names are refused as empty, not as repeated, while a repeat that
  // comes before an empty name is refused as a repeat. A port given as text counts by its leading
  // number, so "9425x" clashes too.
  const std::vector<Case> cases = {
      {"no connections", {}, R::None},
      {"names differing in case or a trailing space", {R"({"name":"obs","port":4444})", R"({"name":"OBS ","port":4444})"}, R::None},
      {"a name of spaces", {R"({"name":"  ","port":4444})"}, R::None},
      {"the same port twice", {R"({"name":"a","port":4455})", R"({"name":"b","port":4455})"}, R::None},
      {"the app server's port", {R"({"name":"a","port":9425})"}, R::AppServerPort},
      {"the port as digit text", {R"({"name":"a","port":"9425"})"}, R::AppServerPort},
      {"the port as text a number begins", {R"({"name":"a","port":"9425x"})"}, R::AppServerPort},
      {"an empty port text", {R"({"name":"a","port":""})"}, R::None},
      {"the port clash before a bad name", {R"({"name":"","port":4444})", R"({"name":"b","port":9425})"}, R::AppServerPort},
      {"a repeated name", {R"({"name":"a"})", R"({"name":"a"})"}, R::RepeatedName},
      {"two empty names: the empty one first", {R"({"name":""})", R"({"name":""})"}, R::EmptyName},
      {"a repeat before an empty name", {R"({"name":"a"})", R"({"name":"a"})", R"({"name":""})"}, R::RepeatedName},
      {"a name the program keeps", {R"({"name":"a"})", R"({"name":"elapsed_time"})"}, R::ProgramGlobalName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lists().clear(list());
    for (const std::string& json : c.records) add(json);
    world_.alerts.texts.clear();
    // The backend keeps every dialog asked since the test began, so only the growth in this case
    // is counted.
    const std::size_t dialogs_before = dialogs_->asked().size();
    // The second argument is the app server's port, which no OBS connection may use.
    EXPECT_EQ(obs::check_obs_connections(services(), 9425), c.refusal);
    // Asked again, the same answer.
    EXPECT_EQ(obs::check_obs_connections(services(), 9425), c.refusal);
    const std::size_t dialogs = dialogs_->asked().size() - dialogs_before;
    switch (c.refusal) {
      case R::None:
        EXPECT_EQ(dialogs, 0u);
        EXPECT_TRUE(world_.alerts.texts.empty());
        break;
      case R::AppServerPort:
        // The check ran twice, so each refusal shows up twice. The port clash is told in a dialog
        // and the refused names in alerts, so this case leaves the alerts empty.
        ASSERT_EQ(dialogs, 2u);
        EXPECT_EQ(dialogs_->asked().back().text,
                  "You have set up some ports to connect to DRUVO. This is supposed to connect to OBS, not DRUVO. "
                  "Default OBSws port is 4444.");
        EXPECT_TRUE(world_.alerts.texts.empty());
        break;
      case R::RepeatedName:
        EXPECT_EQ(world_.alerts.texts, std::vector<std::string>(2, "Your OBS connection name must be unique."));
        break;
      case R::EmptyName:
        EXPECT_EQ(world_.alerts.texts, std::vector<std::string>(2, "Your OBS connection name cannot be empty."));
        break;
      case R::ProgramGlobalName:
        ASSERT_EQ(world_.alerts.texts.size(), 2u);
        // The alert names the refused name, so the user can tell which record to change.
        EXPECT_NE(world_.alerts.texts[0].find("\"elapsed_time\""), std::string::npos) << world_.alerts.texts[0];
        break;
    }
  }
}

// ---- What Save does ----

TEST_F(ObsRecordsTest, SaveSchedulesTheAutomaticConnects2sAfterAnd1sApartByPosition) {
  struct Case {
    const char* what;
    std::vector<bool> auto_connect;
    std::vector<bool> open;  // a socket under the name
    std::vector<double> due;
    std::vector<std::string> names;
  };
  // The due time depends on the record's position in the whole list: 2000 ms plus 1000 ms for each
  // place. With the first and the last of three set to connect, they are due at 2000 and 4000, and
  // the gap of the middle one stays. A connection with an open socket is skipped in the same way.
  const std::vector<Case> cases = {
      {"three", {true, true, true}, {false, false, false}, {2000, 3000, 4000}, {"c0", "c1", "c2"}},
      {"the first and the last", {true, false, true}, {false, false, false}, {2000, 4000}, {"c0", "c2"}},
      {"one already open", {true, true, true}, {false, true, false}, {2000, 4000}, {"c0", "c2"}},
      {"none", {false, false}, {false, false}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lists().clear(list());
    maps().clear(world_.state.obs_connection_list);
    // Empties the timer queue, so no action left from an earlier case is counted in this one.
    world_.take_scheduled();
    std::vector<Value> old_names;
    for (std::size_t i = 0; i < c.auto_connect.size(); ++i) {
      const std::string name = "c" + std::to_string(i);
      add(R"({"name":")" + name + R"(","auto_connect":)" + (c.auto_connect[i] ? "true" : "false") + "}");
      // Sockets are numbered from 50 by position, so no two share a number.
      if (c.open[i]) open_socket(name, 50 + static_cast<double>(i));
      // The old name equals the present one, so Save has no rename to carry out here.
      old_names.emplace_back(name);
    }
    // Read before saving; the manual clock stands still in between, so the due times can be
    // compared exactly.
    const double now = static_cast<double>(world_.timers.current_time());
    ASSERT_TRUE(obs::save_obs_connections(services(), old_names));
    std::vector<obs_test::Scheduled> expected;
    for (std::size_t i = 0; i < c.due.size(); ++i) expected.push_back({now + c.due[i], kConnectObs, Value(c.names[i])});
    EXPECT_EQ(world_.take_scheduled(), expected);
  }
}

TEST_F(ObsRecordsTest, SaveCarriesOpenSocketsToTheNamesTheRecordsBearNow) {
  add(R"({"name":"Main"})");
  add(R"({"name":"renamed-now"})");
  add(R"({"name":"fresh"})");
  open_socket("Main", 7);
  open_socket("before", 8);
  // Old names are matched to records by position: "Main" is unchanged, "before" is now
  // "renamed-now", and "123.5" has no open socket, so "fresh" gets none.
  ASSERT_TRUE(obs::save_obs_connections(services(), {Value("Main"), Value("before"), Value("123.5")}));
  const rt::Handle open = world_.state.obs_connection_list;
  EXPECT_EQ(maps().find(open, "Main"), Value(7));
  EXPECT_EQ(maps().find(open, 7), Value("Main"));
  // Socket 8 stays open and only its name changes, so both directions have to be rewritten and the
  // entry under the old name has to go.
  EXPECT_EQ(maps().find(open, "renamed-now"), Value(8));
  EXPECT_EQ(maps().find(open, 8), Value("renamed-now"));
  EXPECT_FALSE(maps().has(open, "before"));
  EXPECT_FALSE(maps().has(open, "fresh"));
  // Two open sockets with two entries each; a fifth entry would be a leftover of the rename.
  EXPECT_EQ(maps().size(open), 4u);
  // Save sets the flag on every record, including those whose name didn't change.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(field(i, "renamed"), Value(true));
}

// ---- Adding, deleting, the protocol ----

TEST_F(ObsRecordsTest, AnAddedConnectionHasTheWindowsDefaultsAndADateAndTimeId) {
  // Fixed to UTC, so the date digits in the id don't depend on the time zone of the machine
  // running the test.
  world_.core.date_time.set_timezone(rt::TimeZoneSetting::Utc);
  world_.core.date_time.set_fixed_now(1659344703);  // 2022-08-01 09:05:03
  add(R"({"name":"Main"})");
  const rt::Handle r = obs::add_obs_connection(services());
  EXPECT_EQ(maps().find(r, "name"), Value("obs1"));
  EXPECT_EQ(maps().find(r, "protocol_type"), Value("Auto"));
  EXPECT_EQ(maps().find(r, "renamed"), Value(false));
  EXPECT_EQ(maps().find(r, "ip"), Value("127.0.0.1"));
  EXPECT_EQ(maps().find(r, "port"), Value(4444));
  EXPECT_EQ(maps().find(r, "password"), Value(""));
  for (const char* flag : {"auto_connect", "nonblocking", "get_source_data"}) EXPECT_EQ(maps().find(r, flag), Value(false));
  // The key is absent, not zero, on a connection that has just been added.
  EXPECT_FALSE(maps().has(r, "last_connect"));
  const std::string id = maps().find(r, "unique_id").to_text();
  // The id is 14 digits of date and time, here 20220801090503, followed by nine more. The first of
  // those nine is never a zero.
  ASSERT_EQ(id.size(), 23u);
  EXPECT_EQ(id.substr(0, 14), "20220801090503");
  EXPECT_GE(id[14], '1');
  const rt::Handle second = obs::add_obs_connection(services());
  EXPECT_EQ(second, record(2));
  // With "Main" and "obs1" in the list, the next one is named "obs2" and goes to the end.
  EXPECT_EQ(field(2, "name"), Value("obs2"));
}

TEST_F(ObsRecordsTest, DeleteTakesNeitherMainNorALiveConnectionNorOneOnItsWay) {
  for (const char* name : {"Main", "live", "pending", "idle", "idle2"}) add(std::string(R"({"name":")") + name + "\"}");
  // A connection counts as live through its entry in the open list and as pending through its name
  // in the waiting map; "idle" is in neither.
  open_socket("live", 3);
  maps().set(world_.waiting_connection, "pending", 4);
  EXPECT_EQ(obs::obs_link(services(), "live"), obs::ObsLink::Live);
  EXPECT_EQ(obs::obs_link(services(), "pending"), obs::ObsLink::Pending);
  EXPECT_EQ(obs::obs_link(services(), "idle"), obs::ObsLink::Idle);
  EXPECT_FALSE(obs::delete_obs_connection(services(), 0, "Main"));
  EXPECT_FALSE(obs::delete_obs_connection(services(), 1, "live"));
  EXPECT_FALSE(obs::delete_obs_connection(services(), 2, "pending"));
  // The list has five records, so position 9 is past its end and the call refuses instead of
  // reading there.
  EXPECT_FALSE(obs::delete_obs_connection(services(), 9, "idle"));
  // Taking out position 3 moves "idle2" from position 4 to 3, which is where the check below finds
  // it.
  EXPECT_TRUE(obs::delete_obs_connection(services(), 3, "idle"));
  EXPECT_EQ(names(), (std::vector<std::string>{"Main", "live", "pending", "idle2"}));
  // A row typed "Main" is kept like the real one.
  maps().set(record(3), "name", "Main");
  // The name passed in is still "idle2", so it is the name in the record that makes the call
  // refuse.
  EXPECT_FALSE(obs::delete_obs_connection(services(), 3, "idle2"));
}

TEST_F(ObsRecordsTest, ChoosingAProtocolSetsItsPortAndDetectionKeepsThePort) {
  struct Case {
    double code;
    const char* protocol;
    double port;
  };
  // Codes 0 and 1 set both the protocol and its port. Code 2 turns on detection and keeps the
  // port. Code 7 stands for any code that isn't a choice: protocol and port stay as they were.
  const Case cases[] = {{0, "OBSws5", 4455}, {1, "OBSws4", 4444}, {2, "Auto", 1234}, {7, "OBSws4", 1234}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    lists().clear(list());
    // Port 1234 belongs to neither protocol, so a port that was kept can't be confused with one
    // that was set.
    const rt::Handle r = add(R"({"name":"a","protocol_type":"OBSws4","port":1234})");
    obs::choose_obs_protocol(services(), r, c.code);
    EXPECT_EQ(maps().find(r, "protocol_type"), Value(c.protocol));
    EXPECT_EQ(maps().find(r, "port"), Value(c.port));
  }
}

}  // namespace
}  // namespace obs_records_test
