// The parameters of a command_type_entry, or of an extension command
// definition, which keeps them under the same keys: per parameter i,
// "ud" + i (its kind), "ud_n" + i (label), "ud_t" + i (the command record's
// key of its value), "ud_d" + i (default, optional), "ud_m" + i (width
// factor) and "ud_o" + i (choice map, optional); "amount" counts them.
#pragma once

#include <optional>
#include <string>

#include "model/catalogue/parameter_kind.h"
#include "runtime/value.h"

namespace rt {
class MapStore;
}

namespace model {

// The keys of parameter i, for the code that builds or completes an entry.
namespace parameter_keys {
inline constexpr const char* amount = "amount";
std::string kind(int i);
std::string label(int i);
std::string slot(int i);
std::string fallback(int i);
std::string width(int i);
std::string options(int i);
}  // namespace parameter_keys

// Reads the parameters of one entry; the entry must outlive the view.
class ParameterView {
 public:
  ParameterView(const rt::MapStore& maps, rt::Handle entry) : maps_(maps), entry_(entry) {}

  // The whole parameters of its "amount", never more than the entry has
  // keys: a definition from the Bridge page may claim any number. 0 for an
  // entry that is gone.
  int count() const;
  // Parameter i's kind; nothing when its number names no kind.
  std::optional<ParameterKind> kind(int i) const;
  // The record key of parameter i's value ("b0", "v1", ...), as stored:
  // undefined when the entry sets none.
  rt::Value slot(int i) const;
  bool has_default(int i) const;
  rt::Value default_value(int i) const;

 private:
  const rt::MapStore& maps_;
  rt::Handle entry_;
};

}  // namespace model
