// An address for Open URL of any bytes, a part of it given by an insert: an
// address all written is refused only for what the opener would misread;
// an insert never lifts a refusal, nor does giving more of it; any ".."
// segment the insert brings, as written or percent-decoded, is refused; and
// so is an insert that ends a file:/// address before text written after
// it: the address's first '#' or '?', or a \c that echo meets first.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "runtime/system/open_url.h"

namespace {

struct Byte {
  char c;
  bool inserted;
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<Byte> percent_decoded(const std::vector<Byte>& in) {
  std::vector<Byte> out;
  for (std::size_t i = 0; i < in.size();) {
    if (in[i].c == '%' && i + 2 < in.size() && hex_value(in[i + 1].c) >= 0 && hex_value(in[i + 2].c) >= 0) {
      out.push_back({static_cast<char>(hex_value(in[i + 1].c) * 16 + hex_value(in[i + 2].c)),
                     in[i].inserted || in[i + 1].inserted || in[i + 2].inserted});
      i += 3;
    } else {
      out.push_back(in[i++]);
    }
  }
  return out;
}

// A plain ".." segment that the insert gives a byte of, or an end of. One
// that follows a '#' is left out: it is a fragment's to a reader of URLs and
// part of a name to one of paths, and a printf directive just before the '#'
// takes its dots too ("%2#..#").
bool inserted_dot_dot(const std::vector<Byte>& bytes) {
  bool before = false;
  bool after_hash = false;
  for (std::size_t start = 0; start <= bytes.size();) {
    std::size_t end = start;
    while (end < bytes.size() && bytes[end].c != '/' && bytes[end].c != '?' && bytes[end].c != '#') ++end;
    const bool after = end < bytes.size() && bytes[end].inserted;
    if (!after_hash && end - start == 2 && bytes[start].c == '.' && bytes[start + 1].c == '.' &&
        (before || after || bytes[start].inserted || bytes[start + 1].inserted))
      return true;
    before = after;
    after_hash = end < bytes.size() && bytes[end].c == '#';
    start = end + 1;
  }
  return false;
}

// Whether the insert gives the address's first '#' or '?' with a written
// byte after it, or a \c that echo reads before either, with a written
// byte after it before the first '#'.
bool inserted_end(const std::vector<Byte>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i].c;
    const bool end = c == '#' || c == '?';
    const char next = i + 1 < bytes.size() ? bytes[i + 1].c : 0;
    if (c == '\\' && next == '\\') {
      ++i;  // echo makes the pair one backslash
      continue;
    }
    const bool stop = c == '\\' && next == 'c';
    if (end || stop) {
      if (!bytes[i].inserted || (stop && !bytes[i + 1].inserted)) return false;
      // xdg-open cuts the address at its first '#' before echo reads it.
      for (std::size_t after = i + (stop ? 2 : 1); after < bytes.size() && !(stop && bytes[after].c == '#'); ++after)
        if (!bytes[after].inserted) return true;
      return false;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 65536) return 0;
  const std::string url(fuzz::text_of(data + 2, size - 2));
  const std::size_t begin = url.empty() ? 0 : data[0] % (url.size() + 1);
  const std::size_t end = begin + data[1] % (url.size() - begin + 1);
  const std::vector<rt::InsertedSpan> part = {{begin, end}}, whole = {{0, url.size()}};

  const rt::UrlRefusal written = rt::url_refusal_of(url);
  fuzz::check(written != rt::UrlRefusal::NotWebAddress && written != rt::UrlRefusal::LeavesFolder &&
              written != rt::UrlRefusal::EndedByInsert);
  const rt::UrlRefusal given = rt::url_refusal_of(url, part);
  if (written != rt::UrlRefusal::None) fuzz::check(given == written);
  if (given != rt::UrlRefusal::None) fuzz::check(rt::url_refusal_of(url, whole) != rt::UrlRefusal::None);
  fuzz::check(rt::url_refusal(url, part).empty() == (given == rt::UrlRefusal::None));

  if (given != rt::UrlRefusal::None || rt::is_web_address(url)) return 0;
  std::vector<Byte> bytes;
  for (std::size_t i = 0; i < url.size(); ++i) bytes.push_back({url[i], i >= begin && i < end});
  fuzz::check(!inserted_dot_dot(bytes) && !inserted_dot_dot(percent_decoded(bytes)));
  if (url.starts_with("file:///") && begin >= 8) fuzz::check(!inserted_end(bytes));
  return 0;
}
