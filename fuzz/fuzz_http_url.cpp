// The URL of an HTTP Request built from a written template and inserted
// texts (chat values): whatever the inserts hold, the host and the path the
// written text fixed stay, no query or fragment comes from an insert, and no
// insert makes a "." or ".." segment.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/percent_encoding.h"

namespace {

struct Template {
  std::vector<std::string_view> written;  // the written text around each insert
  bool (*host_kept)(std::string_view authority);
  std::string_view path_prefix;
};

bool label_text(std::string_view text) {
  for (const char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
          c == '.'))
      return false;
  return true;
}

bool digits(std::string_view text) { return text.find_first_not_of("0123456789") == std::string_view::npos; }

const Template kTemplates[] = {
    {{"https://api.example.com/v1/", "/items/", "?key=", "&x=1#", ""},
     [](std::string_view a) { return a == "api.example.com"; },
     "/v1/"},
    {{"https://", ".example.com/x/", ""},
     [](std::string_view a) { return a.ends_with(".example.com") && label_text(a); },
     "/x/"},
    {{"https://api.example.com", "/y/", ""}, [](std::string_view a) { return a == "api.example.com"; }, "/"},
    {{"http://192.168.1.", ":8080/api/", ""},
     [](std::string_view a) {
       return a.starts_with("192.168.1.") && a.ends_with(":8080") && label_text(a.substr(10, a.size() - 15)) &&
              a.substr(10, a.size() - 15).find('.') == std::string_view::npos;
     },
     "/api/"},
    {{"http://localhost:", "/api/", ""},
     [](std::string_view a) { return a.starts_with("localhost:") && digits(a.substr(10)); },
     "/api/"},
    {{"https://bot:", "@api.example.com/", ""},
     [](std::string_view a) { return a.ends_with("@api.example.com") && a.find('@') == a.size() - 16; },
     "/"},
};

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Whether the path, read as a server reads it, holds a "." or ".." segment.
bool dot_segment(std::string_view path) {
  std::string segment;
  bool parameters = false;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    char c = i < path.size() ? path[i] : '/';
    if (c == '%' && i + 2 < path.size() && hex(path[i + 1]) >= 0 && hex(path[i + 2]) >= 0) {
      c = static_cast<char>(hex(path[i + 1]) * 16 + hex(path[i + 2]));
      i += 2;
    }
    if (c == '/' || c == '\\') {
      if (segment == "." || segment == "..") return true;
      segment.clear();
      parameters = false;
    } else if (c == ';') {
      parameters = true;
    } else if (!parameters) {
      segment += c;
    }
  }
  return false;
}

std::size_t count(std::string_view text, std::string_view characters) {
  std::size_t n = 0;
  for (const char c : text) n += characters.find(c) != std::string_view::npos;
  return n;
}

std::string_view query_of(std::string_view url) { return url.substr(std::min(url.find_first_of("?#"), url.size())); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const Template& chosen = kTemplates[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kTemplates) - 1)];
  std::vector<std::string> inserts;
  std::vector<core::UrlPiece> pieces;
  std::string written;
  for (std::size_t i = 0; i < chosen.written.size(); ++i) {
    if (i > 0) inserts.push_back(input.ConsumeRandomLengthString(64));
    written += chosen.written[i];
  }
  for (std::size_t i = 0; i < chosen.written.size(); ++i) {
    if (i > 0) pieces.push_back({inserts[i - 1], true});
    pieces.push_back({chosen.written[i], false});
  }
  const core::Result<std::string> built = core::build_url(pieces);
  if (!built) return 0;
  const std::string_view url = built.value();
  const std::size_t authority = url.find("://") + 3;
  const std::size_t path = std::min(url.find_first_of("/?#", authority), url.size());
  const std::size_t query = std::min(url.find_first_of("?#", path), url.size());
  if (!chosen.host_kept(url.substr(authority, path - authority))) std::abort();
  if (!url.substr(path).starts_with(chosen.path_prefix)) std::abort();
  if (dot_segment(url.substr(path, query - path))) std::abort();
  // Every "?" and "#" is one the user wrote, and so is every "&" and "=" of
  // the query ("&" and "=" in a path insert mean nothing).
  if (count(url, "?#") != count(written, "?#") || count(query_of(url), "&=") != count(query_of(written), "&="))
    std::abort();
  return 0;
}
