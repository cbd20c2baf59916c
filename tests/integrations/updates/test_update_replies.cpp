// Replies of the release host: the manifests through a loopback host, the
// downloads and patch notes as the runtime reports them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/hashing/scramble.h"
#include "net/http/http_world.h"
#include "integrations/updates/update_replies.h"
#include "peers/loopback_peers.h"
#include "runtime/dialogs/dialogs.h"

namespace http_tests {
namespace {

using test_peers::PeerReply;
using test_peers::PeerRequest;

class RecordingUpdateWindows final : public integrations::updates::UpdateWindows {
 public:
  explicit RecordingUpdateWindows(rt::Runtime& runtime) : runtime_(runtime) {}
  ~RecordingUpdateWindows() override {
    for (rt::Handle map : owned)
      if (runtime_.maps().exists(map)) runtime_.maps().destroy(map);
  }
  void open_update_window(rt::Handle stable, rt::Handle latest) override {
    opened.emplace_back(rt::json::encode_map(runtime_, stable), rt::json::encode_map(runtime_, latest));
    owned.insert(owned.end(), {stable, latest});
  }
  void download_progress(const rt::Value& file, double progress) override {
    events.push_back(file.to_text() + " " + rt::number_to_text(progress));
  }
  void download_ended(const rt::Value& file, bool ok, double http_status, bool too_large) override {
    events.emplace_back(std::string(ok ? "finished " : "failed ") + file.to_text() + " " +
                        std::to_string(static_cast<int>(http_status)) + (too_large ? " too large" : ""));
  }
  void show_patch_notes(const std::string& text) override { notes.push_back(text); }
  void patch_notes_failed(const std::string& reason) override { failures.push_back(reason); }

  std::vector<std::pair<std::string, std::string>> opened;
  std::vector<std::string> events;
  std::vector<std::string> notes;
  std::vector<std::string> failures;
  std::vector<rt::Handle> owned;

 private:
  rt::Runtime& runtime_;
};

class UpdateRepliesTest : public HttpWorld {
 protected:
  UpdateRepliesTest() {
    auto dialogs = std::make_unique<rt::ScriptedDialogBackend>();
    this->dialogs = dialogs.get();
    runtime.dialogs().set_backend(std::move(dialogs));
    integrations::updates::route_update_replies(*router, {runtime, alerts, core, network, update_address, windows});
  }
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
  std::size_t dialogs_asked() { return dialogs->asked().size(); }

  std::string stable_manifest;
  test_peers::HttpPeer host{[this](const PeerRequest& request) {
    if (request.target == "/previous/update.txt") return PeerReply{200, {}, stable_manifest, 0};
    return PeerReply{404, {}, "", 0};
  }};
  std::string update_address = host.url("/");
  RecordingUpdateWindows windows{runtime};
  rt::ScriptedDialogBackend* dialogs = nullptr;
};

TEST_F(UpdateRepliesTest, BothManifestsOpenTheUpdateWindow) {
  stable_manifest = scrambled(R"({"core": "1.0", "beta": true, "stable": "s"})");
  demand(1000, "Get Version");
  reply(1000, 0, scrambled(R"({"core": "1.1", "beta": true})"));
  ASSERT_TRUE(frames_until([&] { return !windows.opened.empty(); }));
  EXPECT_EQ(host.requests().at(0).target, "/previous/update.txt");
  // The stable manifest is never a beta; a latest one without "stable" gets the default.
  EXPECT_EQ(windows.opened[0].first, R"({ "core": "1.0", "beta": false, "stable": "s" })");
  EXPECT_EQ(windows.opened[0].second,
            std::string(R"({ "core": "1.1", "beta": 1.0, "stable": ")") + integrations::updates::kDefaultStable + "\" }");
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
  EXPECT_TRUE(host.requests().empty());
}

TEST_F(UpdateRepliesTest, ABrokenStableManifestFreesTheLatestOne) {
  const std::size_t maps_before = runtime.maps().count();
  stable_manifest = scrambled("oops");
  demand(3000, "Get Version");
  reply(3000, 0, scrambled(R"({"core": "1.1", "stable": "x"})"));
  ASSERT_TRUE(frames_until([&] { return demands_settled() && !host.requests().empty(); }));
  EXPECT_TRUE(windows.opened.empty());
  EXPECT_EQ(dialogs_asked(), 1u);
  EXPECT_EQ(runtime.maps().count(), maps_before);
}

TEST_F(UpdateRepliesTest, DownloadsReportProgressFailureAndEnd) {
  demand(4000, "Updating", "core/a.bin");
  reply(4000, 1, "", 50, 200);
  reply(4000, 1, "", 70, -1);
  reply(4000, 0, "/tmp/a.bin");
  demand(4001, "Updating", "core/b.bin");
  reply(4001, -1, "");  // no reply at all: the window must stop waiting
  // No headers in these replies: no answer came, as far as the window knows.
  EXPECT_EQ(windows.events, (std::vector<std::string>{"core/a.bin 0.25", "core/a.bin -70", "finished core/a.bin 0",
                                                      "failed core/b.bin 0"}));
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

}  // namespace
}  // namespace http_tests
