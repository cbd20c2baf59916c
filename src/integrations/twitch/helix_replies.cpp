/*
 * Turns finished HTTP replies into their visible effects. route_helix_replies ties demand names to
 * handlers; the handlers check that the reply is final, then its status, and those that need the
 * body decode it last. The decoded map lives only as long as the DecodedReply inside the handler,
 * so handles found in it are used before returning, or taken out of it first as the user record
 * is. Results go to the variable the demand names, while failures end in a toast, a box or, for
 * the id lookups, silence.
 */
#include "integrations/twitch/helix_replies.h"

#include <cmath>
#include <memory>
#include <utility>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "integrations/twitch/helix_reply_reading.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/http/http.h"
#include "runtime/runtime.h"

namespace integrations::twitch {

bool status_is(const HelixReplyServices& services, const net::HttpReply& reply, double code) {
  return std::fabs(services.runtime.maps().find(reply.reply, rt::http_key::kHttpStatus).real() - code) <= 0.00001;
}

// Handlers ask this first to tell a body that is no Helix answer from one whose list is merely
// empty: {"data": null} passes here, yet data_list() gives kNoHandle for it.
bool DecodedReply::has_data() const { return decoded() && runtime().maps().has(map(), "data"); }

// A handle is a plain number, so the list check has to come before handle(): with {"data": 5} the
// 5 would otherwise be used as the handle of some unrelated list.
rt::Handle DecodedReply::data_list() const {
  if (!decoded() || !runtime().maps().is_list(map(), "data")) return rt::kNoHandle;
  return runtime().maps().find(map(), "data").handle();
}

// The handle still belongs to the decoded body and must not be used after this reader is gone. The
// size is checked before element 0 is looked at, so an empty list gives kNoHandle.
rt::Handle DecodedReply::first_record() const {
  const rt::Handle data = data_list();
  if (data == rt::kNoHandle || runtime().lists().size(data) == 0 || !runtime().lists().is_map(data, 0))
    return rt::kNoHandle;
  return runtime().lists().get(data, 0).handle();
}

void show_decoding_error(const HelixReplyServices& services) {
  services.runtime.dialogs().show_message_async(core::src_lan_message(services.core, "generalAlerts", "noTLS"),
                                                rt::Side::Program);
}

void alert(const HelixReplyServices& services, std::string_view key) {
  services.alerts.scr_alert(core::src_lan_message(services.core, "Twitch", key));
}

net::ResultTarget demand_target(const HelixReplyServices& services, rt::Handle demand) {
  return net::result_target_of(services.runtime.maps(), demand);
}

// find() alone cannot tell the number 7 from a nested list whose handle is 7; the mark can.
// Without this check such a handle would be delivered to a command's variable as an ordinary
// value.
rt::Value plain_field(const HelixReplyServices& services, rt::Handle record, std::string_view key) {
  const rt::MapStore& maps = services.runtime.maps();
  return maps.mark(record, key) == rt::Mark::None ? maps.find(record, key) : rt::Value();
}

std::string demand_text(const HelixReplyServices& services, rt::Handle demand, std::string_view key) {
  const rt::Value value = services.runtime.maps().find(demand, key);
  return value.is_undefined() ? std::string() : value.to_text();
}

// HelixReplyServices holds references, so the runtime, the alerts and the other objects behind
// them must outlive the handlers set in the router. twitch_connection is a reference too, so a
// handler sees the handle's value at the time of its reply, not at the time of routing.
void route_helix_replies(net::HttpReplyRouter& router, Helix& helix, HelixReplyServices services) {
  using Handler = void (*)(const HelixReplyServices&, const net::HttpReply&);
  // Polls and predictions share handlers where the work is the same: the id of the first record,
  // or a toast when ending one failed.
  static constexpr std::pair<std::string_view, Handler> kHandlers[] = {
      {"Channel Point List", channel_point_list_reply},
      {"MY Channel Point List", own_channel_point_list_reply},
      {"Create Channel Points", create_channel_points_reply},
      {"Edit Channel Points", edit_channel_points_reply},
      {"Delete Channel Points", delete_channel_points_reply},
      {"Create Reward Command", create_reward_command_reply},
      {"Update Redemption", update_redemption_reply},
      {"get poll id", latest_id_reply},
      {"get prediction id", latest_id_reply},
      {"get prediction outcome", prediction_outcome_reply},
      {"End Poll", end_poll_reply},
      {"End Prediction", end_poll_reply},
      {"Create Clip", create_clip_reply},
      {"Marker Check", marker_reply},
      {"get game id for status", game_for_status_reply},
      {"Get User Info", user_info_reply},
      {"Get Sub Count", sub_count_reply},
  };
  // One copy of the services for every handler, kept by the router.
  const auto shared = std::make_shared<const HelixReplyServices>(std::move(services));
  for (const auto& entry : kHandlers) {
    // The function pointer is copied into the lambda, so what the router keeps does not refer to
    // the loop's variable.
    const auto handler = entry.second;
    helix.route(router, entry.first, [shared, handler](const net::HttpReply& reply) { handler(*shared, reply); });
  }
}

// ---- Polls and predictions ----

namespace {

// The id of the channel's latest poll or prediction, or of one of its
// outcomes, goes to the command's variable; a map or list stored there
// stays where it is.
void deliver_plain(const HelixReplyServices& services, const net::HttpReply& reply, const rt::Value& value) {
  (void)net::scr_deliver_result(services.runtime, demand_target(services, reply.demand), value,
                                net::DeliverMode::Plain);
}

}  // namespace

// The first record counts as the latest. On a failed or empty reply the command's variable is not
// touched and no toast appears.
void latest_id_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final || !status_is(services, reply, 200)) return;
  const DecodedReply body(services.runtime, reply);
  const rt::Handle latest = body.first_record();
  if (latest == rt::kNoHandle) return;
  deliver_plain(services, reply, plain_field(services, latest, "id"));
}

