#include "runtime/text/text_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace rt::text {

namespace {

// How many leading bytes of a and b agree, of the first `length`; eight at a
// time, since an occurrence or a long partial one is compared whole.
std::size_t same_from_start(const char* a, const char* b, std::size_t length) {
  std::size_t k = 0;
  for (; length - k >= 8; k += 8) {
    std::uint64_t wa, wb;
    std::memcpy(&wa, a + k, 8);
    std::memcpy(&wb, b + k, 8);
    if (const std::uint64_t differ = wa ^ wb; differ != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return k + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
      else
        return k + static_cast<std::size_t>(std::countl_zero(differ)) / 8;
    }
  }
  while (k < length && a[k] == b[k]) ++k;
  return k;
}

// How many trailing bytes of a[0, length) and b[0, length) agree.
std::size_t same_from_end(const char* a, const char* b, std::size_t length) {
  std::size_t k = 0;
  for (; length - k >= 8; k += 8) {
    std::uint64_t wa, wb;
    std::memcpy(&wa, a + length - k - 8, 8);
    std::memcpy(&wb, b + length - k - 8, 8);
    if (const std::uint64_t differ = wa ^ wb; differ != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return k + static_cast<std::size_t>(std::countl_zero(differ)) / 8;
      else
        return k + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
    }
  }
  while (k < length && a[length - 1 - k] == b[length - 1 - k]) ++k;
  return k;
}

// How common a byte is in the texts the program searches (chat lines, JSON,
// names, messages), roughly: higher is more common. Only the speed depends
// on it, never an answer.
int commonness(unsigned char b) {
  static constexpr std::string_view kLowerByFrequency = "zqxjkvbpygfwmucldrhsnioate";
  if (b == ' ') return 255;
  if (b >= 'a' && b <= 'z') return 100 + static_cast<int>(kLowerByFrequency.find(static_cast<char>(b)));
  if (b >= 'A' && b <= 'Z') return 70;
  if (b >= '0' && b <= '9') return 80;
  if (b == '\n' || b == '"' || b == ',' || b == '.' || b == ':') return 90;
  if (b >= 0x80) return 50;  // UTF-8: common in many languages, rare in others
  if (b < 0x20 || b == 0x7F) return b == '\t' || b == '\r' ? 40 : 0;
  return 60;  // other punctuation
}

struct GreatestSuffix {
  std::size_t start;
  std::size_t period;
};

// The lexicographically greatest suffix of x, with bytes ordered as unsigned
// numbers or (reversed) the other way round, and its period.
GreatestSuffix greatest_suffix(std::string_view x, bool reversed) {
  const auto byte = [&](std::size_t at) {
    const auto b = static_cast<unsigned char>(x[at]);
    return reversed ? 255 - b : b;
  };
  // The suffix from `start` is the best so far; the one from `candidate`
  // agrees with it for `k` bytes.
  std::size_t start = 0, candidate = 1, k = 0, period = 1;
  while (candidate + k < x.size()) {
    const int a = byte(candidate + k);
    const int b = byte(start + k);
    if (a < b) {
      candidate += k + 1;
      k = 0;
      period = candidate - start;
    } else if (a == b) {
      if (k + 1 != period) {
        ++k;
      } else {
        candidate += period;
        k = 0;
      }
    } else {
      start = candidate;
      candidate = start + 1;
      k = 0;
      period = 1;
    }
  }
  return {start, period};
}

}  // namespace

Occurrences::Occurrences(std::string_view text, std::string_view sought) : text_(text), sought_(sought) {
  if (sought.empty()) return;
  // The critical factorization: of the two greatest suffixes, the later
  // one starts the right part, and its period is the text's period where
  // the left part repeats inside the right one.
  const GreatestSuffix ascending = greatest_suffix(sought, false);
  const GreatestSuffix descending = greatest_suffix(sought, true);
  const GreatestSuffix& later = ascending.start > descending.start ? ascending : descending;
  split_ = later.start;
  const std::size_t m = sought.size();
  if (later.period + split_ <= m && std::memcmp(sought.data(), sought.data() + later.period, split_) == 0) {
    periodic_ = true;
    shift_ = later.period;
  } else {
    shift_ = std::max(split_, m - split_) + 1;
  }
  // Among bytes as rare, the one at the split, which the search compares
  // first anyway.
  rare_at_ = split_;
  for (std::size_t at = 0; at < m; ++at)
    if (commonness(static_cast<unsigned char>(sought[at])) < commonness(static_cast<unsigned char>(sought[rare_at_])))
      rare_at_ = at;
}

std::size_t Occurrences::next(std::size_t from) {
  if (sought_.empty()) return npos;
  // Every window before window_ holds no occurrence at or after
  // valid_from_; a window further on starts with nothing known.
  if (from < valid_from_ || from > window_) {
    window_ = from;
    known_ = 0;
  }
  valid_from_ = from;
  return search();
}

std::size_t Occurrences::search() {
  const std::size_t n = text_.size();
  const std::size_t m = sought_.size();
  if (n < m) return npos;
  const std::size_t last = n - m;
  const char* const x = sought_.data();
  if (m == 1) {
    if (window_ > last) return npos;
    const void* hit = std::memchr(text_.data() + window_, x[0], n - window_);
    if (hit == nullptr) {
      window_ = n;
      return npos;
    }
    const auto found = static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
    window_ = found + 1;
    valid_from_ = found + 1;
    return found;
  }
  while (window_ <= last) {
    const char* const y = text_.data() + window_;
    if (known_ == 0 && y[rare_at_] != x[rare_at_]) {
      // Nor does any window up to the next one that has this byte there.
      const void* hit = std::memchr(y + rare_at_ + 1, x[rare_at_], last - window_);
      if (hit == nullptr) {
        window_ = last + 1;
        return npos;
      }
      window_ = static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data()) - rare_at_;
      continue;
    }
    const std::size_t right = std::max(split_, known_);
    const std::size_t matched = right + same_from_start(x + right, y + right, m - right);
    if (matched < m) {
      window_ += matched - split_ + 1;
      known_ = 0;
      continue;
    }
    const bool whole = known_ >= split_ || same_from_end(x + known_, y + known_, split_ - known_) == split_ - known_;
    const std::size_t found = window_;
    window_ += shift_;
    known_ = periodic_ ? m - shift_ : 0;
    if (whole) {
      valid_from_ = found + 1;
      return found;
    }
  }
  return npos;
}

std::size_t first_occurrence(std::string_view text, std::string_view sought, std::size_t from) {
  if (sought.empty() || from > text.size()) return std::string_view::npos;
  return Occurrences(text, sought).next(from);
}

}  // namespace rt::text
