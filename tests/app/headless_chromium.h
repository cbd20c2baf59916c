// Headless Chromium driven over the DevTools protocol on a pipe (fd 3 in,
// fd 4 out, one JSON message per NUL), for tests of the Bridge page in a
// real browser. Every wait steps the program's frames, so the page and the
// program talk while the test waits.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/buffers/buffers.h"
#include "runtime/json/json.h"
#include "runtime/value.h"

namespace app_test {

// Starts a browser child process on two pipes, attaches to a page of its own and turns method
// calls into JSON commands and their answers. Commands go through call(), which numbers them and
// then pumps until the reply with that number turns up. pump() is the one place that reads: it
// runs the program's frame, cuts the stream into messages, stores replies and has paused requests
// answered at once. Since the waits all go through it, the page's requests are served even while
// another command is pending. It has no lock, so one thread must do it all.
class HeadlessChromium {
 public:
  // The browser's binary, or empty when Chromium is not installed.
  static std::string binary() {
    for (const char* path : {"/usr/lib/chromium/chromium", "/usr/bin/chromium"})
      if (::access(path, X_OK) == 0) return path;
    return {};
  }

  // An early return leaves session_ empty, which open() reports; the destructor copes with
  // whatever was set up until then.
  explicit HeadlessChromium(std::function<void()> step) : step_(std::move(step)) {
    const std::string program = binary();
    char folder[] = "/tmp/druvo-chromium-XXXXXX";
    if (program.empty() || !::mkdtemp(folder)) return;
    profile_ = folder;
    int to_browser[2], from_browser[2];
    if (::pipe(to_browser) != 0 || ::pipe(from_browser) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_browser[0], 3);
      ::dup2(from_browser[1], 4);
      // Drops the child's copies of the pipe ends among the rest. Were it to keep the write end of
      // its own input, it would never see that pipe end when the parent closes in_.
      for (int fd = 5; fd < 1024; ++fd) ::close(fd);
      // Opened after the closing loop, which would otherwise close it again.
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string profile = "--user-data-dir=" + profile_;
      ::execl(program.c_str(), "chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
              "--no-default-browser-check", "--disable-extensions", "--remote-debugging-pipe", profile.c_str(),
              // OBS Studio's browser source lets its http://absolute/ pages
              // reach the program on this machine; Chromium asks first.
              "--disable-features=LocalNetworkAccessChecks,BlockInsecurePrivateNetworkRequests",
              "about:blank", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_browser[0]);
    ::close(from_browser[1]);
    in_ = to_browser[1];
    out_ = from_browser[0];
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
    // A page of our own: the browser's first page may not exist yet.
    const auto target = call("Target.createTarget", R"({"url": "about:blank"})");
    if (!target || !target->is_struct()) return;
    // With "flatten", the page's messages share this pipe and are told apart by a top-level
    // "sessionId", which page_call() adds.
    const auto attached = call("Target.attachToTarget", R"({"flatten": true, "targetId": ")" +
                                                            target->struct_ref()->get("targetId").string() + "\"}");
    if (attached && attached->is_struct()) session_ = attached->struct_ref()->get("sessionId").string();
  }
  ~HeadlessChromium() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      // Up to 100 looks, 20 ms apart, so about two seconds to end on SIGTERM. Once the loop has
      // reaped the child, the next waitpid gives -1 rather than 0, and SIGKILL is not sent.
      for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(20000);
      if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
    }
    // Only after the browser has ended, as it writes to this folder while it runs. The error code
    // keeps a failed removal from throwing out of the destructor.
    if (!profile_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(profile_, ignored);
    }
  }
  HeadlessChromium(const HeadlessChromium&) = delete;
  HeadlessChromium& operator=(const HeadlessChromium&) = delete;

  // The session is the last thing the constructor obtains, so having one means that each step
  // before it worked.
  bool open() const { return !session_.empty(); }

  // Answers every request under the prefix (such as "http://absolute/")
  // with the body, as OBS Studio serves a local file to its browser source.
  bool serve(const std::string& prefix, const std::string& body) {
    // Set before the command goes out: a request may be paused, and answered by fulfil(), while
    // call() still waits for this reply.
    served_prefix_ = prefix;
    served_body_ = body;
    return page_call("Fetch.enable", R"({"patterns": [{"urlPattern": ")" + prefix + "*\"}]}").has_value();
  }
  // True once the browser has answered the command, not once the page has loaded; wait for the
  // page's own state with wait_until().
  bool navigate(const std::string& url) {
    return page_call("Page.navigate", "{\"url\": " + rt::json::encode_value(rt::Value(url)) + "}").has_value();
  }
  // The value of a script expression in the page; empty on an exception.
  std::optional<rt::Value> evaluate(const std::string& expression) {
    // The expression is encoded as a JSON string, so quotes and line breaks in it are kept. call()
    // has already taken off the outer "result": for 1 + 1 what is left is {"result": {"value": 2,
    // ...}}, hence one more "result" before "value".
    const auto result = page_call(
        "Runtime.evaluate", "{\"returnByValue\": true, \"awaitPromise\": true, \"expression\": " + rt::json::encode_value(rt::Value(expression)) + "}");
    if (!result || result->struct_ref()->has("exceptionDetails")) return std::nullopt;
    return result->struct_ref()->get("result").struct_ref()->get("value");
  }
  // Steps frames until the test holds or the time runs out.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // limit of zero. The time a slow condition takes itself is not cut short.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pump(5);
    }
    return true;
  }

 private:
  std::optional<rt::Value> page_call(const std::string& method, const std::string& params) {
    return call(method, params, session_);
  }
  // Without a session the command is for the browser itself. Nothing is returned when the pipe is
  // closed, the write fails, the browser answers with an error instead of a "result", or 30
  // seconds pass.
  std::optional<rt::Value> call(const std::string& method, const std::string& params,
                                const std::string& session = {}) {
    if (in_ < 0) return std::nullopt;
    const int id = next_id_++;
    std::string message = "{\"id\": " + std::to_string(id) + ", \"method\": \"" + method + "\", \"params\": " + params;
    if (!session.empty()) message += ", \"sessionId\": \"" + session + "\"";
    message += "}";
    message.push_back('\0');
    if (!write_all(message)) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      for (auto it = replies_.begin(); it != replies_.end(); ++it)
        if (it->first == id) {
          // Copied out first, because erasing the entry ends the life of what the iterator points
          // to.
          rt::Value reply = it->second;
          replies_.erase(it);
          if (!reply.struct_ref()->has("result")) return std::nullopt;
          return reply.struct_ref()->get("result");
        }
      pump(5);
    }
    return std::nullopt;
  }
  // A pipe may take only part of a long message, so the rest is offered again until none is left.
  bool write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(in_, bytes.data(), bytes.size());
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Reads what the browser said, waiting at most `ms`, and runs a frame.
  void pump(int ms) {
    if (step_) step_();
    pollfd waiting{out_, POLLIN, 0};
    if (out_ < 0 || ::poll(&waiting, 1, ms) <= 0) return;
    char chunk[65536];
    // Reads until the pipe is drained; this ends only because out_ is non-blocking.
    for (ssize_t n; (n = ::read(out_, chunk, sizeof chunk)) > 0;) buffered_.append(chunk, static_cast<std::size_t>(n));
    // A chunk may hold several messages or end inside one. With "A\0B\0C", A and B are handled and
    // C stays in buffered_ until its NUL arrives.
    for (std::size_t end; (end = buffered_.find('\0')) != std::string::npos;) {
      const auto message = rt::json::decode_value(std::string_view(buffered_).substr(0, end));
      buffered_.erase(0, end + 1);
      if (!message || !message->is_struct()) continue;
      const rt::StructRef& fields = message->struct_ref();
      if (fields->has("id"))
        replies_.emplace_back(static_cast<int>(fields->get("id").real()), *message);
      else if (fields->get("method").string() == "Fetch.requestPaused")
        fulfil(fields->get("params"));
    }
  }
  // Writes its command directly instead of using call(), which would wait by entering pump() again
  // from within pump().
  void fulfil(const rt::Value& params) {
    const std::string request = params.struct_ref()->get("requestId").string();
    const std::string url = params.struct_ref()->get("request").struct_ref()->get("url").string();
    // The empty prefix is ruled out by itself, since every URL starts with it. An icon request
    // gets a 404 even under the prefix, so the page's body is not sent as its icon.
    const bool ours = !served_prefix_.empty() && url.starts_with(served_prefix_) && url.find("favicon") == std::string::npos;
    std::string message = "{\"id\": " + std::to_string(next_id_++) + ", \"sessionId\": \"" + session_ + "\", ";
    message += "\"method\": \"Fetch.fulfillRequest\", \"params\": {\"requestId\": \"" + request +
               "\", \"responseCode\": " + (ours ? "200" : "404") +
               ", \"responseHeaders\": [{\"name\": \"Content-Type\", \"value\": \"text/html; charset=utf-8\"}], "
               "\"body\": \"" + (ours ? rt::BufferStore::base64_bytes(served_body_) : std::string()) + "\"}}";
    message.push_back('\0');
    write_all(message);
  }

  std::function<void()> step_;
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string profile_;
  std::string session_;
  int next_id_ = 1;
  std::string buffered_;
  std::vector<std::pair<int, rt::Value>> replies_;
  std::string served_prefix_;
  std::string served_body_;
};

}  // namespace app_test
