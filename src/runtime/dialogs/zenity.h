// The desktop dialogs: Debian's zenity, started without a shell, one
// process per dialog; asynchronous dialogs wait for it on a worker thread.
#pragma once

#include <list>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "runtime/dialogs/dialogs.h"

namespace rt {

// The whole argument vector for one dialog, argv[0] = `program`.
std::vector<std::string> zenity_command(const DialogRequest& request, const std::string& program = "zenity");

// The answer from zenity's exit code (0 OK or Yes, 1 Cancel or No, anything
// else a failure, taken as Cancel) and what it printed.
DialogAnswer zenity_answer(int exit_code, const std::string& output);

class ZenityDialogBackend : public DialogBackend {
 public:
  explicit ZenityDialogBackend(std::string program);
  // Closes the dialogs still open (their answers are Cancel).
  ~ZenityDialogBackend() override;

  DialogAnswer ask(const DialogRequest& request) override;
  void ask_async(const DialogRequest& request, AnswerFn answer) override;

 private:
  struct Worker {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  DialogAnswer run(const DialogRequest& request, std::stop_token stop);

  std::string program_;
  std::stop_source stop_;
  std::list<Worker> workers_;
};

}  // namespace rt
