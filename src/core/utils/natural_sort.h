// Natural sort order for names that people read: letters decide first, case
// is ignored, and the digits of a name count as one number ("Scene 2" comes
// before "Scene 10").
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "runtime/value.h"

namespace rt {
class ListStore;
}

namespace core {

// What the natural comparison looks at: the whole texts, the texts less their
// first character (compared on the next 500), or the first character by
// itself before the rest (the variable viewer's type letter).
enum class NaturalRule { Letters, LettersSkipFirst, TypeFirst };

// The positions of the texts in natural order; equal texts keep their order.
std::vector<std::size_t> natural_order(std::span<const std::string> texts, NaturalRule rule);

// A sorted copy of a list of texts (a new list the caller frees), without the
// variable viewer's "0zentrovaxil_connected" entry. An undefined or empty
// list is returned as it is. type_first sorts on the first character (the
// viewer's type marker) before the rest; skip_first leaves the first
// character out of the comparison. The given list is left unchanged.
rt::Value scr_true_alphaorder(rt::ListStore& lists, const rt::Value& list, const rt::Value& type_first = rt::Value(),
                              const rt::Value& skip_first = rt::Value());

// Sorts the array in place by letters, then by the number its digits make,
// over the whole texts, and returns it.
rt::Value array_sort_custom(const rt::Value& array);

}  // namespace core
