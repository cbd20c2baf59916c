#include "runtime/dialogs/window_dialogs.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <deque>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>

#include "runtime/dialogs/dialog_field.h"
#include "runtime/files/files.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"

namespace rt {

namespace {

namespace fs = std::filesystem;

constexpr double kMargin = 16;   // between the box and the screen's edge
constexpr double kPadding = 14;  // inside the box
constexpr double kGap = 10;      // between the parts of the box
constexpr double kMaxBoxWidth = 480;
constexpr auto kModalTick = std::chrono::milliseconds(16);
constexpr double kModalFrameRate = 1000.0 / 16;

constexpr Colour kShade = kColourBlack;
constexpr Colour kBoxFill = make_colour_rgb(240, 240, 240);
constexpr Colour kBoxBorder = make_colour_rgb(90, 90, 90);
constexpr Colour kTitleFill = make_colour_rgb(52, 84, 134);
constexpr Colour kTextColour = make_colour_rgb(20, 20, 20);
constexpr Colour kFieldBorder = make_colour_rgb(120, 120, 120);
constexpr Colour kSelectionFill = make_colour_rgb(173, 204, 255);
constexpr Colour kButtonFill = make_colour_rgb(222, 222, 222);
constexpr Colour kDefaultBorder = make_colour_rgb(52, 84, 134);
constexpr Colour kHintColour = make_colour_rgb(85, 85, 85);
constexpr Colour kNoteColour = make_colour_rgb(170, 30, 30);

bool has_field(DialogKind kind) {
  return kind == DialogKind::TextInput || kind == DialogKind::OpenFile || kind == DialogKind::SaveFile;
}
bool is_file(DialogKind kind) { return kind == DialogKind::OpenFile || kind == DialogKind::SaveFile; }

std::string default_title(DialogKind kind) {
  switch (kind) {
    case DialogKind::Message: return "Message";
    case DialogKind::Question: return "Question";
    case DialogKind::TextInput: return "Input";
    case DialogKind::OpenFile: return "Open file";
    case DialogKind::SaveFile: return "Save file";
  }
  return "Dialog";
}

// The program breaks lines with carriage returns, as Windows boxes do.
std::string display_text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

// "Images|*.png;*.jpg|All|*.*" as "Images (*.png;*.jpg), All (*.*)".
std::string filter_label(const std::string& filter) {
  if (filter.empty()) return {};
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= filter.size()) {
    std::size_t bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  if (parts.size() == 1) return "File types: " + parts[0];
  std::string out;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (!out.empty()) out += ", ";
    out += parts[i].empty() ? parts[i + 1] : parts[i] + " (" + parts[i + 1] + ")";
  }
  return "File types: " + out;
}

std::string program_folder(Runtime& runtime) {
  std::string folder = runtime.files().program_directory();
  if (folder.empty()) {
    std::error_code error;
    folder = fs::current_path(error).string();
  }
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// One dialog on the screen: what it asks and what the user has done so far.
struct Session {
  DialogRequest request;
  DialogField field;
  std::string folder;  // file dialogs: relative paths are taken from here
  std::string note;    // why OK did not answer yet
  bool confirm_replace = false;
  int armed = -1;  // the button the mouse went down on
  std::optional<DialogAnswer> answer;
};

Session start_session(Runtime& runtime, const DialogRequest& request) {
  Session session;
  session.request = request;
  // A question's default is selected, so that typing replaces it; a file
  // dialog's path is there to be typed after.
  if (request.kind == DialogKind::TextInput) session.field = DialogField(request.default_text, request.masked, true);
  if (is_file(request.kind)) {
    session.folder = program_folder(runtime);
    const std::string& name = request.default_text;
    session.field = DialogField(!name.empty() && name.front() == '/' ? name : session.folder + name, false, false);
  }
  return session;
}

// OK on a file dialog: the path if it will do, else a note saying why not.
void accept_path(Session& session) {
  std::string path = session.field.text();
  if (!path.empty() && path.front() != '/') path = session.folder + path;
  std::string problem = window_dialog_path_problem(session.request.kind, path, session.confirm_replace);
  if (problem.empty()) {
    session.answer = DialogAnswer{true, path};
    return;
  }
  // A file that exists is replaced on the second OK.
  session.confirm_replace = session.request.kind == DialogKind::SaveFile && fs::exists(path);
  session.note = std::move(problem);
}

void press(Session& session, DialogButton button) {
  switch (button) {
    case DialogButton::Ok:
    case DialogButton::Yes:
      if (is_file(session.request.kind))
        accept_path(session);
      else
        session.answer = DialogAnswer{true, session.request.kind == DialogKind::TextInput ? session.field.text() : ""};
      break;
    case DialogButton::Cancel:
    case DialogButton::No:
      session.answer = DialogAnswer{};
      break;
  }
}

WindowDialogLayout make_layout(Display& display, const DialogRequest& request) {
  display.set_font(-1);
  const double gui_width = display.gui_width();
  const double gui_height = display.gui_height();
  const double line = std::max(1.0, display.string_height("Ag"));

  WindowDialogLayout layout;
  const double box_width = std::max(120.0, std::min(kMaxBoxWidth, gui_width - 2 * kMargin));
  const double inner = box_width - 2 * kPadding;

  std::vector<std::pair<DialogButton, std::string>> roles;
  switch (request.kind) {
    case DialogKind::Message: roles = {{DialogButton::Ok, "OK"}}; break;
    case DialogKind::Question: roles = {{DialogButton::Yes, "Yes"}, {DialogButton::No, "No"}}; break;
    default: roles = {{DialogButton::Ok, "OK"}, {DialogButton::Cancel, "Cancel"}}; break;
  }
  if (request.kind == DialogKind::Question && request.question_default == QuestionDefault::No) layout.default_button = 1;

  const double title_height = line + 8;
  const std::string text = display_text(request.text);
  const double text_height = text.empty() ? 0 : display.string_height_ext(text, -1, inner);
  const double field_height = has_field(request.kind) ? line + 10 : 0;
  // File dialogs keep a line for the file types and one for notes.
  const double extra_height = is_file(request.kind) ? 2 * (line + 4) : has_field(request.kind) ? line + 4 : 0;
  const double button_height = line + 12;

  double height = title_height + kPadding;
  if (text_height > 0) height += text_height + kGap;
  if (field_height > 0) height += field_height + kGap;
  height += extra_height + button_height + kPadding;

  const double x1 = std::floor(std::max(0.0, (gui_width - box_width) / 2));
  const double y1 = std::floor(std::max(0.0, (gui_height - height) / 2));
  layout.box = {x1, y1, x1 + box_width - 1, y1 + height - 1};

  double y = y1 + title_height + kPadding;
  if (text_height > 0) {
    layout.text = {x1 + kPadding, y, x1 + kPadding + inner - 1, y + text_height - 1};
    y += text_height + kGap;
  }
  if (field_height > 0) {
    layout.field = {x1 + kPadding, y, x1 + kPadding + inner - 1, y + field_height - 1};
    y += field_height + kGap;
  }
  y += extra_height;

  double right = layout.box.x2 - kPadding;
  for (auto it = roles.rbegin(); it != roles.rend(); ++it) {
    const double width = std::max(80.0, std::ceil(display.string_width(it->second)) + 24);
    WindowDialogLayout::Button button{it->first, it->second, {right - width + 1, y, right, y + button_height - 1}};
    layout.buttons.insert(layout.buttons.begin(), std::move(button));
    right -= width + 8;
  }
  return layout;
}

// Keeps the program's drawing state as it was.
class SavedDrawState {
 public:
  explicit SavedDrawState(Display& display)
      : display_(display),
        colour_(display.colour()),
        alpha_(display.alpha()),
        blend_(display.blend_mode()),
        font_(display.font()),
        halign_(display.halign()),
        valign_(display.valign()) {
    display.set_colour(kColourWhite);
    display.set_alpha(1);
    display.set_blend_mode(BlendMode::Normal);
  }
  ~SavedDrawState() {
    display_.reset_clip();
    display_.set_colour(colour_);
    display_.set_alpha(alpha_);
    display_.set_blend_mode(blend_);
    display_.set_font(display_.font_exists(font_) ? font_ : -1);
    display_.set_halign(halign_);
    display_.set_valign(valign_);
  }
  SavedDrawState(const SavedDrawState&) = delete;
  SavedDrawState& operator=(const SavedDrawState&) = delete;

 private:
  Display& display_;
  Colour colour_;
  double alpha_;
  BlendMode blend_;
  int font_;
  HAlign halign_;
  VAlign valign_;
};

void fill(Display& display, const DialogRect& rect, Colour colour) {
  display.set_colour(colour);
  display.draw_rectangle(rect.x1, rect.y1, rect.x2, rect.y2, false);
}
void outline(Display& display, const DialogRect& rect, Colour colour) {
  display.set_colour(colour);
  display.draw_rectangle(rect.x1, rect.y1, rect.x2, rect.y2, true);
}

void draw_dialog(Display& display, const Session& session, const WindowDialogLayout& layout) {
  const DialogRequest& request = session.request;
  display.set_font(-1);
  display.set_halign(HAlign::Left);
  display.set_valign(VAlign::Top);
  display.reset_clip();
  const double line = std::max(1.0, display.string_height("Ag"));

  // The program behind, shaded.
  display.set_alpha(0.45);
  fill(display, {0, 0, static_cast<double>(display.gui_width()) - 1, static_cast<double>(display.gui_height()) - 1},
       kShade);
  display.set_alpha(1);

  const DialogRect& box = layout.box;
  fill(display, box, kBoxFill);
  fill(display, {box.x1, box.y1, box.x2, box.y1 + line + 7}, kTitleFill);
  outline(display, box, kBoxBorder);
  display.set_colour(kColourWhite);
  display.set_clip(box.x1, box.y1, box.x2 - box.x1 + 1, box.y2 - box.y1 + 1);
  display.draw_text(box.x1 + 8, box.y1 + 4, request.title.empty() ? default_title(request.kind) : request.title);

  if (!layout.text.empty()) {
    display.set_colour(kTextColour);
    display.draw_text_ext(layout.text.x1, layout.text.y1, display_text(request.text), -1,
                          layout.text.x2 - layout.text.x1 + 1);
  }

  if (!layout.field.empty()) {
    const DialogRect& field = layout.field;
    fill(display, field, kColourWhite);
    outline(display, field, kFieldBorder);
    // A text wider than the field is shifted to show the caret.
    const double room = field.x2 - field.x1 - 10;
    const std::string shown = session.field.shown();
    const std::size_t caret_at = session.field.shown_offset(session.field.caret());
    const std::size_t anchor_at = session.field.shown_offset(session.field.anchor());
    const double caret_width = display.string_width(shown.substr(0, caret_at));
    const double text_x = field.x1 + 5 - std::max(0.0, caret_width - room);
    display.set_clip(field.x1 + 1, field.y1 + 1, field.x2 - field.x1 - 1, field.y2 - field.y1 - 1);
    if (anchor_at != caret_at) {
      const double anchor_x = text_x + display.string_width(shown.substr(0, anchor_at));
      fill(display, {std::min(anchor_x, text_x + caret_width), field.y1 + 3, std::max(anchor_x, text_x + caret_width),
                     field.y2 - 3},
           kSelectionFill);
    }
    display.set_colour(kTextColour);
    display.draw_text(text_x, field.y1 + 5, shown);
    const double caret = text_x + caret_width + 1;
    display.draw_line(caret, field.y1 + 4, caret, field.y2 - 4);
    display.set_clip(box.x1, box.y1, box.x2 - box.x1 + 1, box.y2 - box.y1 + 1);

    double y = field.y2 + 1 + kGap;
    if (is_file(request.kind)) {
      display.set_colour(kHintColour);
      display.draw_text(field.x1, y, filter_label(request.filter));
      y += line + 4;
    }
    display.set_colour(kNoteColour);
    display.draw_text(field.x1, y, session.note);
  }

  display.set_halign(HAlign::Center);
  display.set_valign(VAlign::Middle);
  for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
    const auto& button = layout.buttons[i];
    fill(display, button.rect, kButtonFill);
    outline(display, button.rect, i == layout.default_button ? kDefaultBorder : kBoxBorder);
    display.set_colour(kTextColour);
    display.draw_text(std::round(button.rect.centre_x()), std::round(button.rect.centre_y()), button.label);
  }
  display.reset_clip();
}

// One frame of input for the dialog, `frame_rate` frames a second.
void handle_input(Runtime& runtime, Session& session, const WindowDialogLayout& layout, double frame_rate) {
  Input& input = runtime.input();
  const Input::DialogKeys keys_of_the_dialog(input);
  Display& display = runtime.display();
  const DialogKind kind = session.request.kind;
  if (has_field(kind)) {
    DialogField::Keys keys = session.field.take_keys(input, runtime.clipboard(), frame_rate);
    if (keys.changed) {
      session.note.clear();
      session.confirm_replace = false;
    }
    if (!keys.note.empty()) session.note = std::move(keys.note);
  }

  if (input.key_pressed(vk::kEnter)) {
    press(session, layout.buttons[layout.default_button].role);
  } else if (input.key_pressed(vk::kEscape)) {
    session.answer = DialogAnswer{};
  } else if (kind == DialogKind::Question && input.key_pressed('Y')) {
    press(session, DialogButton::Yes);
  } else if (kind == DialogKind::Question && input.key_pressed('N')) {
    press(session, DialogButton::No);
  } else if (kind == DialogKind::Message && input.key_pressed(vk::kSpace)) {
    press(session, DialogButton::Ok);
  }
  if (session.answer) return;

  double x = 0, y = 0;
  display.window_to_gui(input.mouse_x(), input.mouse_y(), x, y);
  int hit = -1;
  for (std::size_t i = 0; i < layout.buttons.size(); ++i)
    if (layout.buttons[i].rect.contains(x, y)) hit = static_cast<int>(i);
  if (input.mouse_pressed(MouseButton::Left)) session.armed = hit;
  if (input.mouse_released(MouseButton::Left)) {
    // A button answers when the mouse goes down and up on it.
    if (hit >= 0 && hit == session.armed) press(session, layout.buttons[static_cast<std::size_t>(hit)].role);
    session.armed = -1;
  }
}

DialogAnswer cancelled(const DialogRequest& request) {
  return UnavailableDialogBackend("no window is open").ask(request);
}

// While a modal dialog runs: the screen as the program left it is shown
// behind the dialog, and given back with the drawing targets afterwards.
class ModalScreen {
 public:
  explicit ModalScreen(Display& display) : display_(display), state_(display) {
    while (display.current_target() != -1) {
      targets_.push_back(display.current_target());
      display.surface_reset_target();
    }
    Image screen = display.read_screen();
    // The window shows the screen without its alpha; so does the backdrop.
    for (std::uint32_t& pixel : screen.pixels) {
      const Rgba p = unpack_rgba(pixel);
      pixel = pack_rgba(p.r, p.g, p.b, 255);
    }
    if (screen.width > 0 && screen.height > 0) backdrop_ = display.sprite_create(screen);
  }
  ~ModalScreen() {
    display_.begin_frame();
    draw_backdrop();
    if (backdrop_ > 0) display_.sprite_delete(backdrop_);
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it)
      if (display_.surface_exists(*it)) display_.surface_set_target(*it);
  }
  ModalScreen(const ModalScreen&) = delete;
  ModalScreen& operator=(const ModalScreen&) = delete;

