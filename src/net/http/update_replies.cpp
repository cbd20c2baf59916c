/*
 * Handles the four reply types of the updater. A "Get Version" reply yields the latest manifest,
 * whose handle travels as a number in the demand of a second request; the "Get Stable Version"
 * reply pairs it with the stable manifest and hands both to the update window. Download replies
 * become progress, failure or finish calls on UpdateWindows, and patch notes are reformatted
 * before they are shown. Only downloads act on progress reports; the other handlers wait for the
 * final reply.
 */
#include "net/http/update_replies.h"

#include "core/hashing/scramble.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "net/network.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/http/http.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace net {

namespace {

// The manifest of a reply: unscrambled and decoded, or kNoHandle (the user
// told) when it is no JSON object. The decoder wraps any other text as one
// entry, which no manifest is.
rt::Handle manifest_of(const UpdateReplyServices& services, const HttpReply& reply) {
  rt::Runtime& runtime = services.runtime;
  rt::MapStore& maps = runtime.maps();
  const std::string text =
      core::scr_hide_update(runtime.buffers(), maps.find(reply.reply, rt::http_key::kResult).to_text(), false);
  rt::Handle manifest = rt::json::decode(runtime, text);
  // The entry count is the whole test, so an object with a single key is turned away too.
  if (manifest != rt::kNoHandle && maps.size(manifest) == 1) {
    maps.destroy(manifest);
    manifest = rt::kNoHandle;
  }
  if (manifest == rt::kNoHandle)
    runtime.dialogs().show_message_async(core::src_lan_message(services.core, "generalAlerts", "noTLS"));
  return manifest;
}

void get_version(const UpdateReplyServices& services, const HttpReply& reply) {
  if (!reply.final) return;
  const rt::Handle latest = manifest_of(services, reply);
  if (latest == rt::kNoHandle) return;
  rt::MapStore& maps = services.runtime.maps();
  if (!maps.has(latest, "stable")) maps.set(latest, "stable", kDefaultStable);
  Network& network = services.network;
  // No second request can be made, so nobody will take over the manifest and it is freed here. The
  // emptiness test also guards url.back() below.
  if (!network.http || !maps.exists(network.http_demands) || services.update_address.empty()) {
    maps.destroy(latest);
    return;
  }
  std::string url = services.update_address;
  if (url.back() != '/') url += '/';
  const std::int64_t id = network.http->http_get(url + "previous/update.txt");
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", "Get Stable Version");
  // A plain value: the demand's disposal leaves the manifest alone.
  maps.set(demand, "current", static_cast<double>(latest));
  maps.set_map(network.http_demands, static_cast<double>(id), demand);
}

void get_stable_version(const UpdateReplyServices& services, const HttpReply& reply) {
  if (!reply.final) return;
  rt::MapStore& maps = services.runtime.maps();
  const rt::Value current = maps.find(reply.demand, "current");
  // The demand holds only a number, which does not keep the map alive, hence the check that it
  // still exists.
  const rt::Handle latest = current.is_number() && maps.exists(current.handle()) ? current.handle() : rt::kNoHandle;
  const rt::Handle stable = manifest_of(services, reply);
  // The window needs both manifests and takes ownership only in the call below, so whichever one
  // is present is freed here.
  if (stable == rt::kNoHandle || latest == rt::kNoHandle) {
    if (stable != rt::kNoHandle) maps.destroy(stable);
    if (latest != rt::kNoHandle) maps.destroy(latest);
    return;
  }
  maps.set(stable, "beta", false);
  services.windows.open_update_window(stable, latest);
}

void updating(const UpdateReplyServices& services, const HttpReply& reply) {
  rt::MapStore& maps = services.runtime.maps();
  if (!reply.final) {
    // 512 bytes of an announced 2048 give 0.25; with a length of -1 the same bytes give -512.
    services.windows.download_progress(maps.find(reply.demand, "file"),
                                       maps.find(reply.reply, rt::http_key::kSizeDownloaded).real() /
                                           maps.find(reply.reply, rt::http_key::kContentLength).real());
    return;
  }
  // A download that got no reply arrives here as well, with status -1, and counts as failed.
  if (maps.find(reply.reply, rt::http_key::kStatus).real() != 0) {
    services.windows.download_failed();
    services.alerts.scr_alert(core::src_lan_message(services.core, "generalAlerts", "updateFailed"));
    return;
  }
  services.windows.download_finished();
}

void patch_note(const UpdateReplyServices& services, const HttpReply& reply) {
  if (!reply.final) return;
  services.windows.show_patch_notes(
      patch_note_text(services.runtime.maps().find(reply.reply, rt::http_key::kResult).to_text()));
}

}  // namespace

std::string patch_note_text(std::string_view body) {
  std::string text;
  text.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\t') {
      text += body[i];
    } else if (i + 1 < body.size() && body[i + 1] == '-') {
      // The hyphen is consumed with its tab: a tab followed by "- Fix" becomes three spaces, the
      // dot and " Fix". A tab that ends the text takes the branch below.
      text += "   \xE3\x83\xBB";
      ++i;
    } else {
      text += "   ";
    }
  }
  return text;
}

// Each handler keeps its own copy of `services`, but that copy holds references, so what they
// refer to must outlive the handlers.
void route_update_replies(HttpReplyRouter& router, UpdateReplyServices services) {
  router.set_handler("Get Version", [services](const HttpReply& reply) { get_version(services, reply); });
  router.set_handler("Get Stable Version", [services](const HttpReply& reply) { get_stable_version(services, reply); });
  router.set_handler("Updating", [services](const HttpReply& reply) { updating(services, reply); });
  router.set_handler("patch note", [services](const HttpReply& reply) { patch_note(services, reply); });
}

}  // namespace net
