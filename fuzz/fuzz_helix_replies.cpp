// Helix reply bodies from the network, every reply type and status: each
// handler writes at most the variable its command named and tells the open
// channel points window, and leaves nothing of the decoded reply behind.
// Every reward title kept, in the account and in the window, is within
// Twitch's limit and holds no control character.
// The window merges, sorts and loads whatever it was handed.
#include <array>
#include <memory>

#include "core/texts/texts.h"
#include "fuzz_support.h"
#include "fuzz_trigger_events.h"
#include "integrations/twitch/helix_names.h"
#include "integrations/twitch/helix_replies.h"
#include "net/http/http_requests.h"
#include "net/http/http_router.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/containers/lists.h"
#include "runtime/json/json.h"
#include "ui/windows/channel_points/reward_form.h"
#include "ui/windows/channel_points/reward_list.h"

namespace {

// The first input byte modulo 19 picks the entry, so the order is part of the input format: a
// saved input means another type once entries move. The same byte also gives the outcome and, by
// its top bit, the window reset. For example, 0x80 is 128, which picks index 14, "get game id for
// status", with outcome 8 and a reset. Either half of the byte range reaches all 19 types.
constexpr std::array<const char*, 19> kTypes = {
    "Channel Point List", "MY Channel Point List", "Create Channel Points", "Edit Channel Points",
    "Delete Channel Points",
    "Create Reward Command", "Update Redemption", "get poll id", "get prediction id",
    "get prediction outcome", "End Poll", "End Prediction", "Create Clip",
    "Marker Check", "get game id for status", "Change Status", "Get User Info",
    "Get Sub Count", "Twitch Follower"};
constexpr std::array<double, 9> kStatuses = {200, 202, 204, 400, 401, 403, 404, 429, 500};

// The channel points window's list, as the window keeps it.
class FuzzRewardWindow final : public integrations::twitch::RewardWindow {
 public:
  explicit FuzzRewardWindow(rt::Runtime& runtime) : runtime_(runtime) {}
  std::string broadcaster_id() const override { return "1001"; }
  // The check runs straight after the merge, so it sees the lists as each single arrival leaves
  // them, one kind possibly there without the other.
  void list_arrived(integrations::twitch::RewardListKind kind, rt::Handle list) override {
    ui::channel_points::receive_list(runtime_, rewards, kind, list);
    (void)ui::channel_points::check_lists(runtime_, rewards);
  }
  void reward_created(rt::Handle reward) override { ui::channel_points::add_created(runtime_, rewards, reward); }
  void reward_edited(rt::Handle reward) override { ui::channel_points::replace_edited(runtime_, rewards, reward); }
  void reward_deleted(const std::string& id) override { (void)ui::channel_points::remove_reward(runtime_, rewards, id); }

  ui::channel_points::RewardList rewards;

 private:
  rt::Runtime& runtime_;
};

// Members are built in declaration order and destroyed in reverse. The scope therefore comes
// first, because the window and the request sender take its runtime in their initializers, and the
// router and Helix come last, so they go before the services they were handed. Those two are
// pointers because the constructor can build them only once the maps exist.
struct HelixWorld {
  HelixWorld() {
    scope.core.kv_lan_default = core::src_lan_default();
    scope.runtime.dialogs().set_backend(std::make_unique<rt::ScriptedDialogBackend>());
    rt::MapStore& maps = scope.runtime.maps();
    demands = maps.create();
    global_variable = maps.create();
    twitch_connection = maps.create();
    // The account key is the same "1001" that the window gives as its broadcaster and each demand
    // carries as its user_id, so a reply finds a connected account.
    maps.set_map(twitch_connection, "1001", rt::json::decode(scope.runtime, R"({"login": "ann", "scopes": []})"));
    router = std::make_unique<net::HttpReplyRouter>(
        net::HttpRouterServices{scope.runtime, alerts, scope.core, demands, record_http, global_variable, error_type});
    helix = std::make_unique<integrations::twitch::Helix>(integrations::twitch::HelixServices{
        scope.runtime, scope.core, alerts, http, demands, twitch_connection, client_id, settings});
    integrations::twitch::route_helix_replies(
        *router, *helix,
        {scope.runtime, alerts, scope.core, twitch_connection, windows, [](const std::string&) {},
         [](const std::string&, const std::string&, const std::string&, const std::string&) {}});
    windows.add(window);
  }

