// Whether two runs of bytes of one length are the same, for the short ones
// compared every frame (map keys, a window's inputs): up to 32 bytes as
// overlapping words in line, with no call; longer ones by memcmp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rt {

namespace detail {

template <class Word>
[[gnu::always_inline]] inline Word load_word(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace detail

[[gnu::always_inline]] inline bool same_bytes(const char* a, const char* b, std::size_t size) {
  using detail::load_word;
  if (size >= 8) {
    if (size > 32) return a[0] == b[0] && std::memcmp(a, b, size) == 0;
    if (size > 16 && (load_word<std::uint64_t>(a + 8) != load_word<std::uint64_t>(b + 8) ||
                      load_word<std::uint64_t>(a + size - 16) != load_word<std::uint64_t>(b + size - 16)))
      return false;
    return load_word<std::uint64_t>(a) == load_word<std::uint64_t>(b) &&
           load_word<std::uint64_t>(a + size - 8) == load_word<std::uint64_t>(b + size - 8);
  }
  if (size >= 4)
    return load_word<std::uint32_t>(a) == load_word<std::uint32_t>(b) &&
           load_word<std::uint32_t>(a + size - 4) == load_word<std::uint32_t>(b + size - 4);
  // Three bytes at most: the first, middle and last are all of them.
  return size == 0 || (a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1]);
}

}  // namespace rt
