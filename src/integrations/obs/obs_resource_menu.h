// `scr_obs_resource_menu`: the choices an OBS scene, source or filter
// drop-down offers, built on demand from what one open OBS connection has
// reported (the scene and source caches of its record). It only reads;
// nothing is asked of OBS, and nothing is kept between calls.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace net {
class Connections;
}

namespace integrations::obs {

// The codes of the entries.
inline constexpr double kObsResourceName = 1;       // a scene, source or filter name
inline constexpr double kObsResourceItem = 2;       // a scene item of the "Source IDs" layer
inline constexpr double kObsResourceNothing = -1;   // the lone "Empty": nothing to choose

struct ObsMenuEntry {
  std::string text;
  double code = kObsResourceName;
  // A heading opens this layer instead of being chosen.
  bool heading = false;
  std::vector<ObsMenuEntry> layer;
  bool operator==(const ObsMenuEntry&) const = default;
};
using ObsResourceMenu = std::vector<ObsMenuEntry>;

enum class ObsResourceKind : int { Scenes = 0, Sources = 1, Filters = 2 };

// The list for the connection named `name` (a command's "obsid"): kind 0
// scenes; kind 1 the sources of the scene `parent` (with its items under
// "Source IDs"), or every scene with its sources followed by the special
// inputs when `parent` is no scene the connection knows; kind 2 the
// filters of the source `parent`. Names are in natural order. Whatever is
// not known gives the single entry "Empty". Any other kind gives nothing.
//
// `obs_connection_list` maps the name of each open OBS connection to its
// socket; `connections` holds the socket's record.
std::optional<ObsResourceMenu> scr_obs_resource_menu(rt::Runtime& runtime, const net::Connections& connections,
                                                     rt::Handle obs_connection_list, const rt::Value& name, double kind,
                                                     const rt::Value& parent);

}  // namespace integrations::obs
