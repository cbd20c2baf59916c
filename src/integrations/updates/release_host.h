// The release host: its addresses, the GET every request to it is, and the
// layout of the patch notes it serves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {
class Runtime;
}

namespace integrations::updates {

// Whether updates may be fetched from the address: only over TLS, or in
// plain http from this machine itself (a local test host). The address is
// the release host's base (or any address under it).
bool update_address_allowed(std::string_view address);

// A GET of the release host (a manifest, patch notes, or a file when
// `download_path` is given, of at most `max_bytes`), never redirected off
// TLS; the request's id, or 0 (nothing sent) when the address is not
// allowed.
// With keep_cut_text, a text longer than max_bytes comes cut at it (the
// reply says "too_large") instead of failing.
std::int64_t update_get(rt::Runtime& runtime, const std::string& url, const std::string& download_path = "",
                        std::uint64_t max_bytes = 0, bool keep_cut_text = false);
// The most a manifest may bring. A real one is a few kilobytes: two file
// tables of a few hundred files each.
inline constexpr std::uint64_t kMaxManifestBytes = std::uint64_t{4} << 20;
// The most values its JSON may make, the file tables' texts counting one
// each.
inline constexpr std::size_t kMaxManifestValues = 4096;
// The longest one release file may take to arrive, however it trickles.
inline constexpr int kDownloadTimeoutMs = 30 * 60 * 1000;
// The base address with a trailing '/'.
std::string update_base(const std::string& update_address);

// Patch notes as the windows show them: each tab followed by "-" becomes
// the indent and a middle dot (U+30FB), then every other tab the indent.
std::string lay_out_notes(std::string_view text, std::string_view indent);
// The most of the latest patch notes taken from the release host; the rest
// is left there, and the window says so.
inline constexpr std::uint64_t kMaxPatchNotesBytes = std::uint64_t{256} * 1024;
// Notes the limit cut anywhere, ended after their last whole character,
// with the note on a line of its own.
std::string notes_cut_with(std::string notes, std::string_view note);
// The indent of the notes the release host sends.
inline constexpr std::string_view kRemoteNotesIndent = "   ";

}  // namespace integrations::updates
