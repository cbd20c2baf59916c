/*
 * Vets an address and passes it to xdg-open through the launcher it is given. url_refusal_of finds
 * the first rule the address breaks, url_refusal words it, and open_url launches only when that
 * wording is empty. Inserted spans mark parts of the address that came from other text and face
 * extra rules.
 */
#include "runtime/system/open_url.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "platform/shell.h"

namespace rt {

namespace {

void set_error(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

}  // namespace

// One past the first ':' or '/', else the whole length: 5 for "file:/a", 4 for "doc/a", 6 for
// "readme".
std::size_t url_kind_end(std::string_view url) {
  const std::size_t delimiter = url.find_first_of(":/");
  return delimiter == std::string_view::npos ? url.size() : delimiter + 1;
}

bool is_web_address(std::string_view url) {
  // A '/' met first rules out a scheme, so "a/b:c" is no web address.
  const std::size_t colon = url.find_first_of(":/");
  if (colon == std::string_view::npos || url[colon] != ':') return false;
  std::string scheme(url.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "http" || scheme == "https";
}

UrlRefusal url_refusal_of(const std::string& url, const std::vector<InsertedSpan>& inserted) {
  if (url.empty()) return UrlRefusal::Empty;
  // xdg-open takes "--help" and its like as its own options.
  if (url.front() == '-') return UrlRefusal::ReadAsOption;
  // Unsigned, so that UTF-8 bytes from 0x80 up can't compare as negative and be refused.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return UrlRefusal::ControlCharacter;
  // Comes before the span checks, so a web address passes even when its start was inserted.
  if (is_web_address(url)) return UrlRefusal::None;
  const std::size_t kind_end = url_kind_end(url);
  // In "file:/a" a span beginning at 4 is refused, one at 5 goes on.
  for (const InsertedSpan& span : inserted)
    if (span.begin < kind_end) return UrlRefusal::NotWebAddress;
  if (insert_brings_dot_dot(url, inserted)) return UrlRefusal::LeavesFolder;
  if (insert_ends_address(url, inserted)) return UrlRefusal::EndedByInsert;
  return UrlRefusal::None;
}

std::string url_refusal(const std::string& url, const std::vector<InsertedSpan>& inserted) {
  switch (url_refusal_of(url, inserted)) {
    case UrlRefusal::None: return "";
    case UrlRefusal::Empty: return "the address is empty";
    case UrlRefusal::ReadAsOption: return "the address begins with '-' and would be read as an option";
    case UrlRefusal::ControlCharacter: return "the address holds a control character";
    case UrlRefusal::NotWebAddress:
      return "its start came from an inserted text, which may give only a web address (http or https)";
    case UrlRefusal::LeavesFolder: return "an inserted text would leave the folder written before it (\"..\")";
    case UrlRefusal::EndedByInsert:
      return "an inserted text would end the address before the text written after it (\"#\", \"?\", \"\\c\" and the like)";
  }
  // An enumerator without a case above would end here, and open_url reads the empty text as
  // permission.
  return "";
}

bool start_detached(const std::vector<std::string>& argv, std::string* error) {
  const platform::StartResult started = platform::start_program(argv);
  if (!started.started) set_error(error, started.error);
  return started.started;
}

bool open_url(const std::string& url, std::string* error, const UrlLauncher& launcher) {
  const std::string why = url_refusal(url);
  if (!why.empty()) {
    set_error(error, "cannot open '" + url + "': " + why);
    return false;
  }
  const std::vector<std::string> argv = {"xdg-open", url};
  // Collected separately so the address can be put before the launcher's reason.
  std::string message;
  const bool started = launcher(argv, &message);
  if (!started) {
    set_error(error, "cannot open '" + url + "': " + message);
    return false;
  }
  return true;
}

}  // namespace rt
