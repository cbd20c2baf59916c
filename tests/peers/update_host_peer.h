// A fake release host on loopback, over real HTTP: the folders "latest/"
// and "previous/" with their manifests "update.txt" (served in the
// scrambled form the program unscrambles), the release files and the patch
// notes. A path can be told to answer badly: 404, without a length, cut off
// before its declared length, slowly (to see the progress), with a
// redirect to another address, only once the test lets it go, or gzipped
// with "Content-Encoding: gzip" whether asked for or not (a small body
// that decodes to a large one).
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "peers/loopback_peers.h"

namespace test_peers {

enum class UpdateFault { NotFound, NoLength, CutOff, Slow, Redirect, Held, Gzipped };

class UpdateHostPeer {
 public:
  // scramble: the manifest's text to its served form.
  explicit UpdateHostPeer(std::function<std::string(const std::string&)> scramble);
  ~UpdateHostPeer();

  // The base address, ending with '/'.
  std::string url() const { return peer_.url("/"); }
  // folder: "latest" or "previous".
  void set_manifest(const std::string& folder, const std::string& json);
  void set_file(const std::string& folder, const std::string& remote_path, const std::string& bytes);
  void set_patch_notes(const std::string& text);
  // path: below the host, as "latest/x64/DRUVO Core.exe"; redirect_to for
  // UpdateFault::Redirect.
  void set_fault(const std::string& path, UpdateFault fault, const std::string& redirect_to = "");
  void clear_faults();
  // Held answers go out from now on.
  void let_go();
  // The paths asked for, decoded, in order.
  std::vector<std::string> asked() const;
  // The requests as they came.
  std::vector<PeerRequest> requests() const { return peer_.requests(); }

 private:
  PeerReply answer(const PeerRequest& request);

  std::function<std::string(const std::string&)> scramble_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> files_;  // decoded path -> body
  std::map<std::string, std::pair<UpdateFault, std::string>> faults_;
  std::condition_variable let_go_;
  bool holding_ = true;
  HttpPeer peer_{[this](const PeerRequest& request) { return answer(request); }};
};

}  // namespace test_peers
