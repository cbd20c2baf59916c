#include "core/utils/percent_encoding.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace core {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The delimiters and sub-delimiters of a URL, and "%" of its escapes.
bool url_character(unsigned char c) {
  return unreserved(c) || (c != '\0' && std::strchr(":/?#[]@!$&'()*+,;=%", c) != nullptr);
}

template <typename Keep>
std::string encode(std::string_view text, Keep keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (keep(byte)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

constexpr std::size_t kNone = std::string_view::npos;

bool letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool label_character(unsigned char c) { return letter(c) || digit(c) || c == '-' || c == '_'; }

// What an insert in the path keeps: no "?" or "#" to start a query, no "%"
// to spell an escape, no "\" that some servers read as "/", no ";" that
// some read as the start of a segment's parameters.
bool path_character(unsigned char c) {
  return unreserved(c) || (c != '\0' && std::strchr("/!$&'()*+,=:@", c) != nullptr);
}

int hex_value(unsigned char c) {
  if (digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Where each byte of an address being built came from: the written text,
// an insert that gives the address, or an insert kept to its place.
enum class Origin : unsigned char { written, address, kept };

struct Address {
  std::string text;
  std::vector<Origin> origin;

  void add(std::string_view piece, Origin from) {
    text.append(piece);
    origin.insert(origin.end(), piece.size(), from);
  }
  bool written_from(std::size_t at) const {
    return std::find(origin.begin() + static_cast<std::ptrdiff_t>(at), origin.end(), Origin::written) != origin.end();
  }
};

// Where the authority begins: after "scheme://"; at 0 when the address has
// no scheme (it is read as a host); kNone while the text could still become
// "scheme://".
std::size_t authority_start(std::string_view url) {
  std::size_t i = 0;
  while (i < url.size()) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (!letter(c) && (i == 0 || !(digit(c) || c == '+' || c == '-' || c == '.'))) break;
    ++i;
  }
  const std::string_view rest = url.substr(i);
  if (i > 0 && rest.starts_with("://")) return i + 3;
  if (std::string_view("://").starts_with(rest) && (i > 0 || rest.empty())) return kNone;
  return 0;
}

enum class Region { open, authority, path, query };

Region region_at_end(std::string_view url, std::size_t& authority) {
  authority = authority_start(url);
  if (authority == kNone) return Region::open;
  const std::size_t end = url.find_first_of("/?#", authority);
  if (end == kNone) return Region::authority;
  return url.find_first_of("?#", end) == kNone ? Region::path : Region::query;
}

// The written text after piece `index`, up to where it ends the authority.
std::string written_authority_after(std::span<const UrlPiece> pieces, std::size_t index) {
  std::string after;
  for (std::size_t i = index + 1; i < pieces.size(); ++i) {
    if (pieces[i].inserted) continue;
    const std::size_t end = pieces[i].text.find_first_of("/?#");
    after.append(pieces[i].text.substr(0, end));
    if (end != kNone) break;
  }
  return after;
}

// Whether the authority from `host` on has reached its port (a ":" outside
// the brackets of an IPv6 address).
bool port_begun(std::string_view url, std::size_t host) {
  bool bracket = false;
  for (const char c : url.substr(host)) {
    if (c == '[') bracket = true;
    if (c == ']') bracket = false;
    if (c == ':' && !bracket) return true;
  }
  return false;
}

Result<> add_to_authority(Address& url, std::size_t authority, std::string_view insert, std::string_view written_after) {
  const Failure changes_host = fail("an inserted text would change the host of the address");
  // An authority made of inserts alone: the template lets a variable name it.
  if (!url.written_from(authority) && written_after.empty()) {
    url.add(percent_encode_unsafe(insert), Origin::address);
    return {};
  }
  if (written_after.find('@') != kNone) {  // the user part, which the server decodes as such
    url.add(percent_encode(insert), Origin::kept);
    return {};
  }
  const std::size_t at = url.text.rfind('@');
  const std::size_t host = at == kNone || at < authority ? authority : at + 1;
  if (port_begun(url.text, host)) {
    if (!std::all_of(insert.begin(), insert.end(), [](char c) { return digit(static_cast<unsigned char>(c)); }))
      return changes_host;
    url.add(insert, Origin::kept);
    return {};
  }
  const std::string_view host_after = written_after.substr(0, written_after.find(':'));
  if (!url.written_from(host) && host_after.empty()) {
    url.add(percent_encode_unsafe(insert), Origin::address);
    return {};
  }
  // Right after a written label, with no written host text to follow, the
  // written host is whole: anything but a path would lengthen it.
  const bool host_complete = host_after.empty() && !url.text.empty() && url.origin.back() == Origin::written &&
                             label_character(static_cast<unsigned char>(url.text.back()));
  // Host names are decoded before they are looked up, so an escape would not
  // keep a "." from making a label: a character that may not stand here
  // fails the address.
  std::size_t end = 0;
  for (; end < insert.size(); ++end) {
    const auto c = static_cast<unsigned char>(insert[end]);
    if (c == '/' && written_after.empty()) break;
    if (host_complete || !(label_character(c) || (c == '.' && !host_after.empty()))) return changes_host;
  }
  url.add(insert.substr(0, end), Origin::kept);
  url.add(encode(insert.substr(end), path_character), Origin::kept);
  return {};
}

// Whether an insert made a "." or ".." segment in the path as a server reads
// it: escapes decoded, "\" taken for "/", a segment's ";" parameters cut off.
bool climbs(const Address& url) {
  const std::size_t authority = authority_start(url.text);
  if (authority == kNone) return false;
  const std::size_t path = url.text.find_first_of("/?#", authority);
  if (path == kNone || url.text[path] != '/') return false;
  const std::size_t end = std::min(url.text.find_first_of("?#", path), url.text.size());
  std::string segment;  // its first three characters are enough to tell
  bool from_insert = false;
  bool parameters = false;
  for (std::size_t i = path; i <= end; ++i) {
    char c = '/';
    if (i < end) {
      c = url.text[i];
      from_insert |= url.origin[i] == Origin::kept;
      if (c == '%' && i + 2 < end && hex_value(static_cast<unsigned char>(url.text[i + 1])) >= 0 &&
          hex_value(static_cast<unsigned char>(url.text[i + 2])) >= 0) {
        c = static_cast<char>(hex_value(static_cast<unsigned char>(url.text[i + 1])) * 16 +
                              hex_value(static_cast<unsigned char>(url.text[i + 2])));
        from_insert |= url.origin[i + 1] == Origin::kept || url.origin[i + 2] == Origin::kept;
        i += 2;
      }
    }
    if (c == '/' || c == '\\') {
      if (from_insert && (segment == "." || segment == "..")) return true;
      segment.clear();
      from_insert = parameters = false;
    } else if (c == ';') {
      parameters = true;
    } else if (!parameters && segment.size() < 3) {
      segment += c;
    }
  }
  return false;
}

}  // namespace

std::string percent_encode(std::string_view text) { return encode(text, unreserved); }

std::string percent_encode_unsafe(std::string_view text) { return encode(text, url_character); }

Result<std::string> build_url(std::span<const UrlPiece> pieces) {
  Address url;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const UrlPiece& piece = pieces[i];
    if (!piece.inserted) {
      url.add(piece.text, Origin::written);
      continue;
    }
    std::size_t authority = 0;
    switch (region_at_end(url.text, authority)) {
      case Region::open:
        url.add(percent_encode_unsafe(piece.text), Origin::address);
        break;
      case Region::authority:
        if (Result<> added = add_to_authority(url, authority, piece.text, written_authority_after(pieces, i)); !added)
          return added.failure();
        break;
      case Region::path:
        url.add(encode(piece.text, path_character), Origin::kept);
        break;
      case Region::query:
        url.add(percent_encode(piece.text), Origin::kept);
        break;
    }
  }
  if (climbs(url)) return fail("an inserted text would climb out of the path of the address");
  return std::move(url.text);
}

}  // namespace core
