/*
 * Serves HTTP answers from a table of decoded paths to bodies, and spoils them as a second table
 * of faults says. The test fills both tables through the setters, while HttpPeer calls answer()
 * for each request; mutex_ guards the two. A held path waits in answer() until let_go() clears
 * holding_.
 */
#include "peers/update_host_peer.h"

namespace test_peers {

namespace {


// In "a%20b" the '%' at index 1 yields a space and the loop goes on at 'b'. A '%' with fewer than
// two characters after it is kept as it is; one followed by no hex digit makes stoi throw.
std::string percent_decode(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace

UpdateHostPeer::UpdateHostPeer(std::function<std::string(const std::string&)> scramble)
    : scramble_(std::move(scramble)) {}

// A held answer must not keep the peer's thread from ending.
UpdateHostPeer::~UpdateHostPeer() { let_go(); }

// The flag changes under the mutex so that a waiter cannot miss it between its check and its
// sleep. Nothing sets it again, so paths held later are answered at once.
void UpdateHostPeer::let_go() {
  {
    std::lock_guard lock(mutex_);
    holding_ = false;
  }
  let_go_.notify_all();
}

void UpdateHostPeer::set_manifest(const std::string& folder, const std::string& json) {
  const std::string body = scramble_(json);
  std::lock_guard lock(mutex_);
  files_[folder + "/update.txt"] = body;
}

void UpdateHostPeer::set_file(const std::string& folder, const std::string& remote_path, const std::string& bytes) {
  std::lock_guard lock(mutex_);
  files_[folder + "/" + remote_path] = bytes;
}

void UpdateHostPeer::set_patch_notes(const std::string& text) {
  std::lock_guard lock(mutex_);
  files_["latest/patch note.txt"] = text;
}

void UpdateHostPeer::set_fault(const std::string& path, UpdateFault fault, const std::string& redirect_to) {
  std::lock_guard lock(mutex_);
  faults_[path] = {fault, redirect_to};
}

void UpdateHostPeer::clear_faults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::vector<std::string> UpdateHostPeer::asked() const {
  std::vector<std::string> paths;
  // Dropping the leading '/' gives the form that files_ and faults_ use as keys; a query would
  // stay part of the path.
  for (const PeerRequest& request : peer_.requests()) paths.push_back(percent_decode(request.target).substr(1));
  return paths;
}

PeerReply UpdateHostPeer::answer(const PeerRequest& request) {
  const std::string path = percent_decode(request.target).substr(1);
  // A unique_lock because the wait must release the mutex: the setters and let_go() keep working
  // while an answer is held.
  std::unique_lock lock(mutex_);
  const auto held = faults_.find(path);
  if (held != faults_.end() && held->second.first == UpdateFault::Held)
    let_go_.wait(lock, [this] { return !holding_; });
  // Looked up again after the wait, since the tables may have changed meanwhile and the earlier
  // iterator may be invalid.
  const auto fault = faults_.find(path);
  const auto file = files_.find(path);
  // A path without a file gets 404 whatever its fault, so a redirect also needs a file set under
  // its path.
  if (file == files_.end() || (fault != faults_.end() && fault->second.first == UpdateFault::NotFound))
    return PeerReply{404, {{"Content-Type", "text/html"}}, "<html>404 Not Found</html>"};
  PeerReply reply{200, {{"Content-Type", "application/octet-stream"}}, file->second};
  if (fault == faults_.end()) return reply;
  switch (fault->second.first) {
    case UpdateFault::NotFound:
    case UpdateFault::Held: break;
    case UpdateFault::NoLength: reply.no_length = true; break;
    case UpdateFault::CutOff: reply.cut_off = true; break;
    case UpdateFault::Slow:
      reply.pace_ms = 20;
      // A body of 4000 bytes gives 500; the minimum of 1 keeps a body under 8 bytes from giving 0.
      reply.pace_bytes = std::max<std::size_t>(1, reply.body.size() / 8);
      break;
    case UpdateFault::Redirect:
      return PeerReply{302, {{"Location", fault->second.second}}, ""};
    case UpdateFault::Gzipped:
      reply.body = gzipped(reply.body);
      reply.headers.emplace_back("Content-Encoding", "gzip");
      break;
  }
  return reply;
}

}  // namespace test_peers
