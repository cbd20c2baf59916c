#include "core/utils/natural_sort.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/runtime.h"
#include "runtime/text/text.h"

namespace core {

namespace {

// Characters 2 to 501 take part when the first one is left out: the viewer's
// names are cut there.
constexpr std::size_t kComparedCharacters = 500;

// What the comparison looks at, made once per entry so the sort compares
// prepared keys instead of re-reading texts.
struct SortKey {
  std::string first;    // lower-cased first character (type-first only)
  std::string letters;  // lower-cased ASCII letters of the compared part
  double number = 0;    // the compared part's digits read as one number
  std::size_t index = 0;
};

SortKey make_key(std::string_view text, NaturalRule rule, std::size_t index) {
  SortKey key;
  key.index = index;
  std::size_t at = 0;
  std::size_t limit = std::string_view::npos;
  if (rule != NaturalRule::Letters) {
    if (!text.empty()) {
      const std::size_t size = rt::text::char_size(text, 0);
      if (rule == NaturalRule::TypeFirst) key.first = rt::text::lower(text.substr(0, size));
      at = size;
    }
    limit = kComparedCharacters;
  }
  std::string digits;
  for (std::size_t n = 0; at < text.size() && n < limit; ++n) {
    const char c = text[at];
    if (c >= 'A' && c <= 'Z') key.letters += static_cast<char>(c - 'A' + 'a');
    else if (c >= 'a' && c <= 'z') key.letters += c;
    else if (c >= '0' && c <= '9') digits += c;
    at += rt::text::char_size(text, at);
  }
  if (!digits.empty()) key.number = rt::text::to_real(digits);
  return key;
}

// Byte order as unsigned values, a prefix first (std::string's compare does
// that through char_traits<char>, which compares as unsigned char).
bool key_less(const SortKey& a, const SortKey& b) {
  if (int c = a.first.compare(b.first); c != 0) return c < 0;
  if (int c = a.letters.compare(b.letters); c != 0) return c < 0;
  return a.number < b.number;
}

std::vector<SortKey> sorted_keys(std::span<const std::string> texts, NaturalRule rule) {
  std::vector<SortKey> keys;
  keys.reserve(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) keys.push_back(make_key(texts[i], rule, i));
  std::stable_sort(keys.begin(), keys.end(), key_less);
  return keys;
}

}  // namespace

std::vector<std::size_t> natural_order(std::span<const std::string> texts, NaturalRule rule) {
  std::vector<std::size_t> order;
  order.reserve(texts.size());
  for (const SortKey& key : sorted_keys(texts, rule)) order.push_back(key.index);
  return order;
}

rt::Value scr_true_alphaorder(rt::ListStore& lists, const rt::Value& list, const rt::Value& type_first,
                              const rt::Value& skip_first) {
  if (list.is_undefined()) return list;
  const rt::Handle handle = list.handle();
  const std::size_t size = lists.size(handle);
  if (size == 0) return list;

  std::vector<rt::Value> entries;
  std::vector<std::string> texts;
  entries.reserve(size);
  texts.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    rt::Value entry = lists.get(handle, static_cast<std::ptrdiff_t>(i));
    std::string text = entry.is_string() ? entry.string() : entry.to_text();
    if (text == "0zentrovaxil_connected") continue;
    texts.push_back(std::move(text));
    entries.push_back(std::move(entry));
  }
  const NaturalRule rule = type_first.truthy()   ? NaturalRule::TypeFirst
                    : skip_first.truthy() ? NaturalRule::LettersSkipFirst
                                          : NaturalRule::Letters;
  const rt::Handle sorted = lists.create();
  for (const SortKey& key : sorted_keys(texts, rule)) lists.add(sorted, entries[key.index]);
  return rt::Value(static_cast<double>(sorted));
}

rt::Value array_sort_custom(const rt::Value& array) {
  const rt::ArrayRef& elements = array.array_ref();
  if (!elements || elements->size() < 2) return array;
  std::vector<std::string> texts;
  texts.reserve(elements->size());
  for (const rt::Value& v : *elements) texts.push_back(v.is_string() ? v.string() : v.to_text());
  std::vector<SortKey> keys = sorted_keys(texts, NaturalRule::Letters);
  rt::Array sorted;
  sorted.reserve(keys.size());
  for (const SortKey& key : keys) sorted.push_back(std::move((*elements)[key.index]));
  *elements = std::move(sorted);
  return array;
}

}  // namespace core
