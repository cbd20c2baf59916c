#include "runtime/dialogs/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/shell.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/message_without_window.h"
#include "runtime/dialogs/window_dialogs.h"
#include "runtime/dialogs/zenity.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"

namespace rt {

namespace {

const char* kind_name(DialogKind kind) {
  switch (kind) {
    case DialogKind::Message: return "message";
    case DialogKind::Question: return "question";
    case DialogKind::TextInput: return "text input";
    case DialogKind::OpenFile: return "open file";
    case DialogKind::SaveFile: return "save file";
  }
  return "dialog";
}

// What stderr calls a line's dialogs, what those past its bound get, and
// how they are counted once it has emptied.
struct LineWords {
  const char* dialogs;
  const char* past_bound;
  const char* counted;
};

LineWords line_words(AsyncLine line) {
  switch (line) {
    case AsyncLine::Program: return {"of the program's own dialogs", "", ""};
    case AsyncLine::StreamerQuestions:
      return {"of the streamer's questions", "", ""};
    case AsyncLine::StreamerMessages:
      return {"of the streamer's message boxes", "not shown, only counted", "not shown"};
    case AsyncLine::EventQuestions:
      return {"of the questions of runs that events started", "answered Cancel unseen", "answered Cancel unseen"};
    case AsyncLine::EventMessages:
      return {"of the message boxes of runs that events started", "not shown, only counted", "not shown"};
    case AsyncLine::StrangerQuestions:
      return {"strangers' questions", "answered Cancel unseen", "answered Cancel unseen"};
    case AsyncLine::StrangerMessages:
      return {"strangers' message boxes", "not shown, only counted", "not shown"};
  }
  return {"dialogs", "", ""};
}

// Whether a line answers what comes past kMostWaitingAsync unseen. The
// program's own are few and each matters, and the streamer's questions
// come one a press; the others can come in floods.
bool drops_past_bound(AsyncLine line) { return line != AsyncLine::Program && line != AsyncLine::StreamerQuestions; }

// "result" read as a number: its leading number, 0 when it has none.
double leading_number(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  double value = std::strtod(start, &end);
  return end == start ? 0.0 : value;
}

// zenity where it and a display exist; else the program's own window when
// one is open on a display; else none. An offscreen window is no place for
// a dialog: nobody could answer it, and a modal one would wait forever.
std::unique_ptr<DialogBackend> default_backend(Runtime& runtime) {
  const bool has_display = display_named();
  auto zenity = platform::find_program("zenity");
  if (zenity && has_display) return std::make_unique<ZenityDialogBackend>(*zenity);
  if (runtime.display().window_open() && !runtime.display().headless())
    return std::make_unique<WindowDialogBackend>(runtime);
  return std::make_unique<UnavailableDialogBackend>(has_display ? "zenity is not installed and no window is open"
                                                                : "no display");
}

}  // namespace

AsyncLine async_line(DialogKind kind, Side source) {
  const bool message = kind == DialogKind::Message;
  switch (source) {
    case Side::Program:
      return AsyncLine::Program;
    case Side::Streamer:
      return message ? AsyncLine::StreamerMessages : AsyncLine::StreamerQuestions;
    case Side::Event:
      return message ? AsyncLine::EventMessages : AsyncLine::EventQuestions;
    case Side::Stranger:
      return message ? AsyncLine::StrangerMessages : AsyncLine::StrangerQuestions;
  }
  return AsyncLine::Program;
}

std::size_t ScriptedDialogBackend::held(DialogKind kind) const {
  return static_cast<std::size_t>(
      std::count_if(held_.begin(), held_.end(), [kind](const Held& each) { return each.kind == kind; }));
}

bool ScriptedDialogBackend::answer_held(DialogAnswer answer) {
  if (held_.empty()) return false;
  auto deliver = std::move(held_.front().answer);
  held_.pop_front();
  deliver(std::move(answer));
  return true;
}

bool ScriptedDialogBackend::answer_held(DialogKind kind, DialogAnswer answer) {
  const auto found = std::find_if(held_.begin(), held_.end(), [kind](const Held& each) { return each.kind == kind; });
  if (found == held_.end()) return false;
  auto deliver = std::move(found->answer);
  held_.erase(found);
  deliver(std::move(answer));
  return true;
}

DialogAnswer ScriptedDialogBackend::ask(const DialogRequest& request) {
  asked_.push_back(request);
  for (int round = 0; round < open_rounds_ && !modal_interrupted(); ++round) {
    if (while_open_) while_open_(round);
    run_modal_work();
  }
  // Ended unanswered: the answer waiting in the queue is no one's yet.
  if (modal_interrupted() || answers_.empty()) return {};
  DialogAnswer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

void ScriptedDialogBackend::ask_async(const DialogRequest& request, AnswerFn answer) {
  if (holding_) {
    asked_.push_back(request);
    held_.push_back({request.kind, std::move(answer)});
    return;
  }
  answer(ask(request));
}

DialogAnswer UnavailableDialogBackend::ask(const DialogRequest& request) {
  const std::string& shown = request.text.empty() ? request.filter : request.text;
  std::fprintf(stderr, "druvo: a %s dialog cannot be shown (%s), so it is cancelled: %s\n", kind_name(request.kind),
               reason_.c_str(), shown.c_str());
  return {};
}

void UnavailableDialogBackend::ask_async(const DialogRequest& request, AnswerFn answer) { answer(ask(request)); }

DialogService::DialogService(rt::Runtime& runtime) : runtime_(runtime) {}

DialogService::~DialogService() {
  // The workers stop here, with the runtime still whole around them.
  backend_.reset();
  // Answers nobody will see own no map yet: nothing to free.
}

void DialogService::set_backend(std::unique_ptr<DialogBackend> backend) {
  // The old backend's end may still answer (zenity's closed dialogs say
  // Cancel); what it leaves unanswered it never answers, so the service
  // answers Cancel for it: no run waits for a dialog nobody can see.
  backend_.reset();
  {
    std::lock_guard lock(inbox_->mutex);
    for (auto& open : inbox_->open) {
      for (const auto& [id, kind] : open) inbox_->arrived.push_back({id, kind, {}});
      open.clear();
    }
  }
  backend_ = std::move(backend);
  if (!backend_) return;
  // The backend dies before the service, so it may call back into it.
  backend_->set_modal_work([this] {
    if (modal_work_ && !network_held_) modal_work_();
    if (window_work_) window_work_();
  });
  backend_->set_modal_interrupt(modal_interrupt_);
}

void DialogService::set_modal_work(std::function<void()> work) { modal_work_ = std::move(work); }

void DialogService::set_modal_interrupt(std::function<bool()> interrupted) {
  modal_interrupt_ = std::move(interrupted);
  if (backend_) backend_->set_modal_interrupt(modal_interrupt_);
}

DialogBackend& DialogService::backend() {
  if (!backend_) set_backend(default_backend(runtime_));
  return *backend_;
}

DialogRequest DialogService::request(DialogKind kind, std::string text, std::string default_text, std::string filter) {
  DialogRequest out;
  out.kind = kind;
  out.text = std::move(text);
  out.default_text = std::move(default_text);
  out.filter = std::move(filter);
  out.title = title_;
  return out;
}

void DialogService::show_message(const std::string& text) { backend().ask(request(DialogKind::Message, text)); }

bool DialogService::show_question(const std::string& text, QuestionDefault default_answer) {
  DialogRequest question = request(DialogKind::Question, text);
  question.question_default = default_answer;
  return backend().ask(question).ok;
}

std::string DialogService::get_string(const std::string& prompt, const std::string& default_text) {
  auto answer = backend().ask(request(DialogKind::TextInput, prompt, default_text));
  return answer.ok ? answer.text : std::string();
}

std::string DialogService::get_masked_string(const std::string& prompt) {
  DialogRequest masked = request(DialogKind::TextInput, prompt);
  masked.masked = true;
  const DialogAnswer answer = backend().ask(masked);
  return answer.ok ? answer.text : std::string();
}

std::string DialogService::get_open_filename(const std::string& filter, const std::string& default_name) {
  auto answer = backend().ask(request(DialogKind::OpenFile, {}, default_name, filter));
  return answer.ok ? answer.text : std::string();
}

std::string DialogService::get_save_filename(const std::string& filter, const std::string& default_name) {
  auto answer = backend().ask(request(DialogKind::SaveFile, {}, default_name, filter));
  return answer.ok ? answer.text : std::string();
}

std::int64_t DialogService::show_message_async(const std::string& text, Side source) {
  DialogRequest message = request(DialogKind::Message, text);
  message.source = source;
  return open_async(std::move(message));
}

std::int64_t DialogService::show_question_async(const std::string& text, Side source) {
  DialogRequest question = request(DialogKind::Question, text);
  question.source = source;
  return open_async(std::move(question));
}

std::int64_t DialogService::get_string_async(const std::string& prompt, const std::string& default_text,
                                             Side source) {
  DialogRequest input = request(DialogKind::TextInput, prompt, default_text);
  input.source = source;
  return open_async(std::move(input));
}

std::int64_t DialogService::open_async(DialogRequest dialog) {
  if (!hooked_) {
    // The frame's hooks live as long as the runtime, and so does this service.
    runtime_.instances().add_hook(FramePoint::SocketPoll, [this] { poll(); });
    hooked_ = true;
  }
  const std::int64_t id = next_id_++;
  const AsyncLine which = async_line(dialog.kind, dialog.source);
  Line& line = lines_[index(which)];
  show_waiting(which);
  if (open_in(which) < kMostOpenAsync && line.waiting.empty()) {
    show_async(id, std::move(dialog));
    return id;
  }
  if (!line.told_waiting) {
    std::fprintf(stderr, "druvo: %zu %s are open: the next ones wait their turn\n", kMostOpenAsync,
                 line_words(which).dialogs);
    line.told_waiting = true;
  }
  // A message of the program's own that already waits says nothing new: one
  // repeated by every bad reply to a button's call cannot grow its line.
  if (which == AsyncLine::Program && dialog.kind == DialogKind::Message &&
      std::any_of(line.waiting.begin(), line.waiting.end(), [&](const Waiting& each) {
        return each.request.kind == DialogKind::Message && each.request.text == dialog.text;
      })) {
    answer_now(id, dialog.kind, {true, {}});
    return id;
  }
  if (!drops_past_bound(which) || line.waiting.size() < kMostWaitingAsync) {
    line.waiting.push_back({id, std::move(dialog)});
    return id;
  }
  if (line.not_shown_since_waiting++ == 0)
    std::fprintf(stderr, "druvo: %zu %s wait their turn: the next ones are %s\n", kMostWaitingAsync,
                 line_words(which).dialogs, line_words(which).past_bound);
  ++line.not_shown;
  answer_now(id, dialog.kind, {});
  return id;
}

void DialogService::answer_now(std::int64_t id, DialogKind kind, DialogAnswer answer) {
  std::lock_guard lock(inbox_->mutex);
  inbox_->arrived.push_back({id, kind, std::move(answer)});
}

void DialogService::show_async(std::int64_t id, DialogRequest dialog) {
  const DialogKind kind = dialog.kind;
  const std::size_t line = index(async_line(kind, dialog.source));
  // Made first: the first dialog of a run makes the backend, and with it
  // the counts start from what is open in that backend.
  DialogBackend& shown_by = backend();
  {
    std::lock_guard lock(inbox_->mutex);
    inbox_->open[line].emplace(id, kind);
  }
  // The backend may answer before ask_async returns, or from a worker, or
  // never (the service then answers when the backend is replaced).
  shown_by.ask_async(dialog, [inbox = inbox_, id, kind, line](DialogAnswer answer) {
    std::lock_guard lock(inbox->mutex);
    // Answered already (Cancel, as its backend was replaced): once is all.
    if (inbox->open[line].erase(id) == 0) return;
    inbox->arrived.push_back({id, kind, std::move(answer)});
  });
}

std::size_t DialogService::open_in(AsyncLine line) const {
  std::lock_guard lock(inbox_->mutex);
  return inbox_->open[index(line)].size();
}

void DialogService::show_waiting(AsyncLine which) {
  Line& line = lines_[index(which)];
  while (open_in(which) < kMostOpenAsync && !line.waiting.empty()) {
    Waiting next = std::move(line.waiting.front());
    line.waiting.pop_front();
    show_async(next.id, std::move(next.request));
  }
  if (!line.waiting.empty() || !line.told_waiting) return;
  if (line.not_shown_since_waiting > 0)
    std::fprintf(stderr, "druvo: %zu %s were %s: too many came at once\n", line.not_shown_since_waiting,
                 line_words(which).dialogs, line_words(which).counted);
  line.told_waiting = false;
  line.not_shown_since_waiting = 0;
}

std::size_t DialogService::open_async_dialogs() const {
  std::lock_guard lock(inbox_->mutex);
  std::size_t open = 0;
  for (const auto& line : inbox_->open) open += line.size();
  return open;
}

std::size_t DialogService::waiting_async_dialogs() const {
  std::size_t waiting = 0;
  for (const Line& line : lines_) waiting += line.waiting.size();
  return waiting;
}

std::size_t DialogService::async_dialogs_not_shown() const {
  std::size_t not_shown = 0;
  for (const Line& line : lines_) not_shown += line.not_shown;
  return not_shown;
}

std::size_t DialogService::pending_answers() const {
  std::lock_guard lock(inbox_->mutex);
  return inbox_->arrived.size();
}

void DialogService::poll() {
  std::vector<Arrived> arrived;
  {
    std::lock_guard lock(inbox_->mutex);
    arrived.swap(inbox_->arrived);
  }
  auto& maps = runtime_.maps();
  for (auto& each : arrived) {
    Handle event = maps.create();
    maps.set(event, "id", each.id);
    maps.set(event, "status", each.answer.ok ? 1 : 0);
    if (each.kind == DialogKind::Question) {
      maps.set(event, "result", each.answer.ok ? "1" : "");
      maps.set(event, "value", each.answer.ok ? 1 : 0);
    } else if (each.kind == DialogKind::TextInput) {
      std::string text = each.answer.ok ? each.answer.text : std::string();
      maps.set(event, "value", leading_number(text));
      maps.set(event, "result", std::move(text));
    }
    runtime_.instances().queue_async(AsyncEvent::Dialog, event);
  }
  for (std::size_t line = 0; line < kAsyncLines; ++line) show_waiting(static_cast<AsyncLine>(line));
}

}  // namespace rt
