// A WindowWorld for the channel points window: its opener stands for the
// Twitch window; with a linked account with the
// reward scopes, and the reward requests recorded as they would go out.
//
//   RewardsWorld world;
//   auto& window = world.open();            // opened, listening from now on
//   world.lists(25, {"r0", "r3"});          // both replies, then merged
//   world.click_at(744 + 25, 30 + 12);      // relative to the window
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "integrations/twitch/helix.h"
#include "integrations/twitch/helix_calls.h"
#include "net/http/http_requests.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/json/json.h"
#include "core/utils/alerts.h"
#include "ui/frame/window.h"
#include "ui/window_world.h"
#include "ui/windows/channel_points/channel_points_window.h"
#include "ui/windows/colour_picker/colour_picker.h"

namespace ui_test {

// One request as the program handed it over. The headers are not kept, so a test can check method,
// address and body but not what authorised the request.
struct SentRequest {
  std::string method, url, body;
};

// Collects alert texts in the order they were raised, so that a test can read them back instead of
// meeting a message on screen.
class RewardsAlerts final : public core::Alerts {
 public:
  void scr_alert(std::string_view text) override { texts.emplace_back(text); }
  std::vector<std::string> texts;
};

// Takes the place of the network: a request is written down and nothing answers it. Replies
// therefore have to be fed to the window by the test itself, as lists() does.
class RecordingHttp final : public net::HttpRequests {
 public:
  std::int64_t request(const std::string& method, const std::string& url, net::HttpHeaders,
                       const std::string& body) override {
    sent.push_back({method, url, body});
    // The id is the number of requests held, so the first gets 1. A test that clears `sent` makes
    // the ids start again at 1.
    return static_cast<std::int64_t>(sent.size());
  }
  std::vector<SentRequest> sent;
};

class RewardsWorld : public WindowWorld {
 public:
  static constexpr const char* kUserId = "141981764";

  RewardsWorld() : WindowWorld(900, 680) {
    core.kv_lan_default = core::src_lan_default();
    // The raw pointer is taken before the move, because the runtime's dialogs own the backend from
    // then on. Tests use `dialogs` to queue answers and to read what was asked.
    auto scripted = std::make_unique<rt::ScriptedDialogBackend>();
    dialogs = scripted.get();
    runtime().dialogs().set_backend(std::move(scripted));
    // The lambda holds `this`, so the world must stay at one address. The unique_ptr member and
    // the declared destructor rule out copying and moving it.
    context().texts = [this](std::string_view section, std::string_view key) {
      return core::src_lan_message(core, section, key);
    };
    context().set_alerts(alerts);
    rt::MapStore& maps = runtime().maps();
    http_demands = maps.create();
    twitch_connection = maps.create();
    // The account is stored under the same id that open() passes to the window. Its two scopes
    // cover reading rewards and changing them.
    maps.set_map(twitch_connection, kUserId,
                 rt::json::decode(runtime(), R"({"login": "twitchdev", "token": "tok", "scopes":
                     ["channel:read:redemptions", "channel:manage:redemptions"]})"));
    helix = std::make_unique<integrations::twitch::Helix>(integrations::twitch::HelixServices{
        runtime(), core, alerts, http, http_demands, twitch_connection, client_id, settings});
    calls = std::make_shared<integrations::twitch::HelixCalls>(helix, runtime(), core, alerts, twitch_connection);
    step();
  }
  ~RewardsWorld() {
    // This body runs before the members and the base class are torn down, so the runtime is still
    // there to free the two maps.
    rt::MapStore& maps = runtime().maps();
    maps.destroy(http_demands);
    maps.destroy(twitch_connection);
  }

