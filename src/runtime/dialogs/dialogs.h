// Dialogs: message, yes/no question and text input, each modal or
// asynchronous, and the open-file and save-file dialogs.
//
// An asynchronous dialog returns its id at once; its answer arrives as an
// AsyncEvent::Dialog event with a map holding "id" and "status" (1 for OK or
// Yes, 0 for Cancel or No) and, for questions and text inputs, "result"
// (the typed text; "1" after Yes, "" after No or Cancel) and "value"
// ("result" read as a number).
//
// Asynchronous dialogs wait their turn in seven lines, each of which keeps at
// most kMostOpenAsync open at once and shows its waiting ones oldest first as
// earlier ones are answered; no line waits for another:
// - the program's own dialogs, never dropped however many wait (a message
//   whose text already waits is answered at once instead);
// - questions and text inputs of the streamer's runs (a press, a hotkey
//   typed ...), never dropped either: the streamer asked them;
// - message boxes of the streamer's runs and companion apps;
// - questions and text inputs of runs that events started (a timer, OBS on
//   its own ...), and their message boxes: an event may repeat without end;
// - questions and text inputs of runs that strangers started (chat, rewards
//   ...), which may come in any number;
// - strangers' message boxes, which ask nothing of anyone.
// A dialog of any but the first two that finds kMostWaitingAsync of its line
// waiting is not shown: it is answered Cancel at once and counted (a run
// waiting on it goes on as after Cancel), and stderr says so once, with the
// count once its line has emptied.
//
// Each dialog handed to a backend is answered once: by its backend, or
// Cancel by the service when the backend is replaced before it answered.
// A line counts the dialogs of its own that are open by their ids, so an
// answer that comes late, or twice, never moves another's count.
//
// Answers may come from another thread (the desktop backend waits for its
// dialogs on worker threads); they wait in an inbox that poll() empties on
// the frame thread. From its first asynchronous dialog on, the service runs
// poll() at the frame's socket-poll point, so an answer that has come in is
// delivered at that frame's asynchronous events.
//
// Backends: the desktop one (zenity, run without a shell) where zenity and a
// display exist, else dialogs drawn in the program's window when one is open
// (window_dialogs.h), else one that answers Cancel and says so on stderr;
// tests install a scripted backend.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/side.h"
#include "runtime/value.h"

namespace rt {
class Runtime;

enum class DialogKind : unsigned char { Message, Question, TextInput, OpenFile, SaveFile };

// The line an asynchronous dialog waits in (see DialogService).
enum class AsyncLine : unsigned char {
  Program,
  StreamerQuestions,
  StreamerMessages,
  EventQuestions,
  EventMessages,
  StrangerQuestions,
  StrangerMessages
};
inline constexpr std::size_t kAsyncLines = 7;
AsyncLine async_line(DialogKind kind, Side source);

// The answer Return gives a question. No where Yes loses what cannot be had
// back (a deck deleted or replaced, the decks loaded over, work closed
// unsaved): only a deliberate Yes may lose it. Escape is No either way.
enum class QuestionDefault : unsigned char { Yes, No };

struct DialogRequest {
  DialogKind kind = DialogKind::Message;
  std::string text;          // the message, question or prompt
  std::string default_text;  // a text input's preset; a file dialog's default name
  std::string filter;        // file dialogs: "label|*.a;*.b", pairs may repeat
  std::string title;         // the window title; empty for the backend's own
  // A text input whose typed text is shown as one '*' a character (a
  // password); the backends never show or log it.
  bool masked = false;
  QuestionDefault question_default = QuestionDefault::Yes;  // questions only
  Side source = Side::Program;
};

struct DialogAnswer {
  bool ok = false;   // OK or Yes
  std::string text;  // the typed text or the chosen file
};

class DialogBackend {
 public:
  using AnswerFn = std::function<void(DialogAnswer)>;
  virtual ~DialogBackend() = default;
  // What goes on while a modal dialog waits for the user (the network's
  // share of the frame); a modal ask() runs it over and over until answered.
  void set_modal_work(std::function<void()> work) { modal_work_ = std::move(work); }
  void run_modal_work() const {
    if (modal_work_) modal_work_();
  }
  // Whether a modal dialog must end at once, answered as Cancel: the program
  // was told to end, and nobody may be left waiting for a person. Checked
  // before a modal dialog opens and while it waits.
  void set_modal_interrupt(std::function<bool()> interrupted) { modal_interrupt_ = std::move(interrupted); }
  bool modal_interrupted() const { return modal_interrupt_ && modal_interrupt_(); }
  // Shows the dialog and waits for the user.
  virtual DialogAnswer ask(const DialogRequest& request) = 0;
  // Shows the dialog and returns; calls `answer` once, on any thread, until
  // the backend is destroyed.
  virtual void ask_async(const DialogRequest& request, AnswerFn answer) = 0;

 private:
  std::function<void()> modal_work_;
  std::function<bool()> modal_interrupt_;
};

// For tests: answers from a queue in order (Cancel once it is empty), and
// keeps every request it was asked. With holding on, asynchronous dialogs
// stay open until answer_held() answers them.
class ScriptedDialogBackend : public DialogBackend {
 public:
  void push_answer(DialogAnswer answer) { answers_.push_back(std::move(answer)); }
  const std::vector<DialogRequest>& asked() const { return asked_; }

