// The release host's replies (the two update manifests, the downloads of
// an update's files and the patch notes), which go to the updater.
#pragma once

namespace net {
class HttpReplyRouter;
}

namespace integrations::updates {

class Updater;

// The "stable" a latest manifest without one gets.
inline constexpr const char* kDefaultStable = "5d41402abc4b2a76b9719d911017c592aa3f2c1e";

// Sets the handlers of "Get Version", "Get Stable Version", "Updating" and
// "patch note", which hand what came to the updater.
void route_update_replies(net::HttpReplyRouter& router, Updater& updater);

}  // namespace integrations::updates
