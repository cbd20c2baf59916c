// The parameter fields of the command rows: one frame of rows with 6
// fields each (four text boxes, a checkbox, an easing picker), the pointer
// moving between two of them. The argument is the number of rows drawn,
// one below the other: 17 fill the screen, 300 is the goal's count (under
// 4 ms a frame); the rows past the screen's edge are drawn all the same,
// though their boxes compose nothing and their draws change no pixel.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "window_bench.h"
#include "core/core_state.h"
#include "core/texts/texts.h"
#include "engine/input/key_names.h"
#include "model/catalogue/command_list.h"
#include "model/command_lists/command_blocks.h"
#include "model/command_lists/command_history.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "ui/frame/tool_window.h"
#include "ui/text_box/text_box_state.h"
#include "ui/text_box/text_input.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/command_editor/parameters/parameter_field.h"

namespace {

namespace parameters = ui::command_editor::parameters;

constexpr int kMostRows = 300;
constexpr int kFields = 6;
constexpr int kVariableTransition = 19;  // four value boxes, a flag and an easing
constexpr double kRowHeight = 60;

// A window that draws nothing but rows of fields, as the editor's rows do.
class FieldRows final : public ui::frame::ToolWindow {
 public:
  FieldRows(ui::Context& ui, ui::command_editor::CommandEditorServices services, rt::Handle list, int rows)
      : ToolWindow(ui), services_(std::move(services)), history_(ui.runtime().lists(), list), rows_(rows) {
    w_width = 1900;
    w_height = 1060;
  }

 protected:
  void draw_content() override {
    ui::Context& ui = context();
    rt::Runtime& runtime = ui.runtime();
    state_.boxes.window_id = box_window_id();
    parameters::FieldFrame frame{ui, caller(), *this, asks_, state_, history_, services_, sound_};
    const rt::Handle entry = runtime.lists().get(services_.sources.command_list, kVariableTransition).handle();
    const double width = (w_width - 300) / kFields;
    for (int r = 0; r < rows_; ++r) {
      const rt::Handle record = model::command_at(runtime.lists(), history_.commands(), r);
      const double top = y + 20 + kRowHeight * r;
      for (int i = 0; i < kFields; ++i)
        parameters::draw_parameter(frame, r, record, i, {x + 250 + width * i, top, width, kRowHeight}, entry);
    }
  }

 private:
  ui::command_editor::CommandEditorServices services_;
  model::CommandHistory history_;
  ui::MenuAsks asks_;
  parameters::FieldEditorState state_;
  std::optional<rt::SoundId> sound_;
  int rows_;
};

void BM_parameter_rows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  bench_support::WindowBench bench(1920, 1080);
  if (!bench.ready(state)) return;
  rt::Runtime& runtime = bench.runtime;
  ui::Context& context = bench.context;
  context.window_width = 1920;
  context.window_height = 1080;
  core::CoreState core;
  core.kv_lan_default = core::src_lan_default();
  ui::command_editor::CommandEditorServices services;
  services.sources.command_list = model::scr_command_list(runtime, core);
  engine::scr_keyboard_list(runtime, services.key_names);
  const rt::Handle extension_commands = runtime.lists().create();
  const rt::Handle list = runtime.lists().create();
  for (int r = 0; r < rows; ++r) {
    model::scr_set_default_command(runtime, services.sources, extension_commands, list, r, kVariableTransition);
    const rt::Handle record = model::command_at(runtime.lists(), list, r);
    runtime.maps().set(record, "b0", "variable_" + std::to_string(r));
    runtime.maps().set(record, "b3", "1500");
  }
  runtime.instances().create<ui::text_box::TextInputManager>(context);
  bench_support::BenchOpener& opener = runtime.instances().create<bench_support::BenchOpener>();
  ui::frame::open_window<FieldRows>(ui::frame::Opener(opener, opener.allow_click), -200, context, services, list, rows);
  for (int i = 0; i < 3; ++i) runtime.instances().run_frame();
  int step = 0;
  for (auto _ : state) {
    step = (step + 1) % 2;
    // Over a field, then over another row's easing picker.
    runtime.input().inject_mouse_move(400 + step * 900, 100 + step * 300);
    runtime.instances().run_frame();
  }
  state.counters["fields"] = rows * kFields;
  state.counters["kept_look_KiB"] = static_cast<double>(ui::text_box::shared_state(context).kept_looks.bytes()) / 1024;
}
BENCHMARK(BM_parameter_rows)->Arg(17)->Arg(kMostRows)->Unit(benchmark::kMillisecond);

}  // namespace
