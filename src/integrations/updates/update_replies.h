// The release host: its addresses, the requests the program sends it, and
// its replies (the two update manifests, the downloads of an update's files
// and the patch notes), which go to the updater.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace net {
class HttpReplyRouter;
}

namespace integrations::updates {

class Updater;

// Whether updates may be fetched from the address: only over TLS, or in
// plain http from this machine itself (a local test host). The address is
// the release host's base (or any address under it).
bool update_address_allowed(std::string_view address);

// A GET of the release host (a manifest, patch notes, or a file when
// `download_path` is given, of at most `max_bytes`), never redirected off
// TLS; the request's id, or 0 (nothing sent) when the address is not
// allowed.
std::int64_t update_get(rt::Runtime& runtime, const std::string& url, const std::string& download_path = "",
                        std::uint64_t max_bytes = 0);
// The base address with a trailing '/'.
std::string update_base(const std::string& update_address);

// The "stable" a latest manifest without one gets.
inline constexpr const char* kDefaultStable = "5d41402abc4b2a76b9719d911017c592aa3f2c1e";

// Patch notes as the windows show them: each tab followed by "-" becomes
// the indent and a middle dot (U+30FB), then every other tab the indent.
std::string lay_out_notes(std::string_view text, std::string_view indent);
// The indent of the notes the release host sends.
inline constexpr std::string_view kRemoteNotesIndent = "   ";

// Sets the handlers of "Get Version", "Get Stable Version", "Updating" and
// "patch note", which hand what came to the updater.
void route_update_replies(net::HttpReplyRouter& router, Updater& updater);

}  // namespace integrations::updates
