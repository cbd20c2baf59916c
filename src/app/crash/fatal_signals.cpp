#include "app/crash/fatal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "app/crash/crash_handler.h"
#include "app/program.h"
#include "platform/environment.h"

extern char** environ;

namespace app::crash {

namespace {

struct FatalSignal {
  int number;
  const char* name;
  const char* meaning;
};
constexpr std::array<FatalSignal, 5> kFatalSignals = {{
    {SIGSEGV, "SIGSEGV", "Segmentation fault"},
    {SIGBUS, "SIGBUS", "Bus error"},
    {SIGFPE, "SIGFPE", "Floating-point exception"},
    {SIGILL, "SIGILL", "Illegal instruction"},
    {SIGABRT, "SIGABRT", "Aborted"},
}};

// Room for a number as text, written inside the handler.
constexpr std::size_t kNumberRoom = 12;
// The handler's own stack: a fault of an overflowing stack has none left.
constexpr std::size_t kSignalStackBytes = 64 * 1024;
// How long the fresh copy waits for the crashed one to end before it gives
// up on the restart (a core dump of a large process takes a while).
constexpr int kCrashedCopyEndMs = 60000;

void write_number(char* room, long value) {
  char digits[kNumberRoom];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < kNumberRoom - 1);
  for (std::size_t i = 0; i < count; ++i) room[i] = digits[count - 1 - i];
  room[count] = '\0';
}

}  // namespace

// What the handler needs, made before any signal: it allocates nothing.
struct FatalSignals::Plan {
  std::string executable;
  std::vector<std::string> words;  // the fresh copy's argv
  std::vector<char*> argv;
  char signal_text[kNumberRoom] = {};
  char pipe_text[kNumberRoom] = {};
  std::vector<char> stack;
  stack_t previous_stack = {};
  std::array<struct sigaction, kFatalSignals.size()> previous = {};
};

namespace {

FatalSignals::Plan* g_plan = nullptr;
volatile sig_atomic_t g_handing_off = 0;

// Only async-signal-safe calls from here on.
extern "C" void on_fatal_signal(int number) {
  const int saved_errno = errno;
  FatalSignals::Plan* plan = g_plan;
  if (plan && !g_handing_off) {
    g_handing_off = 1;
    write_number(plan->signal_text, number);
    // The read end reaches the fresh copy; the write end stays here, so the
    // copy reads the end of the pipe when this process has ended.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      write_number(plan->pipe_text, ends[0]);
      const pid_t child = ::vfork();
      if (child == 0) {
        ::fcntl(ends[0], F_SETFD, 0);
        // The copy, and the program it starts again, get the limit this one was given.
        platform::give_back_descriptor_limit();
        ::execve(plan->executable.c_str(), plan->argv.data(), environ);
        ::_exit(127);
      }
      ::close(ends[0]);
    }
  }
  // The default action: at once for a signal sent, and for a fault when the
  // faulting instruction runs again on return.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(number, &fallback, nullptr);
  ::raise(number);
  errno = saved_errno;
}

}  // namespace

FatalSignals::FatalSignals(const std::vector<std::string>& arguments) : plan_(std::make_unique<Plan>()) {
  Plan& plan = *plan_;
  plan.executable = platform::executable_path();
  if (plan.executable.empty()) return;
  // `--after-signal N FD`: the signal and the pipe, written by the handler.
  plan.words = {plan.executable, kAfterSignalOption};
  plan.words.insert(plan.words.end(), arguments.begin(), arguments.end());
  plan.argv.push_back(plan.words[0].data());
  plan.argv.push_back(plan.words[1].data());
  plan.argv.push_back(plan.signal_text);
  plan.argv.push_back(plan.pipe_text);
  for (std::size_t i = 2; i < plan.words.size(); ++i) plan.argv.push_back(plan.words[i].data());
  plan.argv.push_back(nullptr);

  plan.stack.resize(kSignalStackBytes);
  stack_t stack = {};
  stack.ss_sp = plan.stack.data();
  stack.ss_size = plan.stack.size();
  ::sigaltstack(&stack, &plan.previous_stack);

  g_handing_off = 0;
  g_plan = &plan;
  struct sigaction action = {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) ::sigaction(kFatalSignals[i].number, &action, &plan.previous[i]);
}

FatalSignals::~FatalSignals() {
  if (g_plan != plan_.get()) return;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) ::sigaction(kFatalSignals[i].number, &plan_->previous[i], nullptr);
  ::sigaltstack(&plan_->previous_stack, nullptr);
  g_plan = nullptr;
}

rt::ErrorRecord signal_error_record(int signal_number) {
  std::string name = "signal " + std::to_string(signal_number);
  std::string meaning = "a fatal signal";
  for (const FatalSignal& known : kFatalSignals)
    if (known.number == signal_number) {
      name = known.name;
      meaning = known.meaning;
    }
  rt::ErrorRecord record;
  record.message = name + " (" + meaning + ")";
  record.script = "the program";
  record.long_message = "The program was ended by signal " + std::to_string(signal_number) + ", " + name + ": " + meaning;
  return record;
}

int finish_after_signal(int signal_number, int wait_fd, const std::string& home,
                        const std::vector<std::string>& arguments) {
  ProgramOptions options;
  options.home = home;
  Program program(options);
  // Its restart starts the program as the crashed copy was started.
  std::vector<const char*> argv = {"druvo"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  program.runtime().desktop().arguments().capture(static_cast<int>(argv.size()), argv.data());
  const auto wait_for_crashed_copy = [wait_fd] {
    if (wait_fd < 0) return true;
    pollfd watched = {wait_fd, POLLIN, 0};
    char byte;
    for (int waited = 0; waited < kCrashedCopyEndMs; waited += 100) {
      const int ready = ::poll(&watched, 1, 100);
      if (ready < 0 && errno != EINTR) return false;
      if (ready > 0 && ::read(wait_fd, &byte, 1) <= 0) return true;
    }
    std::fprintf(stderr, "druvo: the crashed copy did not end; it is not started again\n");
    return false;
  };
  handle_signal_crash(program.runtime(), program.core_state(), program.subsystems(), signal_number, wait_for_crashed_copy);
  if (wait_fd >= 0) ::close(wait_fd);
  return kExitError;
}

}  // namespace app::crash
