// Replies of the release host as the updater gets them: the manifests
// through the loopback host, the downloads and patch notes as the runtime
// reports them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/hashing/scramble.h"
#include "integrations/updates/update_replies.h"
#include "runtime/dialogs/dialogs.h"
#include "update_world.h"

namespace update_tests {
namespace {

class UpdateRepliesTest : public UpdateWorld {
 protected:
  std::string scrambled(const std::string& text) { return core::scr_hide_update(runtime.buffers(), text, true); }
  // A reply as the runtime makes it, routed.
  void reply(double id, double status, const std::string& body, double size = 0, double length = 0,
             double http_status = 200) {
    rt::MapStore& maps = runtime.maps();
    const rt::Handle record = maps.create();
    maps.set(record, "id", id);
    maps.set(record, "status", status);
    maps.set(record, "http_status", http_status);
    maps.set(record, "result", body);
    maps.set(record, "sizeDownloaded", size);
    maps.set(record, "contentLength", length);
    router->route(record);
    maps.destroy(record);
  }
  void demand(double id, const std::string& type, const std::string& file = "") {
    const rt::Handle map = runtime.maps().create();
    runtime.maps().set(map, "type", type);
    if (!file.empty()) runtime.maps().set(map, "file", file);
    runtime.maps().set_map(network.http_demands, id, map);
  }
  bool demands_settled() { return runtime.maps().size(network.http_demands) == 0; }
  std::size_t dialogs_asked() { return dialogs->asked().size(); }
  // An update window as the two manifests open it, for the download replies.
  CheckVersion& opened_window() {
    updater->open_update_window(runtime.maps().create(), runtime.maps().create());
    return *windows.opened.back();
  }
};

TEST_F(UpdateRepliesTest, BothManifestsOpenTheUpdateWindow) {
  host.set_manifest("previous", R"({"core": "1.0", "beta": true, "stable": "s"})");
  demand(1000, "Get Version");
  reply(1000, 0, scrambled(R"({"core": "1.1", "beta": true})"));
  ASSERT_TRUE(frames_until([&] { return !windows.opened.empty(); }));
  EXPECT_EQ(host.asked(), std::vector<std::string>{"previous/update.txt"});
  // The stable manifest is never a beta; a latest one without "stable" gets the default.
  const CheckVersion& window = *windows.opened[0];
  ASSERT_TRUE(window.version_list && window.beta_list);
  EXPECT_EQ(window.version_list->core, "1.0");
  EXPECT_FALSE(window.version_list->beta);
  EXPECT_EQ(window.version_list->stable, "s");
  EXPECT_EQ(window.beta_list->core, "1.1");
  EXPECT_TRUE(window.beta_list->beta);
  EXPECT_EQ(window.beta_list->stable, integrations::updates::kDefaultStable);
  EXPECT_TRUE(frames_until([&] { return demands_settled(); }));
  EXPECT_EQ(dialogs_asked(), 0u);
}

TEST_F(UpdateRepliesTest, AManifestThatIsNoJsonObjectIsToldAndOpensNothing) {
  const std::string bodies[] = {scrambled("<html>error page</html>"), "not scrambled at all", scrambled("[1,2]")};
  double id = 2000;
  for (const std::string& body : bodies) {
    demand(id, "Get Version");
    reply(id++, 0, body);
  }
  EXPECT_EQ(dialogs_asked(), 3u);
  EXPECT_TRUE(demands_settled());  // no stable manifest was asked for
  EXPECT_TRUE(host.asked().empty());
  EXPECT_TRUE(windows.opened.empty());
}

TEST_F(UpdateRepliesTest, ABrokenStableManifestFreesTheLatestOne) {
  const std::size_t maps_before = runtime.maps().count();
  host.set_manifest("previous", "oops");
  demand(3000, "Get Version");
  reply(3000, 0, scrambled(R"({"core": "1.1", "stable": "x"})"));
  ASSERT_TRUE(frames_until([&] { return demands_settled() && !host.asked().empty(); }));
  EXPECT_TRUE(windows.opened.empty());
  EXPECT_EQ(dialogs_asked(), 1u);
  EXPECT_EQ(runtime.maps().count(), maps_before);
}

TEST_F(UpdateRepliesTest, DownloadsReportProgressToTheFileInFlightAndAFailureEndsIt) {
  CheckVersion& window = opened_window();
  window.update_on = integrations::updates::kProductDeck;
  window.file = "druvo deck/a.bin";
  window.updating_list[window.file] = 0;
  demand(4000, "Updating", "druvo deck/a.bin");
  reply(4000, 1, "", 50, 200);
  EXPECT_EQ(window.updating_list["druvo deck/a.bin"], 0.25);
  reply(4000, 1, "", 70, -1);  // no length announced: no share to show
  EXPECT_EQ(window.updating_list["druvo deck/a.bin"], 0);
  demand(4001, "Updating", "druvo deck/b.bin");
  reply(4001, 1, "", 10, 20);  // not the file in flight
  EXPECT_FALSE(window.updating_list.contains("druvo deck/b.bin"));

  window.file = "druvo deck/b.bin";
  window.updating_list[window.file] = 0;
  reply(4001, -1, "");  // no reply at all: the window must stop waiting
  EXPECT_TRUE(window.can_close());
  EXPECT_NE(window.failure.find("druvo deck/b.bin could not be downloaded"), std::string::npos) << window.failure;
  EXPECT_EQ(alerts.texts, std::vector<std::string>{"Something went wrong trying to get the Update files, try again later."});
}

TEST_F(UpdateRepliesTest, PatchNotesGetTheirBullets) {
  demand(5000, "patch note");
  reply(5000, 0, "a\t-b\tc");
  ASSERT_EQ(windows.notes.size(), 1u);
  EXPECT_EQ(windows.notes[0], "a   \xE3\x83\xBB" "b   c");
}

TEST_F(UpdateRepliesTest, AnErrorPageOrNoReplyIsNoPatchNotes) {
  demand(5001, "patch note");
  reply(5001, 0, "<html>Not Found</html>", 0, 0, 404);
  EXPECT_TRUE(windows.notes.empty());
  ASSERT_EQ(windows.failures.size(), 1u);
  EXPECT_NE(windows.failures[0].find("404"), std::string::npos);
}

// A release host that serves 30 MB of notes: only the first 256 KiB come,
// cut between characters, with a line that says the rest is left out.
TEST_F(UpdateRepliesTest, HugePatchNotesFromTheHostAreCutWithANote) {
  const std::size_t limit = integrations::updates::kMaxPatchNotesBytes;
  struct Case {
    const char* name;
    std::string served;
    std::size_t kept;  // bytes of the served text shown
    bool cut;
  };
  // "\xE2\x82\xAC" (the euro sign) is three bytes, two of them past the limit.
  const Case cases[] = {
      {"thirty megabytes", std::string(30u << 20, 'n'), limit, true},
      {"a character across the limit", std::string(limit - 1, 'n') + "\xE2\x82\xAC" + "more", limit - 1, true},
      {"exactly the limit", std::string(limit, 'n'), limit, false},
  };
  const std::string note = core::src_lan_message(core, "PatchNotes", "cut");
  for (const Case& c : cases) {
    windows.notes.clear();
    host.set_patch_notes(c.served);
    const core::Result<std::int64_t> id = updater->request_patch_notes();
    ASSERT_TRUE(id.ok()) << c.name;
    ASSERT_TRUE(frames_until([&] { return !windows.notes.empty() || !windows.failures.empty(); })) << c.name;
    ASSERT_EQ(windows.notes.size(), 1u) << c.name;
    const std::string& shown = windows.notes[0];
    // Compared whole, but printed only by size: the texts run to 256 KiB.
    const std::string expected = c.cut ? c.served.substr(0, c.kept) + "\n\n" + note : c.served;
    EXPECT_TRUE(shown == expected) << c.name << ": " << shown.size() << " bytes shown, " << expected.size()
                                   << " expected, ending \"" << shown.substr(shown.size() - std::min<std::size_t>(80, shown.size())) << '"';
  }
  EXPECT_TRUE(windows.failures.empty());
}

}  // namespace
}  // namespace update_tests
