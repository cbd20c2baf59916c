/*
 * Builds the numbered keys of an entry's parameters and reads the values under them straight from
 * the map store at each call. The view keeps no copy, so a change to the entry shows at the next
 * read. Callers loop from 0 to count() - 1, and a single parameter may still lack any of its keys.
 */
#include "model/catalogue/parameter_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/containers/maps.h"

namespace model {

namespace parameter_keys {
std::string kind(int i) { return "ud" + std::to_string(i); }
std::string label(int i) { return "ud_n" + std::to_string(i); }
std::string slot(int i) { return "ud_t" + std::to_string(i); }
std::string fallback(int i) { return "ud_d" + std::to_string(i); }
std::string width(int i) { return "ud_m" + std::to_string(i); }
std::string options(int i) { return "ud_o" + std::to_string(i); }
}  // namespace parameter_keys

int ParameterView::count() const {
  if (!maps_.exists(entry_)) return 0;
  const double amount = maps_.find(entry_, parameter_keys::amount).real();
  // Written as a negation so that NaN also gives 0.
  if (!(amount > 0)) return 0;
  const double keys = static_cast<double>(std::min<std::size_t>(maps_.size(entry_), std::numeric_limits<int>::max()));
  // An amount of 2.7 gives 2, and 1e9 in an entry of 9 keys gives 9. The cap comes before the
  // cast, which keeps the number within int.
  return static_cast<int>(std::min(std::floor(amount), keys));
}

std::optional<ParameterKind> ParameterView::kind(int i) const {
  const rt::Value number = maps_.find(entry_, parameter_keys::kind(i));
  if (!number.is_number()) return std::nullopt;
  return parameter_kind_of(number.real());
}

rt::Value ParameterView::slot(int i) const { return maps_.find(entry_, parameter_keys::slot(i)); }

bool ParameterView::has_default(int i) const { return maps_.has(entry_, parameter_keys::fallback(i)); }

rt::Value ParameterView::default_value(int i) const { return maps_.find(entry_, parameter_keys::fallback(i)); }

}  // namespace model
