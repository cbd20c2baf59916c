// Peers on loopback for the runtime's network tests: an HTTP or HTTPS
// server, a secure WebSocket server, and a throw-away self-signed
// certificate for them. Each peer runs on a thread of its own until it is
// destroyed; tests see only these small types.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace test_peers {

// A key and a self-signed certificate for "localhost" (and no other name),
// made by the openssl command in a temporary folder removed with it.
class TestCertificate {
 public:
  TestCertificate();
  ~TestCertificate();
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;
  const std::string& certificate_pem() const { return cert_; }
  const std::string& key_pem() const { return key_; }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_, cert_, key_;
};

// The bytes as a gzip stream, as a server sends a compressed body.
std::string gzipped(const std::string& bytes);

struct PeerRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct PeerReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int delay_ms = 0;  // answers only after this long
  // The head declares more body than is sent; the connection then closes.
  bool cut_off = false;
  // The head declares no length: the body ends when the connection closes.
  bool no_length = false;
  // The body goes in pieces of pace_bytes, pace_ms apart (0: all at once).
  int pace_ms = 0;
  std::size_t pace_bytes = 1024;
  // Answers only once release_held() is called, and then at once: a host
  // that holds what it was sent for as long as a test needs.
  bool held = false;
};

// Answers each request with what the handler returns (the handler runs on
// the peer's thread). HTTPS when a certificate is given.
class HttpPeer {
 public:
  using Handler = std::function<PeerReply(const PeerRequest&)>;
  explicit HttpPeer(Handler handler, const TestCertificate* certificate = nullptr);
  ~HttpPeer();
  HttpPeer(const HttpPeer&) = delete;
  HttpPeer& operator=(const HttpPeer&) = delete;

  int port() const;
  // "http://127.0.0.1:<port><path>", or "https://localhost:<port><path>".
  std::string url(const std::string& path) const;
  std::vector<PeerRequest> requests() const;
  // Lets every held answer go, and answers held from now on at once.
  void release_held();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// A secure WebSocket server that answers every message with "echo:" and
// the message, as a text message.
class SecureWebSocketPeer {
 public:
  explicit SecureWebSocketPeer(const TestCertificate& certificate);
  ~SecureWebSocketPeer();
  SecureWebSocketPeer(const SecureWebSocketPeer&) = delete;
  SecureWebSocketPeer& operator=(const SecureWebSocketPeer&) = delete;

  int port() const;
  // Every message received so far, with whether it came as text.
  std::vector<std::pair<std::string, bool>> received() const;
  // The request paths of the handshakes so far.
  std::vector<std::string> paths() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace test_peers
