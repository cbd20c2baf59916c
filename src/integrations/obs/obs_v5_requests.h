// Protocol 5 requests: `OBSws5_protocol` (declared with the OBS services)
// and what its request types share. One file per family of request types:
// obs_v5_scene_requests.cpp (scenes, scene items, item queries),
// obs_v5_transform_requests.cpp (item transforms and visibility),
// obs_v5_input_requests.cpp (inputs and media), obs_v5_filter_requests.cpp
// (filters, hotkeys, studio mode), obs_v5_transition_requests.cpp (text and
// transitions), obs_v5_settings_requests.cpp (settings from JSON text).
// A request that changes one scene item goes out as a batch that looks the
// item's id up first (obs_v5_batches.cpp).
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "integrations/obs/obs_services.h"
#include "runtime/value.h"

namespace integrations::obs {

// One message while its request is filled: {"op", "d": {"requestType",
// "requestId": {"id"}, "requestData"?}}.
struct V5Request {
  const ObsServices& s;
  std::span<const rt::Value> args;
  rt::StructRef message;
  rt::StructRef d;

  // Argument i: 0 the socket, 1 the request type, 2 the request id; undefined
  // when the caller left it out.
  const rt::Value& arg(std::size_t i) const;
  // Request value n, from 1 (argument n + 2).
  const rt::Value& param(std::size_t n) const { return arg(n + 2); }
  void set_type(std::string_view request_type);
  // "requestData", made empty and attached on first use.
  rt::Struct& data();
  // The default scene: param1 unless it is the empty text, else the
  // connection's current scene.
  rt::Value scene_or_current() const;
};

using V5RequestSteps = void (*)(V5Request&);

struct V5RequestType {
  std::string_view name;
  V5RequestSteps steps;
};

// The request types of each family file.
std::span<const V5RequestType> obs_v5_scene_request_types();
std::span<const V5RequestType> obs_v5_transform_request_types();
std::span<const V5RequestType> obs_v5_input_request_types();
std::span<const V5RequestType> obs_v5_filter_request_types();
std::span<const V5RequestType> obs_v5_transition_request_types();
std::span<const V5RequestType> obs_v5_settings_request_types();

// A new struct holding the given members in order.
rt::Value obs_v5_struct(std::initializer_list<std::pair<std::string_view, rt::Value>> members);

// A value taken as a switch: a number above 0.5, a boolean, a text by its
// leading number or the word true or false in any case; undefined is false.
bool obs_v5_truth(const rt::Value& value);

// A number, or the number a text begins with; nothing for any other value.
std::optional<double> obs_v5_number(const rt::Value& value);

// The struct a JSON settings text gives, or undefined when the text is no
// JSON object. Its true and false read as 1 and 0.
rt::Value obs_v5_settings_struct(const rt::Value& text);

// `batch_for_source_id`: a source name "# <id>" puts the id into
// requestData's "sceneItemId"; any other name turns the message into a batch
// whose first request looks the item's id up from the scene and source name
// and hands it to the second, the request itself.
void batch_for_source_id(V5Request& r, const rt::Value& scene, const rt::Value& source);

// batch_for_source_id for an item request: the scene its request data name,
// so the lookup and the request name the same scene, and the source param2.
void obs_v5_item_batch(V5Request& r);

// `struct_exception_copy`: moves every member of `from` but `excluded` into
// `to`.
void struct_exception_copy(rt::Struct& from, rt::Struct& to, std::string_view excluded);

}  // namespace integrations::obs
