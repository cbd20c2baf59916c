// Protocol 5 names a scene item by its number id, the program's commands by
// scene and source name. A batch lets OBS look the id up and hand it on in
// one exchange. Its requests run one after another (OBS's default): OBS's
// parallel mode labels the results with the wrong requests.
#include <string>
#include <vector>

#include "integrations/obs/obs_request_rules.h"
#include "integrations/obs/obs_v5_requests.h"

namespace integrations::obs {

void struct_exception_copy(rt::Struct& from, rt::Struct& to, std::string_view excluded) {
  std::vector<std::string> names;
  for (const auto& member : from.members()) names.push_back(member.first);
  for (const std::string& name : names) {
    if (name == excluded) continue;
    to.set(name, from.get(name));
    from.remove(name);
  }
}

void batch_for_source_id(V5Request& r, const rt::Value& scene, const rt::Value& source) {
  if (const std::optional<double> id = obs_item_id_of(source)) {
    r.data().set("sceneItemId", *id);
    return;
  }
  const rt::Value request = rt::Value::structure();
  struct_exception_copy(*r.d, *request.struct_ref(), "requests");
  request.struct_ref()->set("inputVariables", obs_v5_struct({{"sceneItemId", "scitID"}}));
  const rt::Value lookup =
      obs_v5_struct({{"requestType", "GetSceneItemId"},
                     {"requestData", obs_v5_struct({{"sceneName", scene}, {"sourceName", source}})},
                     {"outputVariables", obs_v5_struct({{"scitID", "sceneItemId"}})},
                     {"requestId", obs_v5_struct({{"id", ""}})}});
  r.d->set("requests", rt::Value::array({lookup, request}));
  r.message->set("op", rt::Value::int64(8));
  r.d->set("requestId", "");
}

void obs_v5_item_batch(V5Request& r) { batch_for_source_id(r, r.data().get("sceneName"), r.param(2)); }

}  // namespace integrations::obs