// Finds an outcome of the latest prediction by the zero-based position the requester left under
// "outcome" and delivers that outcome's id.
void prediction_outcome_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final || !status_is(services, reply, 200)) return;
  rt::MapStore& maps = services.runtime.maps();
  rt::ListStore& lists = services.runtime.lists();
  const DecodedReply body(services.runtime, reply);
  const rt::Handle latest = body.first_record();
  if (latest == rt::kNoHandle || !maps.is_list(latest, "outcomes")) return;
  const rt::Handle outcomes = maps.find(latest, "outcomes").handle();
  const rt::Value wanted = maps.find(reply.demand, "outcome");
  if (!wanted.is_number()) return;
  const double position = wanted.real();
  // Written as !(position >= 0) so that NaN is refused as well. The range is checked before the
  // cast, which then drops any fraction: with two outcomes, 1.7 picks index 1, while 2 and -0.5
  // are refused.
  if (!(position >= 0) || position >= static_cast<double>(lists.size(outcomes))) return;
  const auto at = static_cast<std::ptrdiff_t>(position);
  if (!lists.is_map(outcomes, at)) return;
  deliver_plain(services, reply, plain_field(services, lists.get(outcomes, at).handle(), "id"));
}

void end_poll_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (reply.final && !status_is(services, reply, 200)) alert(services, "pollFailedToEnd");
}

// ---- Channel: clips, markers, title and game ----

void create_clip_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  // Success is 202 here, not 200, since Twitch only accepts the request and makes the clip
  // afterwards.
  if (!status_is(services, reply, 202)) return alert(services, "clipFailed");
  const DecodedReply body(services.runtime, reply);
  if (!body.has_data()) return show_decoding_error(services);
  const rt::Handle clip = body.first_record();
  // Twitch accepted the request but named no clip, so the toast leaves the result open and the
  // variable keeps its value.
  if (clip == rt::kNoHandle) return alert(services, "clipMaybeFailed");
  (void)net::scr_deliver_result(services.runtime, demand_target(services, reply.demand),
                                plain_field(services, clip, "id"), net::DeliverMode::Replacing);
  alert(services, "clipCreated");
}

void marker_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (reply.final && !status_is(services, reply, 200)) alert(services, "markerFailed");
}

// The middle step of a title change: the requester looked up a game by name and left the title,
// language and user id in the demand, and this passes them on with the id found. A title or
// language absent from the demand becomes "", which change_status leaves as it is.
void game_for_status_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  if (!status_is(services, reply, 200)) return alert(services, "noGameId");
  const DecodedReply body(services.runtime, reply);
  if (!body.has_data()) return show_decoding_error(services);
  const rt::Handle games = body.data_list();
  if (games == rt::kNoHandle) return;
  // An empty list is a valid answer meaning that no game has this name, so the toast quotes the
  // name asked for.
  if (services.runtime.lists().size(games) == 0) {
    services.alerts.scr_alert(core::src_lan_message(services.core, "Twitch", "notValidGame",
                                                    rt::Value(demand_text(services, reply.demand, "game"))));
    return;
  }
  const rt::Handle game = body.first_record();
  if (game == rt::kNoHandle || !services.change_status) return;
  const rt::Value game_id = plain_field(services, game, "id");
  // Without an id the whole change is dropped, title and language included, instead of sending the
  // text of an undefined value as the game.
  if (game_id.is_undefined()) return;
  services.change_status(demand_text(services, reply.demand, "user_id"), demand_text(services, reply.demand, "title"),
                         game_id.to_text(),
                         demand_text(services, reply.demand, "language"));
}

// ---- Users, followers and subscriptions ----

void user_info_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  if (!status_is(services, reply, 200)) return alert(services, "userInfoFailed");
  const DecodedReply body(services.runtime, reply);
  if (!body.has_data()) return show_decoding_error(services);
  // Reached both for an empty list and for a first element that is no object. Past this point
  // element 0 is known to be a map, which the take below relies on.
  if (body.first_record() == rt::kNoHandle) {
    services.alerts.scr_alert(core::src_lan_message(services.core, "Twitch", "userInfoEmpty",
                                                    rt::Value(demand_text(services, reply.demand, "id")),
                                                    rt::Value(demand_text(services, reply.demand, "pos"))));
    return;
  }
  // The record leaves the reply for the variable, which owns it from now on.
  const rt::Handle record = services.runtime.lists().take(body.data_list(), 0);
  // Once taken, the record is no longer freed with the body. If the delivery fails nobody owns it,
  // so it is destroyed here; after a successful one it must not be, as the variable holds its
  // handle.
  if (!net::scr_deliver_result(services.runtime, demand_target(services, reply.demand),
                               rt::Value(static_cast<double>(record)), net::DeliverMode::Owning))
    services.runtime.maps().destroy(record);
}

// The count is read from "total" at the top of the body, beside "data"; has_data() only proves
// that the body is a Helix answer. An absent "total" is delivered as undefined.
void sub_count_reply(const HelixReplyServices& services, const net::HttpReply& reply) {
  if (!reply.final) return;
  if (!status_is(services, reply, 200)) return alert(services, "subCountFailed");
  const DecodedReply body(services.runtime, reply);
  if (!body.has_data()) return show_decoding_error(services);
  (void)net::scr_deliver_result(services.runtime, demand_target(services, reply.demand),
                                plain_field(services, body.map(), "total"), net::DeliverMode::Replacing);
}

}  // namespace integrations::twitch
