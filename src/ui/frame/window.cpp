/*
 * Passes input between windows through allow_click and one alarm: an opener is silenced while its
 * window is open, the new window hears only once its own alarm fires, and closing sets the
 * opener's alarm again. Closing also releases text box focus and writes edits back only if save is
 * 1.
 */
#include "ui/frame/window.h"

#include <vector>

#include "runtime/dialogs/dialogs.h"
#include "ui/context.h"

namespace ui::frame {

namespace {

constexpr std::int64_t kBoxWindowPart = 0xFFFFF;

}  // namespace

void Window::on_create() {
  // The smallest number no open window holds: window numbers stay small
  // however many instances a long session makes.
  std::vector<bool> taken;
  // Number 0 means not yet numbered and is skipped, so the search starts at 1: with 1 and 3 held,
  // taken has four entries and this window gets 2.
  instances().each<Window>([&](Window& other) {
    const auto n = static_cast<std::size_t>(other.box_window_id_);
    if (&other == this || n == 0) return;
    if (n >= taken.size()) taken.resize(n + 1);
    taken[n] = true;
  });
  std::int64_t free = 1;
  while (static_cast<std::size_t>(free) < taken.size() && taken[static_cast<std::size_t>(free)]) ++free;
  box_window_id_ = free;
  allow_click = false;
  set_alarm(kInputAlarm, 2);
  save = 0;
}

void Window::hand_input_back() {
  if (rt::Instance* opener = master()) opener->set_alarm(kInputAlarm, hand_back_frames());
}

void Window::on_destroy() {
  hand_input_back();
  // A later window gets this number again; its boxes must not inherit the focus.
  if (context_.text_box_id != kNoWidget && (context_.text_box_id & kBoxWindowPart) == box_window_id_)
    context_.text_box_id = kNoWidget;
  // save_and_close() sets save before destroy(), so the flag is already there to be read here.
  if (save == 1) write_back();
}

void Window::on_alarm(int index) {
  if (index == kInputAlarm) allow_click = true;
}

void Window::save_and_close() {
  save = 1;
  destroy();
}

std::string Window::text(std::string_view section, std::string_view key) const {
  return context_.text(section, key);
}

bool Window::close_asking(std::string_view section, std::string_view key, CloseQuestion question) {
  if (question != CloseQuestion::None &&
      !context_.dialogs().show_question(text(section, key), question == CloseQuestion::LosesWork
                                                                ? rt::QuestionDefault::No
                                                                : rt::QuestionDefault::Yes))
    return false;
  destroy();
  return true;
}

bool Opener::hears() const {
  if (window_flag_) return *window_flag_;
  return main_flag_ && *main_flag_ > 0.5;
}

void Opener::take_input() const {
  if (window_flag_) *window_flag_ = false;
  if (main_flag_) *main_flag_ = 0;
  // An alarm still counting down would turn the opener's input back on beneath the new window.
  if ((window_flag_ || main_flag_) && instance_) instance_->set_alarm(kInputAlarm, rt::kAlarmOff);
}

void Window::draw_picture(PictureInputs inputs, const std::function<void()>& pass) {
  // Without named inputs nothing can be compared, so the kept draws are dropped and the pass runs
  // every time.
  if (!picture_inputs(inputs)) {
    picture_.forget();
    pass();
    return;
  }
  inputs.add(allow_click).add(box_window_id_);
  picture_.draw(context_, std::move(inputs), pass, allow_click);
}

rt::Instance* Window::master() const {
  if (master_id == 0 || master_id == id()) return nullptr;
  return instances().find(master_id);
}

}  // namespace ui::frame
