#include "integrations/updates/release_host.h"

#include <cctype>

#include "runtime/http/http.h"
#include "runtime/runtime.h"

namespace integrations::updates {

namespace {

constexpr const char* kMiddleDot = "\xE3\x83\xBB";

}  // namespace

std::int64_t update_get(rt::Runtime& runtime, const std::string& url, const std::string& download_path,
                        std::uint64_t max_bytes, bool keep_cut_text) {
  if (!update_address_allowed(url)) return 0;
  rt::HttpRequest request;
  request.url = url;
  request.download_path = download_path;
  request.max_body_bytes = max_bytes;
  request.keep_cut_text = keep_cut_text;
  request.https_redirects_only = true;
  // A release file may be large and the line slow, but not without end.
  request.timeout_ms = download_path.empty() ? 60000 : kDownloadTimeoutMs;
  return runtime.http().request(std::move(request));
}

std::string notes_cut_with(std::string notes, std::string_view note) {
  // Back over the continuation bytes to the last character's lead; a lead
  // whose sequence the cut shortened goes with it.
  std::size_t lead = notes.size();
  for (int back = 0; back < 3 && lead > 0 && (static_cast<unsigned char>(notes[lead - 1]) & 0xC0) == 0x80; ++back) --lead;
  if (lead > 0) {
    const auto first = static_cast<unsigned char>(notes[lead - 1]);
    const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (notes.size() - (lead - 1) < length) notes.resize(lead - 1);
  }
  notes += "\n\n";
  notes += note;
  return notes;
}

std::string update_base(const std::string& update_address) {
  if (update_address.empty() || update_address.back() == '/') return update_address;
  return update_address + "/";
}

bool update_address_allowed(std::string_view address) {
  const auto starts = [&](std::string_view prefix) {
    if (address.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(address[i])) != prefix[i]) return false;
    return true;
  };
  if (starts("https://")) return address.size() > 8;
  if (!starts("http://")) return false;
  // Plain http only to this machine: the whole authority is a loopback host
  // with an optional port (no user part that would name another host).
  std::string_view authority = address.substr(7);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  for (std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
    if (authority.substr(0, host.size()) != host) continue;
    const std::string_view port = authority.substr(host.size());
    if (port.empty()) return true;
    return port.size() > 1 && port[0] == ':' &&
           port.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
  }
  return false;
}

std::string lay_out_notes(std::string_view text, std::string_view indent) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\t') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '-') {
      out += indent;
      out += kMiddleDot;
      ++i;
    } else {
      out += indent;
    }
  }
  return out;
}

}  // namespace integrations::updates
