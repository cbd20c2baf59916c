// How a command's source text names a scene item by its id instead of its
// name: "#", a space, then the id ("# 12"). The request builders and the
// commands that read the connection's caches share this rule.
#pragma once

#include <optional>

#include "runtime/value.h"

namespace engine {

// The id of an item id text ("#", a space, then the id in the next six
// characters), or nothing for any other value, and for such a text with no
// number where the id belongs.
std::optional<double> obs_item_id_of(const rt::Value& source_name);

}  // namespace engine
