#include "net/http/http_command_reply.h"

#include <cmath>
#include <optional>
#include <string>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/numbers.h"
#include "engine/expressions/variable_paths.h"
#include "net/http/deliver_result.h"
#include "runtime/containers/maps.h"
#include "runtime/http/http.h"
#include "runtime/runtime.h"

namespace net {

namespace {

// The reply as the variable keeps it: every key but "id", the header map
// copied as an owned object.
rt::Handle reply_copy(rt::Runtime& runtime, rt::Handle reply) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle copy = maps.deep_copy(reply);
  maps.remove(copy, rt::http_key::kId);
  return copy;
}

}  // namespace

void http_request_command_reply(const HttpCommandReplyServices& services, const HttpReply& reply) {
  if (!reply.final) return;
  rt::Runtime& runtime = services.runtime;
  rt::MapStore& maps = runtime.maps();
  // The run's variable map, known by its handle; handles are never handed
  // out twice, so a map that ended with its run is simply gone.
  const rt::Value object = maps.find(reply.demand, "object");
  const bool asked = maps.find(reply.demand, "persist").truthy() || maps.find(reply.demand, "instance_id").truthy();
  if (!asked || !object.is_number()) return;
  const rt::Handle variables = object.handle();

  if (maps.exists(variables)) {
    const engine::EvalScope scope{runtime, services.alerts, services.core, variables, services.persistent_local};
    // The index is read when the reply arrives, as the user typed it.
    const engine::VariableTarget target =
        engine::resolve_variable(scope, maps.find(reply.demand, "save").to_text(), engine::IndexForm::ValueBox);
    ResultTarget result{target.container, rt::Value(target.key), -1};
    bool stored = false;
    if (target.element) {
      const std::optional<double> index = engine::detail::index_number(target.index);
      // A negative or broken index counts as a missing target, not as the
      // variable itself.
      result.array = index && std::isfinite(*index) && *index >= 0 ? *index : -2;
    }
    if (!(result.array < -1.5)) {
      const rt::Handle copy = reply_copy(runtime, reply.reply);
      stored = scr_deliver_result(runtime, result, static_cast<double>(copy), DeliverMode::Owning);
      if (!stored) maps.destroy(copy);
    }
    if (stored) return;
  }
  services.alerts.scr_alert(core::src_lan_message(services.core, "generalAlerts", "httpFailed"));
  services.alerts.scr_alert(maps.find(reply.reply, rt::http_key::kUrl).to_text());
}

void route_command_replies(HttpReplyRouter& router, HttpCommandReplyServices services) {
  router.set_handler("http request command",
                     [services](const HttpReply& reply) { http_request_command_reply(services, reply); });
}

}  // namespace net
