// The program with a deliberate fault, for the crash handler's process
// tests; it is built with the tests only, so no deck can reach the fault.
//
// It runs as `druvo` does (same command line, same start-up and crash
// handler) and reads three files of the program folder:
// - fault.txt, "<crashes left> <kind>": while the number is above 0 it is
//   counted down and this start crashes a few frames in, as Twitch chat
//   parsing a line that carries a chat password; kind "nested" also fails
//   inside the crash handler (in network work its first dialog runs), and
//   kind "nodialog" finds that no dialog can be shown from then on; kind
//   "segv" ends by SIGSEGV instead, as a fault of native code does.
// - starts.txt gets one line per start: the process id; limits.txt the soft
//   descriptor limit the start was given.
// - dialogs.txt gets each dialog's text; every dialog is answered No.
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "app/crash/fatal_signals.h"
#include "app/program.h"
#include "platform/desktop.h"
#include "platform/environment.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace {

constexpr int kFaultAfterFrames = 3;

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void append(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << text;
}

// Says No to everything, and writes down what it was asked.
class RecordingNo : public rt::DialogBackend {
 public:
  RecordingNo(std::string log_path, bool* network_fault) : log_path_(std::move(log_path)), network_fault_(network_fault) {}
  rt::DialogAnswer ask(const rt::DialogRequest& request) override {
    append(log_path_, request.text + "\n--\n");
    // As a dialog does whose worker cannot start under a memory limit.
    if (armed_failing_) throw std::system_error(EAGAIN, std::generic_category());
    run_modal_work();
    // The crash question holds the network still; the fault comes from a
    // dialog that ran the network work all the same.
    *network_fault_ = armed_nested_;
    if (armed_nested_ && instances_) instances_->run_network_work();
    return {};
  }
  void ask_async(const rt::DialogRequest& request, AnswerFn answer) override {
    append(log_path_, request.text + "\n--\n");
    answer({});
  }
  bool armed_nested_ = false;
  bool armed_failing_ = false;
  rt::InstanceSystem* instances_ = nullptr;

 private:
  std::string log_path_;
  bool* network_fault_;
};

class Fault : public rt::Instance {
 public:
  Fault(app::Subsystems& subsystems, RecordingNo& dialogs, std::string kind)
      : subsystems_(subsystems), dialogs_(dialogs), kind_(std::move(kind)) {}
  std::string object_name() const override { return "obj_fault"; }

 protected:
  void on_step() override {
    if (++frames_ < kFaultAfterFrames) return;
    rt::MapStore& maps = instances().runtime().maps();
    subsystems_.obj_main.error_type = 3;
    maps.set(subsystems_.obj_main.error_data, "data",
             "PASS oauth:chatpassword123\nPRIVMSG #channel :hello there");
    if (kind_ == "segv") {
      // No core file left behind by a test.
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      ::raise(SIGSEGV);
    }
    dialogs_.armed_nested_ = kind_ == "nested";
    dialogs_.armed_failing_ = kind_ == "nodialog";
    throw rt::RuntimeError("deliberate fault");
  }

 private:
  app::Subsystems& subsystems_;
  RecordingNo& dialogs_;
  std::string kind_;
  int frames_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const core::Result<app::CommandLine> parsed = app::parse_command_line(argc, argv);
  // The copy that finishes a crash of a fatal signal is the program's own.
  if (parsed && parsed.value().action == app::CommandLine::Action::AfterSignal) return app::run_program(argc, argv);
  if (!parsed || parsed.value().action != app::CommandLine::Action::Run) return app::kExitUsage;
  const std::string home = parsed.value().options.home;
  append(home + "starts.txt", std::to_string(::getpid()) + "\n");
  // The soft descriptor limit this start was given, before it raises its own.
  rlimit given{};
  ::getrlimit(RLIMIT_NOFILE, &given);
  append(home + "limits.txt", std::to_string(given.rlim_cur) + "\n");
  platform::raise_descriptor_limit();

  int crashes_left = 0;
  std::string kind;
  {
    std::istringstream fault(read_all(home + "fault.txt"));
    fault >> crashes_left >> kind;
  }
  if (crashes_left > 0) {
    std::ofstream out(home + "fault.txt", std::ios::trunc);
    out << crashes_left - 1 << " " << kind << "\n";
  }

  app::ShutdownSignals signals;
  app::crash::FatalSignals fatal_signals(parsed.value().arguments);
  app::Program program(parsed.value().options);
  program.runtime().desktop().arguments().capture(argc, argv);
  bool network_fault = false;
  auto dialogs = std::make_unique<RecordingNo>(home + "dialogs.txt", &network_fault);
  RecordingNo& recording = *dialogs;
  recording.instances_ = &program.runtime().instances();
  program.runtime().dialogs().set_backend(std::move(dialogs));
  program.runtime().instances().add_hook(rt::FramePoint::SocketPoll, [&network_fault] {
    if (network_fault) throw rt::RuntimeError("fault in the network work of a crash dialog");
  });
  if (!program.start()) return program.exit_code();
  if (crashes_left > 0) program.runtime().instances().create<Fault>(program.subsystems(), recording, kind);
  std::printf("running\n");
  std::fflush(stdout);
  return program.run();
}
