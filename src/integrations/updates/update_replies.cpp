/*
 * Turns the release host's answers into calls on the updater. Version checking takes two requests:
 * the first reply's manifest travels as a number inside the second request's demand, and the
 * second reply joins the two and opens the window. Until that hand-over the manifests belong to
 * these handlers, which free them on every path that stops early. Download replies also report
 * progress on the way, while the others act only on a final reply.
 */
#include "integrations/updates/update_replies.h"

#include "core/hashing/scramble.h"
#include "core/texts/texts.h"
#include "integrations/updates/release_host.h"
#include "integrations/updates/updater.h"
#include "net/http/http_router.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/http/http.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace integrations::updates {

namespace {

// The manifest of a reply: unscrambled and decoded, or kNoHandle (the user
// told) when it is no JSON object. The decoder wraps any other text as one
// entry, which no manifest is.
rt::Handle manifest_of(UpdateServices& services, const net::HttpReply& reply) {
  rt::Runtime& runtime = services.runtime;
  rt::MapStore& maps = runtime.maps();
  const std::string text =
      core::scr_hide_update(runtime.buffers(), maps.find(reply.reply, rt::http_key::kResult).to_text(), false);
  rt::Handle manifest = rt::json::decode(runtime, text, kMaxManifestValues);
  // Text such as `hello` decodes to a map with one entry, so the size tells it from a manifest. An
  // empty object has size 0 and passes this test.
  if (manifest != rt::kNoHandle && maps.size(manifest) == 1) {
    maps.destroy(manifest);
    manifest = rt::kNoHandle;
  }
  if (manifest == rt::kNoHandle)
    runtime.dialogs().show_message_async(core::src_lan_message(services.core, "generalAlerts", "noTLS"),
                                         rt::Side::Program);
  return manifest;
}

void get_version(Updater& updater, const net::HttpReply& reply) {
  if (!reply.final) return;
  UpdateServices& services = updater.services();
  const rt::Handle latest = manifest_of(services, reply);
  if (latest == rt::kNoHandle) return;
  rt::MapStore& maps = services.runtime.maps();
  // Filled in after manifest_of has counted the entries, so the default cannot make a one-entry
  // map look like a manifest.
  if (!maps.has(latest, "stable")) maps.set(latest, "stable", kDefaultStable);
  // Without the demands map nothing could carry the manifest to the second reply, so the request
  // is not sent; 0 then takes the same path as a request that failed to start.
  const std::int64_t id = maps.exists(services.http_demands)
                              ? update_get(services.runtime, update_base(services.update_address) + "previous/update.txt",
                                           "", kMaxManifestBytes)
                              : 0;
  if (id == 0) {
    // No demand refers to the manifest yet, so it has to be freed here.
    maps.destroy(latest);
    return;
  }
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", "Get Stable Version");
  // A plain value: the demand's disposal leaves the manifest alone.
  maps.set(demand, "current", static_cast<double>(latest));
  maps.set_map(services.http_demands, static_cast<double>(id), demand);
}

void get_stable_version(Updater& updater, const net::HttpReply& reply) {
  if (!reply.final) return;
  UpdateServices& services = updater.services();
  rt::MapStore& maps = services.runtime.maps();
  const rt::Value current = maps.find(reply.demand, "current");
  // The demand holds only a number, which does not keep the map alive; hence the check that it
  // still exists.
  const rt::Handle latest = current.is_number() && maps.exists(current.handle()) ? current.handle() : rt::kNoHandle;
  const rt::Handle stable = manifest_of(services, reply);
  // The window needs both manifests. When one is missing the other is freed here, since
  // open_update_window, which would have taken it, is not reached.
  if (stable == rt::kNoHandle || latest == rt::kNoHandle) {
    if (stable != rt::kNoHandle) maps.destroy(stable);
    if (latest != rt::kNoHandle) maps.destroy(latest);
    return;
  }
  maps.set(stable, "beta", false);
  updater.open_update_window(stable, latest);
}

void updating(Updater& updater, const net::HttpReply& reply) {
  UpdateServices& services = updater.services();
  rt::MapStore& maps = services.runtime.maps();
  const rt::Value file = maps.find(reply.demand, "file");
  // An unfinished reply reports a fraction: 50 bytes of an announced 200 give 0.25.
  if (!reply.final) {
    updater.download_progress(file, maps.find(reply.reply, rt::http_key::kSizeDownloaded).real() /
                                        maps.find(reply.reply, rt::http_key::kContentLength).real());
    return;
  }
  // This is the transfer's status, not the server's code: a 404 page that arrived whole counts as
  // ok here.
  const bool ok = maps.find(reply.reply, rt::http_key::kStatus).real() == 0;
  // Raised here and not in the windows' own handling, so this alert comes once per failed file
  // however many windows are open.
  if (!ok) services.alerts.scr_alert(core::src_lan_message(services.core, "generalAlerts", "updateFailed"));
  updater.download_ended(file, ok, maps.find(reply.reply, rt::http_key::kTooLarge).truthy());
}

void patch_note(Updater& updater, const net::HttpReply& reply) {
  if (!reply.final) return;
  UpdateServices& services = updater.services();
  rt::MapStore& maps = services.runtime.maps();
  // An error page is no patch notes: the window says why instead.
  const bool ok = maps.find(reply.reply, rt::http_key::kStatus).real() == 0;
  const double http_status = maps.find(reply.reply, rt::http_key::kHttpStatus).real();
  // Both tests are needed: a 404 page has transfer status 0 and is reported with its code, while a
  // broken transfer gives the plain "notFetched" text, as its code would say nothing useful.
  if (!ok || http_status < 200 || http_status >= 300) {
    updater.patch_notes_failed(
        ok ? core::src_lan_message(services.core, "PatchNotes", "hostAnswered",
                                   std::to_string(static_cast<int>(http_status)))
           : core::src_lan_message(services.core, "PatchNotes", "notFetched"));
    return;
  }
  std::string notes = maps.find(reply.reply, rt::http_key::kResult).to_text();
  const bool cut = maps.find(reply.reply, rt::http_key::kTooLarge).truthy();
  // A body cut at the limit is still shown, with the remark added before the layout so that it is
  // laid out with the rest.
  if (cut) {
    notes = notes_cut_with(std::move(notes), core::src_lan_message(services.core, "PatchNotes", "cut"));
  }
  updater.show_patch_notes(lay_out_notes(notes, kRemoteNotesIndent));
}

}  // namespace

// The names must match the "type" texts put into the demands, for example by get_version and
// request_patch_notes. The handlers keep a reference to the updater, so it must outlive their use
// by the router.
void route_update_replies(net::HttpReplyRouter& router, Updater& updater) {
  router.set_handler("Get Version", [&updater](const net::HttpReply& reply) { get_version(updater, reply); });
  router.set_handler("Get Stable Version", [&updater](const net::HttpReply& reply) { get_stable_version(updater, reply); });
  router.set_handler("Updating", [&updater](const net::HttpReply& reply) { updating(updater, reply); });
  router.set_handler("patch note", [&updater](const net::HttpReply& reply) { patch_note(updater, reply); });
}

}  // namespace integrations::updates