  void draw_backdrop() {
    if (backdrop_ <= 0) return;
    display_.set_colour(kColourWhite);
    display_.set_alpha(1);
    display_.draw_sprite(backdrop_, 0, 0, 0);
  }

 private:
  Display& display_;
  SavedDrawState state_;
  std::vector<Handle> targets_;
  Handle backdrop_ = -1;
};

}  // namespace

std::string window_dialog_path_problem(DialogKind kind, const std::string& path, bool replace_confirmed) {
  if (path.empty() || path.back() == '/') return "Type a file name.";
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status)) return "That is a folder; type a file name in it.";
  if (kind == DialogKind::OpenFile) return fs::is_regular_file(status) ? "" : "There is no such file.";
  if (!fs::is_directory(fs::path(path).parent_path(), error)) return "There is no such folder.";
  if (fs::exists(status) && !replace_confirmed) return "The file exists; OK again replaces it.";
  return {};
}

int window_dialog_rank(const DialogRequest& request) {
  const int asks = request.kind == DialogKind::Message ? 1 : 0;
  return 2 * static_cast<int>(request.source) + asks;
}

// ---- Shared between the backend and its overlay ----

struct WindowDialogBackend::Shared {
  struct Open {
    Session session;
    AnswerFn answer;
  };
  std::deque<Open> open;
  InstanceId overlay = 0;
  WindowDialogLayout shown;  // where the front dialog was last drawn
  bool drawn = false;
};

