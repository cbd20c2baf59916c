// The app server's broadcast beside Node's ws: 1,000 broadcasts of a notice
// of about 200 bytes, 2 ms apart, each to 128 clients that one receiver
// thread reads with epoll.
//
// "druvo": the WebSocket server with every client asked to stay informed;
// a broadcast is one button run's notice and the frame that sends it.
// "ws": the same notices on the same schedule from Node's ws
// (bench/ws_peer/peer.js, installed there with `npm ci` when missing).
//
// Counters: "cpu_us_per_broadcast" is the sender's CPU time (the kernel's
// loopback work of its sends included) from the first broadcast to the
// last, over the broadcasts: the frame thread's for druvo, the node
// process's for ws. "first_p50_us", "last_p50_us", "last_p99_us": from the
// notice's making (its "Sent" field) until the first and the last client's
// receiver read it. "delivered" is the share of notices every client read.
// bench/app_server_ws.sh runs the two side by side in rounds.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/sockets/connections.h"
#include "net/sockets/stay_informed.h"
#include "net/websocket/ws_client_frames.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"

namespace {

constexpr int kClients = 128;
constexpr int kBroadcasts = 1000;
constexpr auto kInterval = std::chrono::milliseconds(2);
// Padding that brings the notice to about 200 bytes.
constexpr int kPad = 110;

std::int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// This thread's CPU time in the kernel.
double thread_system_us() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_stime.tv_sec) * 1e6 + static_cast<double>(usage.ru_stime.tv_usec);
}

double thread_cpu_us() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Takes the accept events: each new client gets its record and a place
// among the stay-informed clients.
class Accepting : public rt::Instance {
 public:
  net::ConnectionRecords* connections = nullptr;
  net::StayInformed* informed = nullptr;
  int accepted = 0;

 protected:
  void on_async_network(rt::Handle map) override {
    rt::MapStore& maps = runtime().maps();
    if (maps.find(map, rt::net_key::kType).real() != static_cast<int>(rt::NetworkEvent::Accept)) return;
    const double socket = maps.find(map, rt::net_key::kSocket).real();
    connections->add_record(socket, net::ConnectionKind::AppClient);
    informed->set_informed(socket, true);
    ++accepted;
  }
};

int connect_client(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  const std::string request = net::ws_handshake("127.0.0.1", port, {}).request;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  return fd;
}

// One receiver thread for every client: reads what comes, takes the
// handshake reply off the front, then unframes the notices and notes when
// each arrived against the time it was made.
class Receiver {
 public:
  explicit Receiver(const std::vector<int>& fds) : fds_(fds), clients_(fds.size()) {
    epoll_ = epoll_create1(0);
    for (std::size_t i = 0; i < fds.size(); ++i) {
      fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.u64 = i;
      epoll_ctl(epoll_, EPOLL_CTL_ADD, fds[i], &event);
    }
    first_.assign(kBroadcasts, INT64_MAX);
    last_.assign(kBroadcasts, 0);
    count_.assign(kBroadcasts, 0);
    thread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "receiver");
      run();
    });
  }
  ~Receiver() {
    stop_ = true;
    thread_.join();
    ::close(epoll_);
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  // Waits until every client has read every notice, or `most` has passed.
  bool wait_all(std::chrono::seconds most) {
    const auto deadline = std::chrono::steady_clock::now() + most;
    while (complete_.load() < kBroadcasts && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return complete_.load() == kBroadcasts;
  }
  // Every client has its handshake reply.
  bool wait_open(std::chrono::seconds most) {
    const auto deadline = std::chrono::steady_clock::now() + most;
    while (open_.load() < static_cast<int>(fds_.size()) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return open_.load() == static_cast<int>(fds_.size());
  }

  int complete() const { return complete_.load(); }
  std::vector<double> first_us() const { return microseconds(first_); }
  std::vector<double> last_us() const { return microseconds(last_); }

 private:
  struct Client {
    std::string pending;
    bool open = false;
  };

  static std::vector<double> microseconds(const std::vector<std::int64_t>& ns) {
    std::vector<double> out;
    for (std::int64_t value : ns)
      if (value != INT64_MAX && value != 0) out.push_back(static_cast<double>(value) / 1e3);
    return out;
  }

  void run() {
    std::vector<epoll_event> events(fds_.size());
    char chunk[65536];
    while (!stop_) {
      const int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 10);
      for (int e = 0; e < n; ++e) {
        const std::size_t i = events[e].data.u64;
        for (ssize_t got; (got = ::recv(fds_[i], chunk, sizeof chunk, 0)) > 0;) {
          const std::int64_t now = monotonic_ns();
          clients_[i].pending.append(chunk, static_cast<std::size_t>(got));
          take(clients_[i], now);
        }
      }
    }
  }

  void take(Client& client, std::int64_t now) {
    std::string& bytes = client.pending;
    if (!client.open) {
      const std::size_t end = bytes.find("\r\n\r\n");
      if (end == std::string::npos) return;
      bytes.erase(0, end + 4);
      client.open = true;
      ++open_;
    }
    std::size_t at = 0;
    while (bytes.size() - at >= 2) {
      std::size_t length = static_cast<unsigned char>(bytes[at + 1]) & 0x7F;
      std::size_t header = 2;
      if (length == 126) {
        if (bytes.size() - at < 4) break;
        length = (static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
                 static_cast<unsigned char>(bytes[at + 3]);
        header = 4;
      }
      if (bytes.size() - at < header + length) break;
      note(std::string_view(bytes).substr(at + header, length), now);
      at += header + length;
    }
    bytes.erase(0, at);
  }

  static std::int64_t number_after(std::string_view text, std::string_view key) {
    const std::size_t found = text.find(key);
    if (found == std::string_view::npos) return -1;
    std::size_t i = found + key.size();
    while (i < text.size() && (text[i] == '"' || text[i] == ':' || text[i] == ' ')) ++i;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    return value;
  }

  void note(std::string_view payload, std::int64_t now) {
    const std::int64_t seq = number_after(payload, "\"Seq\"");
    const std::int64_t sent = number_after(payload, "\"Sent\"");
    if (seq < 0 || seq >= kBroadcasts || sent <= 0) return;
    const std::int64_t latency = now - sent;
    first_[seq] = std::min(first_[seq], latency);
    last_[seq] = std::max(last_[seq], latency);
    if (++count_[seq] == static_cast<int>(fds_.size())) ++complete_;
  }

  std::vector<int> fds_;
  std::vector<Client> clients_;
  int epoll_ = -1;
  std::vector<std::int64_t> first_;
  std::vector<std::int64_t> last_;
  std::vector<int> count_;
  std::atomic<int> complete_{0};
  std::atomic<int> open_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// The sender keeps to half the CPUs the benchmark may use, the receiver to
// the other half: woken by the sender's sends, the receiver would otherwise
// be put on the sender's CPU as often as not and read only once the whole
// broadcast has gone, for ws and the app server alike but not alike often.
cpu_set_t half_of_cpus(int half) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  int seen = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed) && seen++ % 2 == half) CPU_SET(cpu, &chosen);
  return CPU_COUNT(&chosen) > 0 ? chosen : allowed;
}

