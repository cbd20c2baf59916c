// The world of ObsReplyWorld on a protocol 5 connection: "Main" on socket 7
// with its record, status map and settings, answers handed to
// scr_obsws5_requests as the receive branch hands them on, and what went
// out on the socket.
#pragma once

#include <string>
#include <vector>

#include "core/json/json_decode.h"
#include "integrations/obs/obs_connections.h"
#include "integrations/obs/obs_v5_cache.h"
#include "obs_reply_world.h"

namespace obs_test {

class ObsV5World : public ObsReplyWorld {
 protected:
  ObsV5World() {
    connections.add_record(kSocket, net::ConnectionKind::Obs5);
    // Open to runs as a connection is once OBS has identified the program.
    connections.set_field(kSocket, net::slot::kStage, integrations::obs::kObsIdentifiedStage);
  }

  // One answer's `d` object (or one batch result) through the handler; the
  // map is destroyed afterwards unless the handler kept it. True when kept.
  bool answer(const std::string& d) {
    const rt::Handle map = decode(d);
    const double result = integrations::obs::scr_obsws5_requests(s, map, kSocket, d);
    if (result == -1) return true;
    if (maps.exists(map)) maps.destroy(map);
    return false;
  }
  // An answer with code 100 for the id object (JSON text) and the data.
  bool ok(const std::string& request_id, const std::string& data = "{}") {
    return answer(R"({"requestType":"Any","requestStatus":{"result":true,"code":100},"requestId":)" + request_id +
                  R"(,"responseData":)" + data + "}");
  }
  // Decoded as the receive branch decodes OBS's messages: booleans stay
  // booleans.
  rt::Handle decode(const std::string& text) {
    double cursor = -1;
    core::Result<rt::Handle> decoded = core::scr_json_decode(runtime, cursor, text);
    EXPECT_TRUE(decoded.ok()) << text;
    return decoded.ok() ? decoded.value() : maps.create();
  }
  static std::string id(const std::string& text) { return R"({"id":)" + rt::json::encode_value(text) + "}"; }

  // Each request sent: its type and its requestId's id, then the arguments
  // the request carries, as the runtime's JSON writer gives them.
  std::vector<std::string> sent_v5() {
    std::vector<std::string> requests;
    for (const test_support::SentMessage& sent : connections.sent()) {
      const rt::Handle message = rt::json::decode(runtime, sent.bytes);
      const rt::Handle d = maps.find(message, "d").handle();
      requests.push_back(maps.find(d, "requestType").string() + " " +
                         maps.find(maps.find(d, "requestId").handle(), "id").string());
      maps.destroy(message);
    }
    connections.clear_logs();
    return requests;
  }
  // The request ids of the requests sent, as JSON, then forgotten.
  std::vector<std::string> sent_ids() {
    std::vector<std::string> ids;
    for (const test_support::SentMessage& sent : connections.sent()) {
      const rt::Handle message = rt::json::decode(runtime, sent.bytes);
      ids.push_back(json_of(maps.find(maps.find(message, "d").handle(), "requestId").handle()));
      maps.destroy(message);
    }
    connections.clear_logs();
    return ids;
  }

  integrations::obs::ObsV5Cache v5_cache() { return integrations::obs::obs_v5_cache(s, record()); }
};

}  // namespace obs_test
