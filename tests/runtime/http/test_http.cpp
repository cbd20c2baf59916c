/*
 * Drives the runtime's HTTP client against servers on the loopback interface and checks what comes
 * back as async events. A test sends a request, receives an id, and runs frames through
 * final_reply until HttpWatcher has recorded an event with that id whose status is not 1. The
 * recorded replies are then compared with what answer() or a test's own handler served, and often
 * with the list of requests the peer saw. The runtime, the watcher and a scratch folder belong to
 * the fixture, so tests share none of them. The memory test at the end stands apart: it builds its
 * own runtime and a streaming server inside a child process, because it lowers a limit that holds
 * for the whole process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "peers/loopback_peers.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/http/http.h"
#include "runtime/runtime.h"
#include "support/sanitizer.h"

namespace fs = std::filesystem;
using test_peers::PeerReply;
using test_peers::PeerRequest;

namespace {

// A plain copy of one HTTP event. The sizes start at -2 so that a final reply, for which
// on_async_http does not read them, cannot be mistaken for a progress report of zero bytes.
struct Reply {
  std::int64_t id = 0;
  int status = 0;
  int http_status = 0;
  std::string result;
  std::string url;
  bool has_headers = false;
  std::map<std::string, std::string> headers;
  std::int64_t size_downloaded = -2;
  std::int64_t content_length = -2;
  bool too_large = false;
};

// Records events in the order they arrive, progress and final replies of all requests mixed
// together. Readers must therefore filter by both id and status.
class HttpWatcher : public rt::Instance {
 public:
  std::vector<Reply> replies;
  std::size_t live_header_maps = 0;

 protected:
  // Copies the event's values into a Reply and keeps no handle, so tests can look at a reply long
  // after the frame that delivered it.
  void on_async_http(rt::Handle map) override {
    auto& maps = runtime().maps();
    Reply reply;
    reply.id = static_cast<std::int64_t>(maps.find(map, rt::http_key::kId).real());
    reply.status = static_cast<int>(maps.find(map, rt::http_key::kStatus).real());
    reply.url = maps.find(map, rt::http_key::kUrl).string();
    // Status 1 is a progress report and carries sizes instead of a result. Any other status ends
    // the request: the tests see 0 for success and -1 for failure.
    if (reply.status == 1) {
      reply.size_downloaded = static_cast<std::int64_t>(maps.find(map, rt::http_key::kSizeDownloaded).real());
      reply.content_length = static_cast<std::int64_t>(maps.find(map, rt::http_key::kContentLength).real());
    } else {
      reply.http_status = static_cast<int>(maps.find(map, rt::http_key::kHttpStatus).real());
      reply.result = maps.find(map, rt::http_key::kResult).string();
      reply.too_large = maps.find(map, rt::http_key::kTooLarge).truthy();
      // Whether there is a header map has to be asked before the value is used as a handle, since
      // the same key holds the plain number -1 when no headers came.
      reply.has_headers = maps.is_map(map, rt::http_key::kResponseHeaders);
      if (reply.has_headers) {
        const auto headers = static_cast<rt::Handle>(maps.find(map, rt::http_key::kResponseHeaders).real());
        for (const auto& item : maps.items(headers)) reply.headers[item.key.string()] = item.value.string();
      } else {
        EXPECT_EQ(maps.find(map, rt::http_key::kResponseHeaders).real(), -1);
      }
    }
    replies.push_back(std::move(reply));
  }
};

// Compresses once and hands out the same string from then on, so the size a test compares a
// downloaded file with belongs to exactly the bytes the peer sent.
const std::string& gzipped_a() {
  static const std::string bytes = test_peers::gzipped(std::string(65536, 'a'));
  return bytes;
}

// The routes shared by most tests, chosen by the exact request target. A target that matches none
// gets a 404 with a body, which tests use as a reply that arrived whole but names an error.
PeerReply answer(const PeerRequest& request) {
  if (request.target == "/text") return {200, {{"X-Test", "yes"}, {"Content-Type", "text/plain"}}, "hello", 0};
  if (request.target == "/echo") {
    // Method, body and header value are joined by single spaces, and the space after the method is
    // always there. A DELETE without a body but with X-Custom: v1 gives "DELETE  v1" with two
    // spaces, and a bare GET gives "GET " with one at the end.
    std::string seen = request.method + " " + request.body;
    // The peer's header names are looked up in lower case, however the client wrote them.
    if (auto found = request.headers.find("x-custom"); found != request.headers.end()) seen += " " + found->second;
    return {201, {}, seen, 0};
  }
  if (request.target == "/empty") return {204, {}, "", 0};
  if (request.target == "/slow") return {200, {}, "late", 3000};
  if (request.target == "/file") return {200, {}, std::string(100000, 'f'), 0};
  if (request.target == "/moved") return {302, {{"Location", "/text"}}, "", 0};
  // A redirect with a page of its own, as many servers send.
  if (request.target == "/moved-with-page")
    return {301, {{"Location", "/text"}, {"Content-Type", "text/html"}}, "<a href=\"/text\">moved</a>", 0};
  // Whatever was asked for: a gzip stream of 64 KB of "a".
  if (request.target == "/gzipped") return {200, {{"Content-Encoding", "gzip"}}, gzipped_a(), 0};
  if (request.target == "/no-length") {
    PeerReply reply{200, {}, std::string(100000, 'n'), 0};
    // Without an announced length the client can find out that a body is too large only while
    // reading it, which the limit tests rely on.
    reply.no_length = true;
    return reply;
  }
  return {404, {}, "missing", 0};
}

class HttpTest : public ::testing::Test {
 protected:
  HttpTest() {
    // The runtime's clock stands under the test's control, so waiting loops measure their
    // deadlines with steady_clock instead.
    runtime_.instances().set_clock(std::make_unique<rt::ManualClock>());
    watcher_ = &runtime_.instances().create<HttpWatcher>();
    // Process id and test name together keep the folder apart from that of another test or of a
    // second run going on at the same time.
    folder_ = fs::temp_directory_path() / ("druvo-http-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  // The body of the destructor runs before the members are destroyed, so the folder goes while the
  // runtime still exists.
  ~HttpTest() override { fs::remove_all(folder_); }

  rt::Http& http() { return runtime_.http(); }
  // The final reply of the request, after running frames for it.
  Reply final_reply(std::int64_t id) {
    // Ten seconds of real time bound the wait. A request that never ends fails its test here
    // instead of hanging the whole run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      // The recorded replies are searched before a frame is run, because the reply to this id may
      // have come in while an earlier call waited for another one.
      for (const Reply& reply : watcher_->replies)
        if (reply.id == id && reply.status != 1) return reply;
      runtime_.instances().run_frame();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // The Reply returned next has status 0, which reads like success. The failure added here is
    // what keeps the test from passing on it.
    ADD_FAILURE() << "no reply to request " << id;
    return {};
  }
  rt::HttpRequest request_to(const std::string& url) {
    rt::HttpRequest request;
    request.url = url;
    return request;
  }

  rt::Runtime runtime_;
  HttpWatcher* watcher_ = nullptr;
  fs::path folder_;
};

}  // namespace

TEST_F(HttpTest, ATextReplyComesWithItsStatusAndHeaders) {
  test_peers::HttpPeer peer(answer);
  const std::int64_t first = http().get(peer.url("/text"));
  const std::int64_t second = http().get(peer.url("/nothing-here"));
  // Both requests are started before either is waited for, and ids are handed out one after
  // another.
  EXPECT_EQ(second, first + 1);

  Reply text = final_reply(first);
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.http_status, 200);
  EXPECT_EQ(text.result, "hello");
  EXPECT_EQ(text.url, peer.url("/text"));
  ASSERT_TRUE(text.has_headers);
  EXPECT_EQ(text.headers["X-Test"], "yes");
  EXPECT_EQ(text.headers["Content-Type"], "text/plain");

  const Reply missing = final_reply(second);
  // A 404 is still status 0: status tells whether the exchange worked, http_status what the server
  // thought of it.
  EXPECT_EQ(missing.status, 0);
  EXPECT_EQ(missing.http_status, 404);
  EXPECT_EQ(missing.result, "missing");
  EXPECT_EQ(http().active(), 0u);
}

TEST_F(HttpTest, MethodsHeadersAndBodiesReachTheServer) {
  test_peers::HttpPeer peer(answer);
  struct Case {
    std::string method, body, expected;
  };
  // The PUT strings are given with their lengths because a literal alone would end at the zero
  // byte. The body "bin\0ary" has 7 bytes, and the echo has 4 for "PUT ", those 7 and 3 for " v1",
  // 14 in all.
  const std::vector<Case> cases = {
      {"POST", "{\"a\":1}", "POST {\"a\":1} v1"},
      {"PUT", std::string("bin\0ary", 7), std::string("PUT bin\0ary v1", 14)},
      {"DELETE", "", "DELETE  v1"},
      {"PATCH", "x", "PATCH x v1"},
  };
  for (const Case& c : cases) {
    rt::HttpRequest request = request_to(peer.url("/echo"));
    request.method = c.method;
    request.body = c.body;
    request.headers = {{"X-Custom", "v1"}};
    const Reply reply = final_reply(http().request(request));
    EXPECT_EQ(reply.http_status, 201) << c.method;
    EXPECT_EQ(reply.result, c.expected) << c.method;
  }
  EXPECT_EQ(peer.requests().back().headers["x-custom"], "v1");
}

// An absent header and a header of "0" mean different things here: DELETE, GET and OPTIONS send no
// length at all, while POST, PUT and PATCH state a length of zero.
TEST_F(HttpTest, ARequestWithoutABodySendsNeitherBodyNorContentType) {
  test_peers::HttpPeer peer(answer);
  struct Case {
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string content_length;  // as sent; "none" when the header is absent
    std::string content_type;    // as sent; "none" when the header is absent
  };
  const Case cases[] = {
      {"DELETE", {}, "none", "none"},
      {"GET", {}, "none", "none"},
      {"OPTIONS", {}, "none", "none"},
      // Some servers refuse these without a length.
      {"POST", {}, "0", "none"},
      {"PUT", {}, "0", "none"},
      {"PATCH", {}, "0", "none"},
      // What the caller asks for is sent.
      {"POST", {{"content-type", "application/json"}}, "0", "application/json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    rt::HttpRequest request = request_to(peer.url("/echo"));
    request.method = c.method;
    request.headers = c.headers;
    EXPECT_EQ(final_reply(http().request(request)).http_status, 201);
    const PeerRequest seen = peer.requests().back();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.body, "");
    // Turns an absent header into "none", so one comparison covers both the absent and the present
    // case and an empty value would still be told apart.
    const auto header = [&](const std::string& name) {
      const auto found = seen.headers.find(name);
      return found == seen.headers.end() ? std::string("none") : found->second;
    };
    EXPECT_EQ(header("content-length"), c.content_length);
    EXPECT_EQ(header("content-type"), c.content_type);
    // A body sent in chunks would announce itself in this header instead of in a content length,
    // so its absence is checked as well.
    EXPECT_EQ(header("transfer-encoding"), "none");
  }
}

TEST_F(HttpTest, ADownloadTakesTheBytesAsSentAndNoMoreThanItsLimit) {
  test_peers::HttpPeer peer(answer);
  const fs::path target = folder_ / "download.bin";

  // A file holds the body as sent, not what it decodes to; a text reply
  // is decoded.
  rt::HttpRequest request = request_to(peer.url("/gzipped"));
  request.download_path = target.string();
  const Reply file = final_reply(http().request(request));
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(fs::file_size(target), gzipped_a().size());
  // A download must not invite the server to compress, since the file receives the bytes
  // undecoded. This peer sends gzip regardless, which shows that the file is not decoded even
  // then.
  EXPECT_FALSE(peer.requests().back().headers.contains("accept-encoding"));
  EXPECT_EQ(final_reply(http().get(peer.url("/gzipped"))).result, std::string(65536, 'a'));

  struct Case {
    const char* path;
    std::uint64_t limit;
    bool too_large;
  };
  // The bodies are 100000 bytes long, so a limit of 99999 is one byte short and a limit of 100000
  // just fits. A refused download must leave the earlier file alone, whether the refusal comes
  // from the length or in the middle of the body.
  const Case cases[] = {
      {"/file", 99999, true},        // refused by its announced length
      {"/no-length", 99999, true},   // cut off as it comes
      {"/no-length", 100000, false}, // exactly the limit
      {"/file", 0, false},           // no limit for a file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.limit));
    {
      // The temporary stream is closed at the end of this statement, so the three bytes are in the
      // file before the request starts.
      std::ofstream(target) << "old";
    }
    rt::HttpRequest limited = request_to(peer.url(c.path));
    limited.download_path = target.string();
    limited.max_body_bytes = c.limit;
    const std::int64_t id = http().request(limited);
    const Reply done = final_reply(id);
    EXPECT_EQ(done.too_large, c.too_large);
    EXPECT_EQ(done.status, c.too_large ? -1 : 0);
    // 3 is the size of "old", which is still there when the download was refused; 100000 is the
    // size of the new body.
    EXPECT_EQ(fs::file_size(target), c.too_large ? 3u : 100000u);
    for (const Reply& reply : watcher_->replies) {
      if (reply.id == id && reply.status == 1) {
        EXPECT_LE(static_cast<std::uint64_t>(reply.size_downloaded), 100000u);
      }
    }
  }

  // A text reply has its own limit.
  rt::HttpRequest text = request_to(peer.url("/no-length"));
  text.max_body_bytes = 10;
  const Reply cut = final_reply(http().request(text));
  EXPECT_EQ(cut.status, -1);
  EXPECT_TRUE(cut.too_large);
  // The result is empty rather than the first ten bytes: a text that was cut off is not passed on
  // in part.
  EXPECT_EQ(cut.result, "");
}

TEST_F(HttpTest, RepliesWithoutAUsableBodyFail) {
  test_peers::HttpPeer peer(answer);
  // A 204 without a body counts as failed, though its HTTP status and headers are still reported.
  // That sets it apart from the case below, where no server answered.
  const Reply empty = final_reply(http().get(peer.url("/empty")));
  EXPECT_EQ(empty.status, -1);
  EXPECT_EQ(empty.http_status, 204);
  EXPECT_EQ(empty.result, "");
  EXPECT_TRUE(empty.has_headers);

  // Nobody there: no reply at all reads as status 200 and no headers.
  const int port = peer.port();
  std::string url = peer.url("/text");
  {
    // This peer lives only until the end of the block. Its URL is then well formed, but the peer
    // that listened there has been destroyed.
    test_peers::HttpPeer gone(answer);
    url = gone.url("/text");
  }
  const Reply nobody = final_reply(http().get(url));
  EXPECT_EQ(nobody.status, -1);
  EXPECT_EQ(nobody.http_status, 200);
  EXPECT_FALSE(nobody.has_headers);
  EXPECT_NE(port, 0);

  rt::HttpRequest slow = request_to(peer.url("/slow"));
  // The limit lies far below the 3000 that answer() gives for /slow, so the request ends by its
  // own time limit and well within the wait of final_reply.
  slow.timeout_ms = 200;
  const Reply timed_out = final_reply(http().request(slow));
  EXPECT_EQ(timed_out.status, -1);
  EXPECT_EQ(timed_out.result, "");

  // Requests that cannot start still get their id and a failed reply.
  rt::HttpRequest injected = request_to(peer.url("/text"));
  // The line break inside the value would make the rest a second header on the wire, so the whole
  // request is turned down.
  injected.headers = {{"X-Bad", "a\r\nX-Evil: 1"}};
  EXPECT_EQ(final_reply(http().request(injected)).status, -1);
  EXPECT_EQ(final_reply(http().get("file:///etc/hostname")).status, -1);
  EXPECT_EQ(final_reply(http().get("not a url")).status, -1);
}

TEST_F(HttpTest, RedirectsAreFollowed) {
  test_peers::HttpPeer peer(answer);
  // The redirect's own page is no part of the reply, nor of a download, and
  // does not count against its limit.
  for (const char* path : {"/moved", "/moved-with-page"}) {
    SCOPED_TRACE(path);
    const Reply reply = final_reply(http().get(peer.url(path)));
    EXPECT_EQ(reply.http_status, 200);
    EXPECT_EQ(reply.result, "hello");

    rt::HttpRequest limited = request_to(peer.url(path));
    // Five bytes are exactly the length of "hello". The page sent with /moved-with-page has 25
    // bytes and would break the limit if it were counted.
    limited.max_body_bytes = 5;
    EXPECT_EQ(final_reply(http().request(limited)).result, "hello");

    rt::HttpRequest download = request_to(peer.url(path));
    download.download_path = (folder_ / "page.txt").string();
    EXPECT_EQ(final_reply(http().request(download)).status, 0);
    std::ifstream file(download.download_path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "hello");
  }
}

TEST_F(HttpTest, ARequestKeptOnTlsFollowsNoRedirectToPlainHttp) {
  test_peers::HttpPeer peer(answer);
  for (const char* path : {"/moved", "/moved-with-page"}) {
    SCOPED_TRACE(path);
    rt::HttpRequest request = request_to(peer.url(path));
    request.https_redirects_only = true;
    const Reply reply = final_reply(http().request(request));
    EXPECT_EQ(reply.status, -1);
    EXPECT_EQ(reply.result, "");  // neither the page it led to nor the redirect's own
  }
  // One request for each of the two paths: the redirect itself was fetched, and /text never was.
  EXPECT_EQ(peer.requests().size(), 2u);
}

TEST_F(HttpTest, ADownloadReportsProgressAndReplacesTheFileWhole) {
  test_peers::HttpPeer peer(answer);
  const fs::path target = folder_ / "update.bin";
  {
    std::ofstream(target) << "old";
  }
  rt::HttpRequest request = request_to(peer.url("/file"));
  request.download_path = target.string();
  const std::int64_t id = http().request(request);
  const Reply done = final_reply(id);
  EXPECT_EQ(done.status, 0);
  // For a download the result holds the path of the file, not the body.
  EXPECT_EQ(done.result, target.string());
  EXPECT_EQ(fs::file_size(target), 100000u);

  std::int64_t last = 0;
  for (const Reply& reply : watcher_->replies) {
    if (reply.id != id || reply.status != 1) continue;
    // Each report must be larger than the one before, and the first larger than 0, so neither an
    // empty nor a repeated report passes. How many reports arrive is left open.
    EXPECT_GT(reply.size_downloaded, last);
    EXPECT_EQ(reply.content_length, 100000);
    last = reply.size_downloaded;
  }

  // A download that gets no reply leaves the old file as it was.
  std::string gone_url;
  {
    test_peers::HttpPeer gone(answer);
    gone_url = gone.url("/file");
  }
  // Only the URL changes. The request still names the same target, which now holds the 100000
  // bytes of the first download.
  request.url = gone_url;
  EXPECT_EQ(final_reply(http().request(request)).status, -1);
  EXPECT_EQ(fs::file_size(target), 100000u);

  // A file that cannot be created fails the request.
  request.url = peer.url("/file");
  request.download_path = (folder_ / "no such folder" / "x.bin").string();
  EXPECT_EQ(final_reply(http().request(request)).status, -1);
  // Also shows that none of the three downloads left a partial file next to the finished one.
  for (const auto& entry : fs::directory_iterator(folder_)) EXPECT_EQ(entry.path().filename(), "update.bin");
}

TEST_F(HttpTest, HttpsNeedsATrustedCertificateForTheHost) {
  test_peers::TestCertificate certificate;
  test_peers::HttpPeer peer(answer, &certificate);
  // The peer's certificate is not trusted yet, so the same request that works below has to fail
  // first.
  EXPECT_EQ(final_reply(http().get(peer.url("/text"))).status, -1);

  // Takes effect for requests made after it on the same client, without a new runtime.
  http().set_trusted_certificates(certificate.certificate_pem());
  const Reply trusted = final_reply(http().get(peer.url("/text")));
  EXPECT_EQ(trusted.status, 0);
  EXPECT_EQ(trusted.result, "hello");

  // The certificate names localhost, not the address.
  const std::string by_address = "https://127.0.0.1:" + std::to_string(peer.port()) + "/text";
  EXPECT_EQ(final_reply(http().get(by_address)).status, -1);
}

namespace {

// The headers a caller may set and a redirect must not carry elsewhere.
const std::vector<std::pair<std::string, std::string>> kCallersHeaders = {
    {"X-Api-Key", "key"}, {"Client-Id", "client"}, {"Authorization", "Bearer secret"}};

// True if even one of the three headers arrived, so a false result means that all of them were
// held back.
bool holds_callers_header(const PeerRequest& request) {
  return request.headers.contains("x-api-key") || request.headers.contains("client-id") ||
         request.headers.contains("authorization");
}

// A peer whose /away sends the caller to `elsewhere` with the given status;
// everything else as answer() does.
test_peers::HttpPeer::Handler sending_to(const std::string* elsewhere, int status = 302) {
  // The handler keeps the pointer and reads the string at each request. The string must outlive
  // the peer, so the tests declare it first.
  return [elsewhere, status](const PeerRequest& request) -> PeerReply {
    if (request.target == "/away") return {status, {{"Location", *elsewhere}}, "", 0};
    return answer(request);
  };
}

// Another host: the same loopback machine under another name, or the same
// name on another port.
struct ElsewhereCase {
  const char* what;
  bool by_name;
};
constexpr ElsewhereCase kElsewhere[] = {{"another name", true}, {"another port", false}};

std::string elsewhere_url(const ElsewhereCase& c, const test_peers::HttpPeer& other, const std::string& path) {
  return c.by_name ? "http://localhost:" + std::to_string(other.port()) + path : other.url(path);
}

}  // namespace

TEST_F(HttpTest, TheCallersHeadersReachOnlyTheHostItNamed) {
  for (const ElsewhereCase& c : kElsewhere) {
    SCOPED_TRACE(c.what);
    test_peers::HttpPeer other(answer);
    const std::string elsewhere = elsewhere_url(c, other, "/echo");
    test_peers::HttpPeer named(sending_to(&elsewhere));

    // A redirect on the same host keeps them.
    rt::HttpRequest same = request_to(named.url("/moved"));
    same.headers = kCallersHeaders;
    EXPECT_EQ(final_reply(http().request(same)).result, "hello");
    // The first request is /moved and the second is /text, both on the same peer. The headers have
    // to be on the second one, the one made by following the redirect.
    ASSERT_EQ(named.requests().size(), 2u);
    EXPECT_TRUE(holds_callers_header(named.requests()[1]));

    // Another host is reached without them.
    rt::HttpRequest away = request_to(named.url("/away"));
    away.headers = kCallersHeaders;
    const Reply reply = final_reply(http().request(away));
    EXPECT_EQ(reply.status, 0);
    // What /echo returns for a GET with no body and no X-Custom header, trailing space included.
    EXPECT_EQ(reply.result, "GET ");
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(holds_callers_header(other.requests()[0]));

    // A request that carries secrets is not sent on at all.
    away.same_host_redirects_only = true;
    EXPECT_EQ(final_reply(http().request(away)).status, -1);
    // Still the one request from before: the second attempt failed without reaching the other
    // host.
    EXPECT_EQ(other.requests().size(), 1u);
  }
}

TEST_F(HttpTest, ABodyGoesToAnotherHostOnlyWhenTheRedirectDropsIt) {
  for (const ElsewhereCase& c : kElsewhere) {
    SCOPED_TRACE(c.what);
    test_peers::HttpPeer other(answer);
    const std::string elsewhere = elsewhere_url(c, other, "/echo");
    // A 307 asks for the same method and body again at the new place, while after a 302 a POST is
    // commonly repeated as a GET without its body. The first would hand the body to another host,
    // the second does not.
    test_peers::HttpPeer keeps(sending_to(&elsewhere, 307));
    test_peers::HttpPeer drops(sending_to(&elsewhere, 302));

    rt::HttpRequest post = request_to(keeps.url("/away"));
    post.method = "POST";
    post.body = "token=secret";
    // The request fails as a whole; it is not sent on with the body removed.
    EXPECT_EQ(final_reply(http().request(post)).status, -1);
    EXPECT_TRUE(other.requests().empty());

    post.url = drops.url("/away");
    const Reply reply = final_reply(http().request(post));
    EXPECT_EQ(reply.result, "GET ");
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_TRUE(other.requests()[0].body.empty());
  }
}

TEST_F(HttpTest, AnHttpsRequestNeverGoesOnToPlainHttp) {
  test_peers::TestCertificate certificate;
  test_peers::HttpPeer plain(answer);
  const std::string elsewhere = plain.url("/text");
  test_peers::HttpPeer secure(sending_to(&elsewhere), &certificate);
  http().set_trusted_certificates(certificate.certificate_pem());

  rt::HttpRequest request = request_to(secure.url("/away"));
  request.headers = kCallersHeaders;
  const Reply reply = final_reply(http().request(request));
  EXPECT_EQ(reply.status, -1);
  // The redirect is the last answer the client got, so its status is what the failed reply
  // reports.
  EXPECT_EQ(reply.http_status, 302);
  EXPECT_TRUE(plain.requests().empty());
}

TEST_F(HttpTest, ARedirectLoopEnds) {
  // Each answer points back to the same address, so nothing but the client's own bound can end
  // this.
  test_peers::HttpPeer peer([](const PeerRequest&) -> PeerReply { return {302, {{"Location", "/again"}}, "", 0}; });
  EXPECT_EQ(final_reply(http().get(peer.url("/again"))).status, -1);
  // The first request and ten redirects followed; the eleventh redirect is not.
  EXPECT_EQ(peer.requests().size(), 11u);
}

TEST_F(HttpTest, ATrickleEndsAtTheRequestsTimeLimit) {
  test_peers::HttpPeer peer([](const PeerRequest&) {
    PeerReply reply{200, {}, std::string(100000, 't'), 0};
    // Six bytes every 200 ms would need close to an hour for 100000 bytes. Data keeps coming all
    // the while, so a limit on silence alone would not end this request; timeout_ms has to cover
    // the whole exchange.
    reply.pace_ms = 200;
    reply.pace_bytes = 6;
    return reply;
  });
  rt::HttpRequest request = request_to(peer.url("/trickle"));
  request.timeout_ms = 1000;
  const Reply reply = final_reply(http().request(request));
  EXPECT_EQ(reply.status, -1);
  EXPECT_EQ(http().active(), 0u);
}

TEST_F(HttpTest, ACancelledDownloadLeavesNoFileAndSendsNoReply) {
  test_peers::HttpPeer peer([](const PeerRequest&) {
    PeerReply reply{200, {}, std::string(100000, 'd'), 0};
    reply.pace_ms = 50;
    return reply;
  });
  rt::HttpRequest request = request_to(peer.url("/slow-file"));
  request.download_path = (folder_ / "file.dat").string();
  const std::int64_t id = http().request(request);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto reported = [&] {
    return std::any_of(watcher_->replies.begin(), watcher_->replies.end(),
                       [id](const Reply& reply) { return reply.id == id && reply.status == 1; });
  };
  // Waits for a first progress report, so the cancel hits a download that is under way and not one
  // that has yet to start.
  while (!reported() && std::chrono::steady_clock::now() < deadline) {
    runtime_.instances().run_frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(reported());
  EXPECT_TRUE(http().pending(id));
  // The first cancel finds the request and returns true. From then on the id is no longer pending,
  // and a second cancel returns false without doing harm.
  EXPECT_TRUE(http().cancel(id));
  EXPECT_FALSE(http().pending(id));
  EXPECT_FALSE(http().cancel(id));
  // Gives a reply that was wrongly still on its way fifty frames to show up. Progress reports from
  // before the cancel stay in the list, so just the final ones are ruled out.
  for (int frame = 0; frame < 50; ++frame) runtime_.instances().run_frame();
  for (const Reply& reply : watcher_->replies) EXPECT_FALSE(reply.id == id && reply.status != 1);
  EXPECT_EQ(http().active(), 0u);
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(HttpTest, RequestsPastTheRunningBoundWaitForAPlace) {
  // Atomic because the peer's handler counts while the test's own thread is running.
  std::atomic<int> seen = 0;
  test_peers::HttpPeer peer([&seen](const PeerRequest&) {
    ++seen;
    return PeerReply{200, {}, "late", 300};
  });
  std::vector<std::int64_t> ids;
  // Six more than may run at once. They must be held back and started later, not refused, so every
  // id gets its own "late" and the peer sees each request once.
  for (std::size_t i = 0; i < rt::Http::kMaxRunning + 6; ++i) ids.push_back(http().get(peer.url("/slow")));
  for (const std::int64_t id : ids) EXPECT_EQ(final_reply(id).result, "late");
  EXPECT_EQ(seen.load(), static_cast<int>(ids.size()));
}

TEST_F(HttpTest, BulkRequestsLeaveTheOthersAPlace) {
  test_peers::HttpPeer peer([](const PeerRequest& request) {
    // Held far longer than final_reply waits, so the bulk requests keep their places for the rest
    // of the test.
    if (request.target == "/held") return PeerReply{200, {}, "late", 20000};
    return answer(request);
  });
  // As many as may run and wait, and one more.
  std::int64_t last = 0;
  // The comparison is <=, so the loop runs once more than there are places. With 2 running and 3
  // waiting, i goes from 0 to 5: the first five are taken, and the sixth is the one refused.
  for (std::size_t i = 0; i <= rt::Http::kMaxBulkRunning + rt::Http::kMaxBulkWaiting; ++i) {
    rt::HttpRequest bulk = request_to(peer.url("/held"));
    bulk.bulk = true;
    last = http().request(bulk);
    if (i < rt::Http::kMaxBulkRunning + rt::Http::kMaxBulkWaiting) {
      ASSERT_EQ(http().refusal(last), "") << i;
    }
  }
  // A refused request still has an id. It can be asked for the reason at once, and its failed
  // reply arrives through the usual event.
  EXPECT_NE(http().refusal(last), "");
  EXPECT_EQ(final_reply(last).status, -1);
  // The program's own still find a place to wait and to run.
  EXPECT_EQ(final_reply(http().get(peer.url("/text"))).result, "hello");
  const std::vector<PeerRequest> seen = peer.requests();
  // The waiting ones must not have reached the server, so no more than the running bound can show
  // up there.
  EXPECT_LE(std::count_if(seen.begin(), seen.end(), [](const PeerRequest& r) { return r.target == "/held"; }),
            static_cast<std::ptrdiff_t>(rt::Http::kMaxBulkRunning));
}

TEST_F(HttpTest, AMethodThatIsNoTokenSendsNothing) {
  test_peers::HttpPeer peer(answer);
  struct Case {
    std::string method;
    bool sent;
  };
  // An HTTP method is a token: letters, digits and a few signs such as - _ . ~ and !. Spaces,
  // brackets, control characters, DEL and bytes beyond ASCII are not part of it. With the line
  // breaks let through, a method could write further lines into the request.
  const Case cases[] = {
      {"GET", true}, {"OPTIONS", true}, {"X-My_Method.1~!", true},
      {"GET /text HTTP/1.1\r\n", false}, {std::string("GET\0", 4), false}, {"GET\r\nX-Evil: 1", false},
      {"GE T", false}, {"GET(", false}, {"\xC3\x89T", false}, {"\x7F", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    rt::HttpRequest request = request_to(peer.url("/echo"));
    request.method = c.method;
    // The peer keeps its list across the cases, so the check below looks at the growth during this
    // case and not at the total.
    const std::size_t before = peer.requests().size();
    const std::int64_t id = http().request(request);
    EXPECT_EQ(http().refusal(id).empty(), c.sent);
    const Reply reply = final_reply(id);
    EXPECT_EQ(reply.status, c.sent ? 0 : -1);
    EXPECT_EQ(peer.requests().size(), before + (c.sent ? 1 : 0));
    // Nor does it go out alone.
    EXPECT_EQ(http().send_alone(request) != 0, c.sent);
  }
}

namespace {

// Serves, one connection after another, "/large" as an endless stream of
// bytes it never holds whole, and anything else as "hello".
class StreamingServer {
 public:
  StreamingServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    // The address was bound with port 0, which lets the system choose a free port; getsockname
    // then tells which one it was.
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The thread starts last, when the listener is set up and the port is known.
    thread_ = std::thread([this] { serve(); });
  }
  ~StreamingServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    // Shutting the listener down wakes an accept that is still waiting. It then fails, serve()
    // returns, and the join can finish.
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void serve() {
    static char chunk[65536];
    std::fill(std::begin(chunk), std::end(chunk), 'x');
    for (;;) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      // A client that stopped reading ends the stream instead of holding it.
      const timeval patience{0, 200000};
      ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
      char head[4096];
      const ssize_t got = ::recv(client, head, sizeof head - 1, 0);
      // Only the start of the request is compared, and one recv is taken to hold it. A failed or
      // empty read counts as not large.
      const bool large = got > 0 && std::string_view(head, static_cast<std::size_t>(got)).find("GET /large") == 0;
      // The large reply announces no length, so the client cannot refuse it up front and has to
      // collect bytes until memory runs out.
      const std::string reply = large ? "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"
                                      : "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
      ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
      // Runs until a send fails, either because the client closed the connection or because it
      // took nothing for the 200 ms set above.
      while (large && ::send(client, chunk, sizeof chunk, MSG_NOSIGNAL) > 0) {
      }
      ::close(client);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

using test_support::kUnderAddressSanitizer;

// In a process of its own: a text reply too large for the memory left
// fails alone, and a later request still goes out. 0 when both hold.
int memory_runs_out_during_a_reply() {
  StreamingServer server;
  rt::Runtime runtime;
  runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
  rt::Http& http = runtime.http();
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  // The first number in statm is the size of the address space in pages.
  statm >> pages;
  // Allows 48 MiB beyond what is mapped now. With 10000 pages of 4096 bytes that is 40960000 +
  // 50331648 = 91291648 bytes. The server and the runtime are built earlier so that their memory
  // is already in the count.
  const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{48} << 20);
  const rlimit limit{room, room};
  // Each return value names the step that failed: 2 the limit could not be set, 3 the large
  // request did not end with status -1, 4 the later request did not bring "hello".
  if (::setrlimit(RLIMIT_AS, &limit) != 0) return 2;

  rt::HttpRequest large;
  large.url = server.url("/large");
  const std::int64_t first = http.request(std::move(large));
  const auto reply_of = [&](std::int64_t id) -> rt::Handle {
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < deadline;) {
      try {
        // Polls the client directly instead of running frames. Events stay in the queue, where the
        // loop below finds them, and no watcher instance is needed.
        http.poll();
      } catch (...) {
        // An error that crossed curl: what this test is about.
      }
      for (rt::Handle event : runtime.instances().queued_async_maps(rt::AsyncEvent::Http))
        if (runtime.maps().find(event, rt::http_key::kId).real() == static_cast<double>(id) &&
            runtime.maps().find(event, rt::http_key::kStatus).real() != 1)
          return event;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return rt::kNoHandle;
  };
  const rt::Handle failed = reply_of(first);
  if (failed == rt::kNoHandle || runtime.maps().find(failed, rt::http_key::kStatus).real() != -1) return 3;
  rt::HttpRequest small;
  small.url = server.url("/small");
  // Sent through the same client and under the same limit, so it succeeds only if the memory of
  // the failed reply has been given back or enough was left.
  const rt::Handle later = reply_of(http.request(std::move(small)));
  if (later == rt::kNoHandle || runtime.maps().find(later, rt::http_key::kResult).to_text() != "hello") return 4;
  return 0;
}

}  // namespace

TEST(HttpMemory, AReplyThatOutgrowsTheMemoryFailsAloneAndLaterRequestsStillGoOut) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's allocator ends the process where memory runs out";
  // In this style the child runs the test binary anew up to this test instead of going on from a
  // bare fork, which suits a test that starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The lowered limit ends with the child process. _Exit passes the returned number on as the exit
  // code without running exit handlers or static destructors.
  EXPECT_EXIT(std::_Exit(memory_runs_out_during_a_reply()), ::testing::ExitedWithCode(0), "");
}
