// A test object whose handlers are set per test and write what ran into a
// shared log ("name:event").
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/frame/instances.h"

namespace frame_test {

using Log = std::vector<std::string>;

// An event is noted in the log before its action runs, so the log shows it even when no action is
// set or the action throws.
class Scripted : public rt::Instance {
 public:
  using Action = std::function<void(Scripted&)>;

  // The create action has to come through the constructor: the create event runs inside
  // instances.create, before the test holds a reference on which it could set a handler.
  Scripted(Log* log, std::string name, Action create = {})
      : log_(log), name_(std::move(name)), create_(std::move(create)) {}

  // Tests assign these on the reference that create returned. An empty one leaves the event with
  // its log line alone.
  Action do_destroy, do_begin_step, do_step, do_end_step, do_draw, do_draw_end, do_game_end;
  Action do_press;  // a global mouse press
  std::function<void(Scripted&, int)> do_alarm, do_user;
  // One handler serves the four asynchronous events, so it is told the kind along with the map.
  std::function<void(Scripted&, rt::AsyncEvent, rt::Handle)> do_async;

  const std::string& name() const { return name_; }
  // Differs from the name in the log: instance "b" logs as "b:step", but error records call it
  // "obj_b".
  std::string object_name() const override { return "obj_" + name_; }
  int touched = 0;  // written after self-destruction to prove the memory lives

 protected:
  void on_create() override { run("create", create_); }
  void on_destroy() override { run("destroy", do_destroy); }
  void on_begin_step() override { run("begin step", do_begin_step); }
  void on_step() override { run("step", do_step); }
  void on_end_step() override { run("end step", do_end_step); }
  void on_draw() override { run("draw", do_draw); }
  // Logged only where a test gives a handler, so the tables of tests about
  // other phases need not list it.
  void on_draw_end() override {
    if (do_draw_end) run("draw end", do_draw_end);
  }
  // Logged with or without a handler, so tests can see whether an ending program reached its
  // game-end phase.
  void on_game_end() override { run("game end", do_game_end); }
  void on_key_pressed(int code) override { note("key press " + std::to_string(code)); }
  void on_key_released(int code) override { note("key release " + std::to_string(code)); }
  void on_global_mouse_pressed(rt::MouseButton button) override {
    // Buttons are logged by the number of their enumerator, as keys are by their code.
    note("global press " + std::to_string(static_cast<int>(button)));
    if (do_press) do_press(*this);
  }
  void on_global_mouse_released(rt::MouseButton button) override {
    note("global release " + std::to_string(static_cast<int>(button)));
  }
  void on_mouse_wheel_up() override { note("wheel up"); }
  void on_mouse_wheel_down() override { note("wheel down"); }
  void on_alarm(int index) override {
    note("alarm " + std::to_string(index));
    if (do_alarm) do_alarm(*this, index);
  }
  void on_user_event(int index) override {
    note("user " + std::to_string(index));
    if (do_user) do_user(*this, index);
  }
  void on_async_http(rt::Handle map) override { run_async("async http", rt::AsyncEvent::Http, map); }
  void on_async_network(rt::Handle map) override { run_async("async network", rt::AsyncEvent::Network, map); }
  void on_async_dialog(rt::Handle map) override { run_async("async dialog", rt::AsyncEvent::Dialog, map); }
  void on_async_system(rt::Handle map) override { run_async("async system", rt::AsyncEvent::System, map); }

 private:
  // A null log is allowed and silences the object, for tests that only care about its actions.
  void note(const std::string& event) {
    if (log_) log_->push_back(name_ + ":" + event);
  }
  void run(const char* event, const Action& action) {
    note(event);
    // Calling an empty std::function would throw std::bad_function_call, hence the test first.
    if (action) action(*this);
  }
  void run_async(const char* event, rt::AsyncEvent kind, rt::Handle map) {
    note(event);
    if (do_async) do_async(*this, kind, map);
  }

  // Not owned: the test's log must outlive the instance's last event.
  Log* log_;
  std::string name_;
  Action create_;
};

// Objects of their own type, for lookups by object.
class Button : public Scripted {
 public:
  using Scripted::Scripted;
};
class Window : public Scripted {
 public:
  using Scripted::Scripted;
};
// Derived from Window rather than from Scripted, so an instance of it is a Window as well.
class SettingsWindow : public Window {
 public:
  using Window::Window;
};

}  // namespace frame_test
