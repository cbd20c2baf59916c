// Protocol 4 requests: `OBSws4_protocol` (declared with the OBS services)
// and the rules its request types share. The request types live in two
// files: obs_v4_requests.cpp (queries, sources, media, item position and
// settings) and obs_v4_request_types.cpp (scenes, audio, text, item
// transforms, filters, transitions, hotkeys, fetches).
#pragma once

#include <span>
#include <string_view>

#include "integrations/obs/obs_services.h"
#include "runtime/value.h"

namespace rt {
class MapStore;
}

namespace integrations::obs {

// One request while its members are set. Its map, with the child maps in
// it, is freed when the JSON text has been written.
struct V4Request {
  const ObsServices& s;
  rt::MapStore& maps;
  rt::Handle request;
  std::span<const rt::Value> args;

  // Argument i (request type 0, message id 1, values 2..7); undefined when
  // the caller left it out.
  const rt::Value& arg(std::size_t i) const;
  void set(std::string_view key, const rt::Value& value);
  // A new child map under the key, owned by the request.
  rt::Handle child(std::string_view key);
};

using V4RequestSteps = void (*)(V4Request&);

struct V4RequestType {
  std::string_view name;
  V4RequestSteps steps;
};

// The request types of obs_v4_request_types.cpp, in the order they are
// compared after those of obs_v4_requests.cpp.
std::span<const V4RequestType> obs_v4_later_request_types();

// ---- Rules the request types share ----

// A number above 0.5, a boolean, or a text by its leading number or the word
// true in any case.
bool obs_v4_truth(const rt::Value& value);

// The scene and item a scene-item request acts on: "scene-name" from
// argument 2 unless it is the empty text (only with `with_scene`), and the
// child map "item" from argument 3: "id" for an item id text ("#", a space,
// the id), else "name".
void obs_v4_scene_item_target(V4Request& r, bool with_scene = true);

// Values of 100000 or more mark a coordinate or size to leave unchanged:
// the member is set in `child` only for a defined argument below that.
void obs_v4_set_under_unset_limit(V4Request& r, rt::Handle child, std::string_view key, std::size_t arg);

// The settings text of argument `arg` as a child map under the key; left out
// when the text cannot be read at all. With `restore_booleans`, members the
// text wrote as true or false go out as booleans again, not 1 and 0.
void obs_v4_settings_child(V4Request& r, std::string_view key, std::size_t arg, bool restore_booleans);

}  // namespace integrations::obs
