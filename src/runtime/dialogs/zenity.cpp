/*
 * Shows dialogs by running zenity as a separate program and reading its exit code and output. A
 * request is turned into an argument list, run to its end on a worker thread, and its result
 * turned back into an answer. The blocking path keeps the calling thread polling meanwhile, while
 * the asynchronous path hands the answer to a callback on the worker. Asynchronous workers share
 * one stop source, which the destructor triggers before it joins them.
 */
#include "runtime/dialogs/zenity.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "platform/shell.h"

namespace rt {

namespace {

// The program breaks lines with carriage returns, as Windows boxes do. The
// entry's label (unlike the --no-markup message labels) reads backslash
// escapes and takes "_" as a mnemonic mark, so both are doubled there.
std::string label_text(const std::string& text, bool entry_label) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A CR LF pair becomes one line break, so "a\r\nb" gives two lines, while "a\r\rb" keeps its
    // blank line. A lone LF passes through unchanged.
    if (c == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (entry_label && c == '\\') {
      out += "\\\\";
    } else if (entry_label && c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

std::string trim(std::string text) {
  auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  auto end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// "Images|*.png;*.jpg|All|*.*" as zenity's "--file-filter=Images | *.png *.jpg".
std::vector<std::string> file_filters(const std::string& filter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The bound is inclusive so that a trailing bar still yields its empty last part: "A|" gives "A"
  // and "". The last part sets start to size + 1, which ends the loop.
  while (start <= filter.size()) {
    auto bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<std::string> out;
  // Splitting an empty filter still leaves one empty part, which the next step would otherwise
  // double into a pair.
  if (filter.empty()) return out;
  if (parts.size() == 1) parts.insert(parts.begin(), parts[0]);  // patterns without a label
  // Parts are taken as label and pattern pairs; a label left over at the end without patterns is
  // dropped.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns;
    std::string list = parts[i + 1];
    std::size_t from = 0;
    while (from <= list.size()) {
      auto semicolon = list.find(';', from);
      if (semicolon == std::string::npos) semicolon = list.size();
      std::string pattern = trim(list.substr(from, semicolon - from));
      if (pattern == "*.*") pattern = "*";  // Windows' "every file"
      if (!pattern.empty()) patterns += (patterns.empty() ? "" : " ") + pattern;
      from = semicolon + 1;
    }
    if (patterns.empty()) continue;
    std::string label = trim(parts[i]);
    if (label.empty()) label = patterns;
    out.push_back("--file-filter=" + label + " | " + patterns);
  }
  return out;
}

}  // namespace

// Each value is joined to its option with "=" in a single argument, so text that begins with
// dashes is not read as an option of its own.
std::vector<std::string> zenity_command(const DialogRequest& request, const std::string& program) {
  std::vector<std::string> argv{program};
  switch (request.kind) {
    case DialogKind::Message:
      argv.insert(argv.end(), {"--info", "--no-markup", "--text=" + label_text(request.text, false)});
      break;
    case DialogKind::Question:
      argv.insert(argv.end(), {"--question", "--no-markup", "--text=" + label_text(request.text, false)});
      if (request.question_default == QuestionDefault::No) argv.push_back("--default-cancel");
      break;
    case DialogKind::TextInput:
      argv.insert(argv.end(),
                  {"--entry", "--text=" + label_text(request.text, true), "--entry-text=" + request.default_text});
      if (request.masked) argv.push_back("--hide-text");
      break;
    case DialogKind::OpenFile:
    case DialogKind::SaveFile:
      argv.push_back("--file-selection");
      if (request.kind == DialogKind::SaveFile) argv.insert(argv.end(), {"--save", "--confirm-overwrite"});
      if (!request.default_text.empty()) argv.push_back("--filename=" + request.default_text);
      for (auto& filter : file_filters(request.filter)) argv.push_back(std::move(filter));
      break;
  }
  if (!request.title.empty()) argv.push_back("--title=" + request.title);
  return argv;
}

// A nonzero exit gives the default answer, whatever was printed. Only one trailing newline is
// removed, so "abc\n" gives "abc", and an empty entry confirmed with OK still counts as accepted.
DialogAnswer zenity_answer(int exit_code, const std::string& output) {
  if (exit_code != 0) return {};
  std::string text = output;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return {true, text};
}

ZenityDialogBackend::ZenityDialogBackend(std::string program) : program_(std::move(program)) {}

ZenityDialogBackend::~ZenityDialogBackend() {
  // The asynchronous workers watch this source, not their own jthread tokens, so the request has
  // to come before the joins, which would otherwise wait for the user to answer.
  stop_.request_stop();
  workers_.clear();  // each jthread joins
}

DialogAnswer ZenityDialogBackend::run(const DialogRequest& request, std::stop_token stop) {
  platform::RunOptions options;
  options.stop = std::move(stop);
  auto result = platform::run_program(zenity_command(request, program_), options);
  if (!result.started) {
    std::fprintf(stderr, "druvo: the dialog could not be shown: %s\n", result.error.c_str());
    return {};
  }
  // Exit code 1 is also Cancel, so a display zenity cannot open shows only in its errors.
  bool failed = (result.exit_code != 0 && result.exit_code != 1) ||
                result.errors.find("cannot open display") != std::string::npos;
  // A run that timed out is not reported as a failure here.
  if (failed && !result.timed_out)
    std::fprintf(stderr, "druvo: the dialog failed (zenity exit code %d): %s\n", result.exit_code,
                 result.errors.c_str());
  return zenity_answer(result.exit_code, result.output);
}

DialogAnswer ZenityDialogBackend::ask(const DialogRequest& request) {
  // zenity runs on a worker while this thread keeps the network going.
  if (modal_interrupted()) return {};
  std::optional<DialogAnswer> answer;
  // The worker sets this after writing the answer. Both are declared outside the block below, so
  // they outlive the worker that refers to them.
  std::atomic<bool> done = false;
  bool interrupted = false;
  {
    std::jthread worker([&](std::stop_token stop) {
      answer = run(request, std::move(stop));
      done.store(true);
    });
    while (!done.load()) {
      // Leaving the block asks the worker to stop, which ends zenity.
      if ((interrupted = modal_interrupted())) break;
      run_modal_work();
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
  }
  // An interruption wins even if the worker finished with an answer in the meantime.
  if (interrupted) return {};
  return answer.value_or(DialogAnswer{});
}

void ZenityDialogBackend::ask_async(const DialogRequest& request, AnswerFn answer) {
  // Workers that have finished are joined here, so they never pile up.
  workers_.remove_if([](const Worker& worker) { return worker.done->load(); });
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The request is copied because the caller returns before the dialog ends. The callback runs on
  // this worker, and done is set only after it returns, so removing a finished worker joins it
  // almost at once.
  std::jthread thread([this, request, answer = std::move(answer), done, stop = stop_.get_token()] {
    answer(run(request, stop));
    done->store(true);
  });
  workers_.push_back({std::move(thread), done});
}

}  // namespace rt