  fuzz::Scope scope;
  fuzz::SilentAlerts alerts;
  net::RuntimeHttpRequests http{scope.runtime.http()};
  rt::Handle demands = rt::kNoHandle;
  rt::Handle global_variable = rt::kNoHandle;
  rt::Handle twitch_connection = rt::kNoHandle;
  bool record_http = false;
  double error_type = -1;
  std::string client_id = "client";
  integrations::twitch::HelixSettings settings;
  FuzzRewardWindow window{scope.runtime};
  integrations::twitch::RewardWindows windows;
  std::unique_ptr<net::HttpReplyRouter> router;
  std::unique_ptr<integrations::twitch::Helix> helix;
};

// The titles of the rewards in `list` (a list of reward maps).
void check_titles(rt::Runtime& runtime, rt::Handle list) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (list == rt::kNoHandle || !lists.exists(list)) return;
  for (std::size_t i = 0; i < lists.size(list); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (!lists.is_map(list, at)) continue;
    const rt::Value title = maps.find(lists.get(list, at).handle(), "title");
    if (!title.is_string()) continue;
    // A title that already went through helix_name must pass through it again unchanged, so a
    // difference means an uncleaned title was kept.
    fuzz::check(integrations::twitch::helix_name(title.string(), integrations::twitch::kTwitchRewardTitleChars) ==
                title.string());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The world outlives a single input: the window's rewards and the account's cached list carry
  // over, so a failure can depend on the inputs run before it.
  static HelixWorld world;
  static std::size_t runs = 0;
  // Two bytes choose the case and the rest is the body, so an input of exactly two bytes tests an
  // empty reply.
  if (size < 2) return 0;
  // The scripted dialogs keep every box asked for.
  if (++runs % 1024 == 0) world.scope.runtime.dialogs().set_backend(std::make_unique<rt::ScriptedDialogBackend>());
  rt::Runtime& runtime = world.scope.runtime;
  rt::MapStore& maps = runtime.maps();
  const std::string type = kTypes[data[0] % kTypes.size()];
  const double status = kStatuses[data[1] % kStatuses.size()];
  const std::string body(fuzz::text_of(data + 2, size - 2));

  // The window starts again now and then, so that replies meet it loading
  // as well as loaded.
  if (data[0] & 0x80) {
    // The lists live in the runtime's stores, so they are freed while the window still has their
    // handles; the assignment below then forgets them.
    ui::channel_points::free_lists(runtime, world.window.rewards);
    world.window.rewards = {};
  }

  const rt::Handle variables = rt::json::decode(runtime, R"({"out": {"old": [1, 2]}, "list": [0, 1, 2]})");
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", type);
  maps.set(demand, "user_id", "1001");
  // The handle goes in as a plain number and not through set_map, because the variables must
  // outlive the demand: they are checked and destroyed at the end.
  maps.set(demand, "object", static_cast<double>(variables));
  maps.set(demand, "key", (data[1] & 0x80) ? "list" : "out");
  // The top bit of the second byte chooses between an element of "list" and the whole of "out".
  // For example, 0x80 gives status 204 (128 modulo 9 is 2) with "list" and index 1, the middle of
  // its three elements.
  maps.set(demand, "array", (data[1] & 0x80) ? 1.0 : -1.0);
  maps.set(demand, "outcome", static_cast<double>(data[0] % 12));
  maps.set(demand, "game", "g");
  // The key 7 must equal the reply's id below, which is how the router finds the demand.
  maps.set_map(world.demands, 7, demand);

  const rt::Handle reply = maps.create();
  maps.set(reply, "id", 7);
  // An empty body goes in as a failed request, -1, whatever HTTP status was picked, so the two can
  // disagree.
  maps.set(reply, "status", body.empty() ? -1 : 0);
  maps.set(reply, "http_status", status);
  maps.set(reply, "result", body);
  world.router->route(reply);
  // The reply stays the caller's to destroy after routing, unlike the demand, which must be gone
  // from the demands by then.
  maps.destroy(reply);

  // Whatever the window holds sorts by every column and loads into the form.
  ui::channel_points::RewardList& rewards = world.window.rewards;
  for (const std::string_view column : {ui::channel_points::kSortOn, ui::channel_points::kSortTitle,
                                        ui::channel_points::kSortCost, ui::channel_points::kSortOwned}) {
    // The last column stays set after the loop, so a later input's replies meet a window sorted by
    // it unless that input resets the window.
    rewards.sort_by = std::string(column);
    ui::channel_points::sort_rewards(runtime, rewards);
  }
  const rt::Handle shown = ui::channel_points::rewards(runtime, rewards);
  for (std::size_t i = 0; shown != rt::kNoHandle && i < runtime.lists().size(shown); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (!runtime.lists().is_map(shown, at)) continue;
    // A fresh form for each reward keeps one reward's fields from filling gaps in the next.
    ui::channel_points::RewardForm form;
    ui::channel_points::load_reward(runtime, runtime.lists().get(shown, at).handle(), form);
    (void)ui::channel_points::reward_request_body(runtime, form);
    (void)ui::channel_points::duplicate_body(runtime, runtime.lists().get(shown, at).handle());
  }

  check_titles(runtime, shown);
  const rt::Handle account = maps.find(world.twitch_connection, "1001").handle();
  // The account's cached list is checked apart from the window's, since it is kept separately and
  // may be absent.
  if (maps.is_map(account, "channel_points")) {
    const rt::Handle cached = maps.find(account, "channel_points").handle();
    if (maps.is_list(cached, "data")) check_titles(runtime, maps.find(cached, "data").handle());
  }

  // The demand must be used up whatever the type, status or body; one left here would also pile up
  // in the lasting world.
  fuzz::check(maps.size(world.demands) == 0);
  // A handler may replace the value under "out" or "list", which leaves two keys; writing any
  // other name would make three.
  fuzz::check(maps.exists(variables) && maps.size(variables) == 2);
  maps.destroy(variables);
  return 0;
}