// Draws the oldest open asynchronous dialog on top of each frame and answers
// it from the frame's input.
class WindowDialogBackend::Overlay : public Instance {
 public:
  explicit Overlay(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::string object_name() const override { return "window dialog"; }

 protected:
  void on_create() override { set_depth(std::numeric_limits<double>::lowest()); }

  void on_step() override {
    Shared& shared = *shared_;
    Display& display = runtime().display();
    if (!display.window_open()) {
      while (!shared.open.empty()) answer_front(cancelled(shared.open.front().session.request));
    }
    if (!shared.open.empty() && shared.drawn) {
      Session& session = shared.open.front().session;
      handle_input(runtime(), session, shared.shown, instances().frame_rate());
      if (session.answer) answer_front(std::move(*session.answer));
    }
    if (shared.open.empty()) {
      runtime().input().give_back_keyboard();
      destroy();
    }
  }

  void on_draw() override {
    Shared& shared = *shared_;
    if (shared.open.empty()) return;
    Display& display = runtime().display();
    SavedDrawState state(display);
    const Session& session = shared.open.front().session;
    shared.shown = make_layout(display, session.request);
    shared.drawn = true;
    // Seen, it takes the keys: what is typed into it goes into no text box
    // of a window under it, and no window's shortcut acts meanwhile.
    runtime().input().hold_keyboard();
    draw_dialog(display, session, shared.shown);
  }

  void on_destroy() override {
    // Gone before the user answered: what is still open is cancelled.
    while (!shared_->open.empty()) answer_front(DialogAnswer{});
    runtime().input().give_back_keyboard();
    if (shared_->overlay == id()) shared_->overlay = 0;
  }

 private:
  void answer_front(DialogAnswer answer) {
    AnswerFn deliver = std::move(shared_->open.front().answer);
    shared_->open.pop_front();
    shared_->drawn = false;  // the next one is answered once it has been seen
    deliver(std::move(answer));
  }

  std::shared_ptr<Shared> shared_;
};

// ---- The backend ----

WindowDialogBackend::WindowDialogBackend(Runtime& runtime)
    : runtime_(runtime), shared_(std::make_shared<Shared>()) {}

WindowDialogBackend::~WindowDialogBackend() {
  // The frame may already be gone; the overlay finds nothing left and goes.
  shared_->open.clear();
}

WindowDialogLayout WindowDialogBackend::layout(const DialogRequest& request) {
  Display& display = runtime_.display();
  SavedDrawState state(display);
  return make_layout(display, request);
}

std::size_t WindowDialogBackend::open_dialogs() const { return shared_->open.size(); }

DialogAnswer WindowDialogBackend::ask(const DialogRequest& request) {
  Display& display = runtime_.display();
  Input& input = runtime_.input();
  if (!display.window_open()) return cancelled(request);
  if (modal_interrupted()) return DialogAnswer{};

  Session session = start_session(runtime_, request);
  // Everything waits for the answer, so the dialog must be seen.
  const bool was_hidden = !display.window_visible();
  if (was_hidden) display.show_window();
  // What is typed into the dialog is not the program's typing.
  const std::string program_typing = input.typed_text();
  {
    ModalScreen screen(display);
    WindowDialogLayout shown = make_layout(display, request);
    while (!session.answer) {
      input.pump_sdl_events();
      input.begin_frame();
      if (!display.window_open()) {
        session.answer = cancelled(request);
        break;
      }
      // Closing the window cancels, and so does the program's end; the
      // program still sees the request.
      if (input.close_requested() || modal_interrupted()) {
        session.answer = DialogAnswer{};
        break;
      }
      handle_input(runtime_, session, shown, kModalFrameRate);
      if (session.answer) break;
      display.begin_frame();
      screen.draw_backdrop();
      shown = make_layout(display, request);
      draw_dialog(display, session, shown);
      display.present();
      run_modal_work();
      std::this_thread::sleep_for(kModalTick);
    }
  }
  input.set_typed_text(program_typing);
  // The keys and clicks that answered are not the program's to see.
  input.begin_frame();
  if (was_hidden && display.window_open()) display.hide_window();
  return *session.answer;
}

void WindowDialogBackend::ask_async(const DialogRequest& request, AnswerFn answer) {
  if (!runtime_.display().window_open()) {
    answer(cancelled(request));
    return;
  }
  // The program's own go first, then the streamer's, events' and strangers',
  // and of each a dialog that asks something before those that only tell.
  // The one in front may be on the screen already: it stays there for one
  // of its own side or after, and makes way for one of a side before its own
  // (the streamer's question over a viewer's), going back to wait first
  // among its equals with what was typed into it.
  std::deque<Shared::Open>& open = shared_->open;
  const int rank = window_dialog_rank(request);
  if (!open.empty() && request.source < open.front().session.request.source) {
    Shared::Open yielding = std::move(open.front());
    open.pop_front();
    yielding.session.armed = -1;  // a click begun on it ends on no other
    const int yielding_rank = window_dialog_rank(yielding.session.request);
    auto back = open.begin();
    while (back != open.end() && window_dialog_rank(back->session.request) < yielding_rank) ++back;
    open.insert(back, std::move(yielding));
    open.push_front({start_session(runtime_, request), std::move(answer)});
    shared_->drawn = false;  // answered once it has been seen
  } else {
    auto place = open.empty() ? open.end() : std::next(open.begin());
    while (place != open.end() && window_dialog_rank(place->session.request) <= rank) ++place;
    open.insert(place, {start_session(runtime_, request), std::move(answer)});
  }
  InstanceSystem& instances = runtime_.instances();
  if (shared_->overlay == 0 || !instances.exists(shared_->overlay))
    shared_->overlay = instances.create<Overlay>(shared_).id();
}

}  // namespace rt