  ui::channel_points::ChannelPointsServices services() {
    return {windows, calls};
  }
  // Opened, then stepped until it takes input.
  ui::channel_points::ObjChannelPoints& open() {
    // `window` is a plain pointer that stays null until this call. lists(), click_at() and shown()
    // dereference it unchecked, so a test must call open() first.
    window = ui::channel_points::open_channel_points(opener->opener(), context(), services(), kUserId);
    step(2);
    return *window;
  }
  // A reward as Twitch lists it.
  static std::string reward(int n, bool enabled = true) {
    // The cost rises with n: reward 3 is "r3" at 130, so sorting by cost gives number order. The
    // 90 second cooldown splits into 1 minute and 30 seconds in the form.
    const std::string id = "r" + std::to_string(n);
    return R"({"id": ")" + id + R"(", "title": "Reward )" + std::to_string(n) + R"(", "prompt": "", "cost": )" +
           std::to_string(100 + 10 * n) + R"(, "background_color": "#1E90FF", "is_enabled": )" +
           (enabled ? "true" : "false") +
           R"(, "is_user_input_required": false, "should_redemptions_skip_request_queue": false,
               "max_per_stream_setting": {"is_enabled": false, "max_per_stream": 0},
               "max_per_user_per_stream_setting": {"is_enabled": false, "max_per_user_per_stream": 0},
               "global_cooldown_setting": {"is_enabled": true, "global_cooldown_seconds": 90}})";
  }
  // Both list replies: `count` rewards, of which those in `own` are the
  // program's; then a frame merges them and one more shows the table.
  void lists(int count, const std::vector<std::string>& own) {
    std::string all = R"({"data": [)";
    // Every third reward from r0 on is switched off (r0, r3, r6), so a table shows both states.
    for (int i = 0; i < count; ++i) all += (i ? "," : "") + reward(i, i % 3 != 0);
    all += "]}";
    std::string mine = R"({"data": [)";
    // The second reply carries ids alone, which is enough because the window matches the two lists
    // by id.
    for (std::size_t i = 0; i < own.size(); ++i) mine += std::string(i ? "," : "") + R"({"id": ")" + own[i] + R"("})";
    mine += "]}";
    window->list_arrived(integrations::twitch::RewardListKind::All, rt::json::decode(runtime(), all));
    window->list_arrived(integrations::twitch::RewardListKind::Manageable, rt::json::decode(runtime(), mine));
    step(2);
  }
  // The sum is cut to whole pixels. In an open table, click_at(769, 42) lands on the button of the
  // first row.
  void click_at(double dx, double dy) { click(static_cast<int>(window->x + dx), static_cast<int>(window->y + dy)); }
  // The reward requests sent so far, "METHOD query body".
  std::vector<std::string> sent() const {
    std::vector<std::string> lines;
    for (const SentRequest& r : http.sent) {
      // Only what follows the '?' is kept, so expectations need not spell out host and path: a
      // DELETE ending in "?broadcaster_id=141981764&id=r1" becomes "DELETE
      // broadcaster_id=141981764&id=r1".
      const std::size_t query = r.url.find('?');
      lines.push_back(r.method + " " + (query == std::string::npos ? "" : r.url.substr(query + 1)) +
                      (r.body.empty() ? "" : " " + r.body));
    }
    return lines;
  }
  // The ids are read from the window's list and not from the screen, so rows scrolled out of view
  // are included and a removal shows without another frame.
  std::vector<std::string> shown() {
    std::vector<std::string> ids;
    const rt::Handle data = ui::channel_points::rewards(runtime(), window->list);
    for (std::size_t i = 0; i < runtime().lists().size(data); ++i)
      ids.push_back(ui::channel_points::reward_id(runtime(), runtime().lists().get(data, static_cast<std::ptrdiff_t>(i)).handle()));
    return ids;
  }

  core::CoreState core;
  RewardsAlerts alerts;
  rt::ScriptedDialogBackend* dialogs = nullptr;
  ui::channel_points::ObjChannelPoints* window = nullptr;
  integrations::twitch::RewardWindows windows;
  RecordingHttp http;
  rt::Handle http_demands = rt::kNoHandle;
  rt::Handle twitch_connection = rt::kNoHandle;
  std::string client_id = "qm4kd7rtz2pw9hnvc61jyfaub3es0g";
  integrations::twitch::HelixSettings settings;
  // Members are destroyed in reverse order, so `calls` and `helix` let go before the services
  // declared above them. Keep these two last.
  std::unique_ptr<integrations::twitch::Helix> helix;
  std::shared_ptr<integrations::twitch::HelixCalls> calls;
};

}  // namespace ui_test
