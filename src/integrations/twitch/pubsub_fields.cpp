/*
 * Guarded readers for decoded maps and lists: each one checks that the container exists and that
 * the entry has the expected kind before it takes the value out, and answers a mismatch with an
 * empty result instead of an error.
 */
#include "integrations/twitch/pubsub_fields.h"

#include <cmath>

#include "core/utils/alerts.h"
#include "runtime/containers/lists.h"

namespace integrations::twitch {

namespace {
// Long enough for any Twitch name or reward title, short enough that a
// megabyte from a peer never reaches the toast.
constexpr std::size_t kToastPieceBytes = 200;
}  // namespace

rt::Handle child_map(const rt::MapStore& maps, rt::Handle map, rt::KeyView key) {
  if (!key.is_key() || !maps.exists(map) || !maps.is_map(map, key)) return rt::kNoHandle;
  return maps.find(map, key).handle();
}

rt::Handle child_list(const rt::MapStore& maps, rt::Handle map, rt::KeyView key) {
  if (!key.is_key() || !maps.exists(map) || !maps.is_list(map, key)) return rt::kNoHandle;
  return maps.find(map, key).handle();
}

// The bounds are tested before the kind, so is_map never sees a bad index: in a list of 3, index 2
// is read, while 3 and -1 give kNoHandle.
rt::Handle element_map(const rt::ListStore& lists, rt::Handle list, std::ptrdiff_t index) {
  if (!lists.exists(list) || index < 0 || static_cast<std::size_t>(index) >= lists.size(list) ||
      !lists.is_map(list, index))
    return rt::kNoHandle;
  return lists.get(list, index).handle();
}

rt::Value plain_value(const rt::MapStore& maps, rt::Handle map, rt::KeyView key) {
  if (!key.is_key() || !maps.exists(map) || maps.mark(map, key) != rt::Mark::None) return {};
  return maps.find(map, key);
}

rt::Value plain_element(const rt::ListStore& lists, rt::Handle list, std::ptrdiff_t index) {
  if (!lists.exists(list) || index < 0 || static_cast<std::size_t>(index) >= lists.size(list) ||
      lists.mark(list, index) != rt::Mark::None)
    return {};
  return lists.get(list, index);
}

// Out of range means nothing, not clamped: with max 100, 100 passes and 101 does not. Fractions
// such as 2.5 pass, so a caller that needs a whole number must check for it.
std::optional<double> checked_count(const rt::Value& value, double max) {
  if (!value.is_real() && !value.is_int64()) return std::nullopt;
  const double number = value.real();
  if (!std::isfinite(number) || number < 0 || number > max) return std::nullopt;
  return number;
}

// Only text goes through the cut.
std::string toast_piece(const rt::Value& value) {
  if (value.is_string()) return std::string(core::cut_text(value.string(), kToastPieceBytes));
  if (value.is_number()) return value.to_text();
  return {};
}

}  // namespace integrations::twitch
