// Percent-encoding of texts that go into URLs.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/utils/result.h"

namespace core {

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~")
// as %XX: for a query value or any text that must stay one piece.
std::string percent_encode(std::string_view text);

// Only the bytes that may never stand in a URL (controls, blanks, non-ASCII,
// quotes, angle brackets and the like) as %XX; the URL's own delimiters and
// existing escapes stay.
std::string percent_encode_unsafe(std::string_view text);

// A piece of an address template: text the user wrote, or a text inserted
// into it from a variable.
struct UrlPiece {
  std::string_view text;
  bool inserted = false;
};

// The address the pieces make. Where the written text has not yet fixed the
// scheme and host (the template is "$url$" or "$base$/api"), an insert gives
// the address and only what may never stand in a URL is escaped. Once it
// has, no insert may change what the written text fixed:
// - in a host that holds written text an insert adds letters, digits, "-"
//   and "_"; "." only in front of written host text (a subdomain); "/" only
//   where it ends the host the written text leaves open
//   ("https://api.example.com$path$"); in the port digits; in the user
//   part anything, escaped;
// - in the path "?", "#", "%", "\" and ";" are escaped, and an insert may
//   not make a "." or ".." segment (servers decode %2E, so escaping the dots
//   would not stop the climb);
// - after a "?" or "#" each insert is one value, every delimiter escaped.
// An insert that would change the host or climb fails the whole address.
Result<std::string> build_url(std::span<const UrlPiece> pieces);

}  // namespace core