  void set_holding(bool holding) { holding_ = holding; }
  // A modal dialog stands open for this many rounds of the modal work;
  // while_open runs before each with the round's number.
  void set_open_rounds(int rounds, std::function<void(int round)> while_open = {}) {
    open_rounds_ = rounds;
    while_open_ = std::move(while_open);
  }
  std::size_t held() const { return held_.size(); }
  // Those of this kind.
  std::size_t held(DialogKind kind) const;
  // Answers the oldest held dialog, or the oldest of a kind; false when
  // none is held.
  bool answer_held(DialogAnswer answer);
  bool answer_held(DialogKind kind, DialogAnswer answer);

  DialogAnswer ask(const DialogRequest& request) override;
  void ask_async(const DialogRequest& request, AnswerFn answer) override;

 private:
  std::deque<DialogAnswer> answers_;
  std::vector<DialogRequest> asked_;
  struct Held {
    DialogKind kind;
    AnswerFn answer;
  };
  bool holding_ = false;
  std::deque<Held> held_;
  int open_rounds_ = 0;
  std::function<void(int)> while_open_;
};

// Where no dialog can be shown: every dialog answers Cancel at once, and
// stderr tells the user what was asked.
class UnavailableDialogBackend : public DialogBackend {
 public:
  explicit UnavailableDialogBackend(std::string reason) : reason_(std::move(reason)) {}
  DialogAnswer ask(const DialogRequest& request) override;
  void ask_async(const DialogRequest& request, AnswerFn answer) override;

 private:
  std::string reason_;
};

class DialogService {
 public:
  explicit DialogService(rt::Runtime& runtime);
  ~DialogService();
  DialogService(const DialogService&) = delete;
  DialogService& operator=(const DialogService&) = delete;

  // Replaces the backend; the default is chosen on first use.
  void set_backend(std::unique_ptr<DialogBackend> backend);
  // What every backend runs while a modal dialog is open: the network's
  // share of the frame, and the window's own events.
  void set_modal_work(std::function<void()> work);
  void set_modal_window_work(std::function<void()> work) { window_work_ = std::move(work); }
  // What ends every backend's modal dialog unanswered (see DialogBackend).
  void set_modal_interrupt(std::function<bool()> interrupted);
  // While held, a modal dialog keeps only the window's own events going:
  // nothing of the program may run until a crash's question is answered.
  void hold_modal_network(bool held) { network_held_ = held; }
  bool modal_network_held() const { return network_held_; }
  DialogBackend& backend();
  // Window title of the dialogs.
  void set_title(std::string title) { title_ = std::move(title); }

  // Modal: the program stands still until the user answers.
  void show_message(const std::string& text);
  bool show_question(const std::string& text, QuestionDefault default_answer = QuestionDefault::Yes);
  // The typed text; the empty text after Cancel.
  std::string get_string(const std::string& prompt, const std::string& default_text);
  // The same, typed masked and with no preset.
  std::string get_masked_string(const std::string& prompt);
  // The chosen path; the empty text after Cancel.
  std::string get_open_filename(const std::string& filter, const std::string& default_name);
  std::string get_save_filename(const std::string& filter, const std::string& default_name);

  // Asynchronous: the dialog's id (from 1, never reused in one run). The
  // source decides its line.
  std::int64_t show_message_async(const std::string& text, Side source);
  std::int64_t show_question_async(const std::string& text, Side source);
  std::int64_t get_string_async(const std::string& prompt, const std::string& default_text, Side source);

  // Queues the answers that have come in as Dialog events. Frame thread.
  void poll();
  // Answers that have come in and wait for poll().
  std::size_t pending_answers() const;

  static constexpr std::size_t kMostOpenAsync = 4;      // in each line
  static constexpr std::size_t kMostWaitingAsync = 64;  // in each line that drops
  // Asynchronous dialogs handed to the backend and not answered yet, those
  // waiting their turn, and those not shown in this run, of every line.
  std::size_t open_async_dialogs() const;
  std::size_t waiting_async_dialogs() const;
  std::size_t async_dialogs_not_shown() const;

 private:
  struct Arrived {
    std::int64_t id;
    DialogKind kind;
    DialogAnswer answer;
  };
  struct Waiting {
    std::int64_t id;
    DialogRequest request;
  };
  // What the backends' answers reach, on whichever thread they give them.
  // Shared with every answer handed out, so a late one finds it still there.
  struct Inbox {
    std::mutex mutex;
    std::vector<Arrived> arrived;
    // The dialogs of each line handed to the backend and not answered yet.
    std::array<std::map<std::int64_t, DialogKind>, kAsyncLines> open;
  };
  // Frame thread only.
  struct Line {
    std::deque<Waiting> waiting;
    bool told_waiting = false;
    std::size_t not_shown_since_waiting = 0;
    std::size_t not_shown = 0;
  };
  static std::size_t index(AsyncLine line) { return static_cast<std::size_t>(line); }
  DialogRequest request(DialogKind kind, std::string text, std::string default_text = {}, std::string filter = {});
  std::int64_t open_async(DialogRequest request);
  void show_async(std::int64_t id, DialogRequest request);
  void show_waiting(AsyncLine line);
  std::size_t open_in(AsyncLine line) const;
  // An answer the backend never gives: the service's own.
  void answer_now(std::int64_t id, DialogKind kind, DialogAnswer answer);

  rt::Runtime& runtime_;
  std::string title_;
  std::int64_t next_id_ = 1;
  bool hooked_ = false;
  std::array<Line, kAsyncLines> lines_;
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  std::unique_ptr<DialogBackend> backend_;
  std::function<void()> modal_work_;
  std::function<bool()> modal_interrupt_;
  std::function<void()> window_work_;
  bool network_held_ = false;
};

}  // namespace rt
