// The texts the user sees, by section and key: from the chosen language's
// table, else the built-in English one, with the placeholders in braces
// filled by position.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/utils/value_args.h"
#include "runtime/system/open_url.h"
#include "runtime/value.h"

namespace core {

// What a lookup gives when neither table has the text.
inline constexpr std::string_view kMissingText = "missing text";

struct CoreState;

// The built-in English table (36 sections), which the program keeps in
// CoreState::kv_lan_default.
rt::Value src_lan_default();

// The text of section / key with its placeholders filled from `values` in
// order: the first "{...}" takes the first value, and so on, stopping at the
// first value that is missing or undefined. A text the chosen language lacks
// comes from the English table and is noted once per run in
// languages/newStrings.ini (unless the language's code is "default"); a text
// neither table has gives "missing text", unfilled. The tables are those
// of `core`; before start-up chose a language the English one is used.
std::string src_lan_message(CoreState& core, std::string_view section, std::string_view key,
                            std::span<const rt::Value> values = {});

template <ValueArgument... V>
  requires(sizeof...(V) > 0)
std::string src_lan_message(CoreState& core, std::string_view section, std::string_view key, const V&... values) {
  const rt::Value args[] = {as_value(values)...};
  return src_lan_message(core, section, key, std::span<const rt::Value>(args));
}

// The placeholder filling alone, for a text already looked up.
std::string fill_placeholders(std::string text, std::span<const rt::Value> values);

// The key in programAlerts of why an address is not opened ("" for none).
std::string_view url_refusal_key(rt::UrlRefusal refusal);

}  // namespace core