constexpr int kSenderHalf = 0;
constexpr int kReceiverHalf = 1;

// The calling thread on the sender's half while it lives.
class OnSenderHalf {
 public:
  OnSenderHalf() {
    sched_getaffinity(0, sizeof before_, &before_);
    const cpu_set_t half = half_of_cpus(kSenderHalf);
    sched_setaffinity(0, sizeof half, &half);
  }
  ~OnSenderHalf() { sched_setaffinity(0, sizeof before_, &before_); }
  OnSenderHalf(const OnSenderHalf&) = delete;
  OnSenderHalf& operator=(const OnSenderHalf&) = delete;

 private:
  cpu_set_t before_{};
};

// What the receiver found, handed from its process to the benchmark's.
struct Figures {
  double first_p50_us = 0;
  double last_p50_us = 0;
  double last_p99_us = 0;
  double delivered = 0;
};

// The receiver runs in a process of its own, as a field client would, so
// the scheduler does not place it beside the sender as one of its threads.
// It connects the clients, says 'o' on the pipe once every handshake is
// answered, then the figures once every notice is in (or after a minute).
class ReceiverProcess {
 public:
  explicit ReceiverProcess(int port) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      ::close(pipe_fds[0]);
      const cpu_set_t half = half_of_cpus(kReceiverHalf);
      sched_setaffinity(0, sizeof half, &half);
      std::vector<int> clients;
      for (int i = 0; i < kClients; ++i) clients.push_back(connect_client(port));
      Figures figures;
      {
        Receiver receiver(clients);
        if (receiver.wait_open(std::chrono::seconds(20))) {
          (void)!::write(pipe_fds[1], "o", 1);
          receiver.wait_all(std::chrono::seconds(60));
          figures = {percentile(receiver.first_us(), 0.5), percentile(receiver.last_us(), 0.5),
                     percentile(receiver.last_us(), 0.99), static_cast<double>(receiver.complete()) / kBroadcasts};
        }
      }
      (void)!::write(pipe_fds[1], &figures, sizeof figures);
      for (int fd : clients) ::close(fd);
      _exit(0);
    }
    ::close(pipe_fds[1]);
    from_ = pipe_fds[0];
  }
  ~ReceiverProcess() {
    if (from_ >= 0) ::close(from_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ReceiverProcess(const ReceiverProcess&) = delete;
  ReceiverProcess& operator=(const ReceiverProcess&) = delete;

  // Whether the receiver has said something, waiting `most_ms` at most.
  bool ready(int most_ms) const {
    pollfd polled{from_, POLLIN, 0};
    return ::poll(&polled, 1, most_ms) > 0;
  }
  bool opened() const {
    char said = 0;
    return ::read(from_, &said, 1) == 1 && said == 'o';
  }
  Figures figures() const {
    Figures figures;
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&figures);
    for (ssize_t n; got < sizeof figures && (n = ::read(from_, bytes + got, sizeof figures - got)) > 0;)
      got += static_cast<std::size_t>(n);
    return got == sizeof figures ? figures : Figures{};
  }

 private:
  pid_t pid_ = -1;
  int from_ = -1;
};

void report(benchmark::State& state, const Figures& figures, double cpu_us, double system_us) {
  state.counters["cpu_us_per_broadcast"] = cpu_us / kBroadcasts;
  state.counters["system_us_per_broadcast"] = system_us / kBroadcasts;
  state.counters["user_us_per_broadcast"] = (cpu_us - system_us) / kBroadcasts;
  state.counters["first_p50_us"] = figures.first_p50_us;
  state.counters["last_p50_us"] = figures.last_p50_us;
  state.counters["last_p99_us"] = figures.last_p99_us;
  state.counters["delivered"] = figures.delivered;
}

void BM_app_server_broadcast_druvo(benchmark::State& state) {
  for (auto _ : state) {
    const OnSenderHalf sender_half;
    rt::Runtime runtime;
    runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    net::ConnectionRecords connections(runtime);
    net::StayInformed informed(runtime, connections);
    auto& accepting = runtime.instances().create<Accepting>();
    accepting.connections = &connections;
    accepting.informed = &informed;
    const rt::SocketId server = runtime.sockets().listen_websocket(0, kClients, rt::ListenOn::Loopback);
    ReceiverProcess receiver(runtime.sockets().local_port(server));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!receiver.ready(0) && std::chrono::steady_clock::now() < deadline) runtime.instances().run_frame();
    if (accepting.accepted < kClients || !receiver.opened()) {
      state.SkipWithError("the clients did not all connect");
      return;
    }

    rt::MapStore& maps = runtime.maps();
    const rt::Handle notice = maps.create();
    maps.set(notice, "upd", "SIButtonTriggered");
    maps.set(notice, "ButtonId", "b1");
    maps.set(notice, "Pad", std::string(kPad, 'x'));
    const auto start = std::chrono::steady_clock::now();
    const double cpu_before = thread_cpu_us();
    const double system_before = thread_system_us();
    for (int seq = 0; seq < kBroadcasts; ++seq) {
      std::this_thread::sleep_until(start + kInterval * seq);
      maps.set(notice, "Seq", seq);
      maps.set(notice, "Sent", std::to_string(monotonic_ns()));
      informed.button_run_notice(notice);
      runtime.instances().run_frame();
    }
    const double cpu_us = thread_cpu_us() - cpu_before;
    const double system_us = thread_system_us() - system_before;
    // Frames go on (for writes the sockets did not take at once) until
    // the receiver has every notice.
    const auto last = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!receiver.ready(1) && std::chrono::steady_clock::now() < last) runtime.instances().run_frame();
    report(state, receiver.figures(), cpu_us, system_us);
    maps.destroy(notice);
  }
}
BENCHMARK(BM_app_server_broadcast_druvo)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

const std::filesystem::path kPeerDir = std::filesystem::path(DRUVO_BENCH_DIR) / "ws_peer";

bool ws_installed() {
  if (std::filesystem::exists(kPeerDir / "node_modules" / "ws")) return true;
  const std::string install = "cd '" + kPeerDir.string() + "' && npm ci --no-audit --no-fund >/dev/null";
  return std::system(install.c_str()) == 0 && std::filesystem::exists(kPeerDir / "node_modules" / "ws");
}

void BM_app_server_broadcast_ws(benchmark::State& state) {
  if (!ws_installed()) {
    state.SkipWithError("Node's ws is not installed (node and npm, then npm ci in bench/ws_peer)");
    return;
  }
  for (auto _ : state) {
    int out[2];
    if (pipe(out) != 0) break;
    const pid_t peer = fork();
    if (peer == 0) {
      const cpu_set_t half = half_of_cpus(kSenderHalf);
      sched_setaffinity(0, sizeof half, &half);
      dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      const std::string script = (kPeerDir / "peer.js").string();
      const std::string clients = std::to_string(kClients), broadcasts = std::to_string(kBroadcasts),
                        interval = std::to_string(kInterval.count()), pad = std::to_string(kPad);
      execlp("node", "node", script.c_str(), clients.c_str(), broadcasts.c_str(), interval.c_str(), pad.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[256];
    int port = 0;
    if (fgets(line, sizeof line, lines) == nullptr || std::sscanf(line, "port %d", &port) != 1) {
      state.SkipWithError("the ws peer did not start");
      fclose(lines);
      kill(peer, SIGTERM);
      waitpid(peer, nullptr, 0);
      return;
    }
    ReceiverProcess receiver(port);
    double cpu_us = 0;
    double system_us = 0;
    if (fgets(line, sizeof line, lines) != nullptr) std::sscanf(line, "cpu_us %lf system_us %lf", &cpu_us, &system_us);
    receiver.ready(60000);
    report(state, receiver.opened() ? receiver.figures() : Figures{}, cpu_us, system_us);
    fclose(lines);
    waitpid(peer, nullptr, 0);
  }
}
BENCHMARK(BM_app_server_broadcast_ws)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
