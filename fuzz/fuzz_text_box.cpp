// Typed and pasted text and key sequences reach the focused text box; chat
// text pasted by the user may be anything. One box over a window array and
// one over a map: no crash, no growth beyond what came in nor past the
// paste bound, a text that was valid UTF-8 stays so (a cut paste too), and
// the length limit holds.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/system/clipboard.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/text_box/text_box.h"
#include "ui/text_box/text_box_state.h"
#include "ui/text_box/text_input.h"
#include "ui/text_box/text_lines.h"

namespace {

constexpr std::int64_t kWindow = 5;
constexpr int kLetterA = 65, kLetterC = 67, kLetterV = 86, kLetterX = 88, kLetterZ = 90;

bool valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t size = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) size = 1, code = lead;
    else if ((lead & 0xE0) == 0xC0) size = 2, code = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) size = 3, code = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) size = 4, code = lead & 0x07;
    else return false;
    if (at + size > text.size()) return false;
    for (std::size_t i = 1; i < size; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[size] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    at += size;
  }
  return true;
}

class Boxes final : public rt::Instance {
 public:
  explicit Boxes(ui::Context& context) : context_(context) { owner.window_id = kWindow; }
  ui::text_box::BoxOwner owner;
  ui::text_box::BoxLayout array_box, map_box;
  rt::Handle map = rt::kNoHandle;
  ui::text_box::MapForm form = ui::text_box::MapForm::Text;

 protected:
  void on_draw() override {
    ui::text_box::scr_text_box(context_, owner, array_box);
    ui::text_box::scr_text_box_from_map(context_, owner, map, "value", map_box, form);
  }

 private:
  ui::Context& context_;
};

// The Context's frame starts in a begin step, as the program's does: a
// typed or pasted text lasts one frame.
class FrameStart final : public rt::Instance {
 public:
  explicit FrameStart(ui::Context& context) : context_(context) {}
  void on_begin_step() override { context_.begin_frame(); }

 private:
  ui::Context& context_;
};

// One runtime for the whole run: opening a window per input would cost more than the input.
struct World {
  World() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    instances().set_clock(std::make_unique<rt::ManualClock>());
    runtime.display().open_window(400, 300, "fuzz");
    font = runtime.display().add_font("DejaVuSans.ttf", 14);
    instances().add_hook(rt::FramePoint::Input, [this] {
      runtime.input().begin_frame();
      context.read_pointer();
    });
    instances().add_hook(rt::FramePoint::DrawStart, [this] {
      runtime.display().begin_frame();
      runtime.display().set_font(font);
    });
    instances().add_hook(rt::FramePoint::DrawShow, [this] { runtime.display().present(); });
    instances().create<FrameStart>(context);
    instances().create<ui::text_box::TextInputManager>(context);
    boxes = &instances().create<Boxes>(context);
    boxes->map = runtime.maps().create();
    ui::text_box::shared_state(context).warn_insert_not_allowed = [] {};
  }
  rt::InstanceSystem& instances() { return runtime.instances(); }
  void step() { instances().run_frame(); }
  void key(int code) {
    runtime.input().inject_key_down(code);
    step();
    runtime.input().inject_key_up(code);
    step();
  }
  void chord(int code) {
    runtime.input().inject_key_down(rt::vk::kControl);
    key(code);
    runtime.input().inject_key_up(rt::vk::kControl);
    step();
  }

  rt::Runtime runtime;
  ui::Context context{runtime};
  Boxes* boxes = nullptr;
  int font = -1;
};

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool done() const { return at >= size; }
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  std::string bytes(std::size_t most) {
    const std::size_t count = std::min<std::size_t>(byte() % (most + 1), size - std::min(at, size));
    std::string out(reinterpret_cast<const char*>(data + at), count);
    at += count;
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World* world = new World();  // never freed: the run ends with the process
  World& w = *world;
  ui::Context& context = w.context;
  Boxes& boxes = *w.boxes;
  Reader in{data, size};

  // The boxes' behaviour from the first bytes.
  const std::uint8_t shape = in.byte(), limit = in.byte();
  auto spec_of = [&](int index, double y, std::uint8_t bits) {
    ui::text_box::BoxLayout layout;
    layout.box_index = index;
    layout.x = 10;
    layout.y = y;
    layout.width = 150 + (bits & 3) * 40;
    layout.height = 25 + ((bits >> 2) & 3) * 30;
    layout.editable = (bits & 16) == 0;
    layout.style = (bits >> 5) % 11;
    layout.scroll_bars = (bits >> 4) & 1 ? 1 : ((bits & 64) ? 2 : 0);
    layout.forbidden_chars = (bits & 128) ? std::string_view("\n") : std::string_view();
    layout.max_chars = limit % 4 == 0 ? 0 : 3 + limit % 61;  // the start texts fit
    return layout;
  };
  boxes.array_box = spec_of(0, 10, shape);
  boxes.map_box = spec_of(1, 150, static_cast<std::uint8_t>(shape * 7 + 3));
  boxes.map_box.style = (shape & 1) ? 5 : boxes.map_box.style;
  boxes.form = (limit & 128) ? ui::text_box::MapForm::Number : ui::text_box::MapForm::Text;
  boxes.owner.text_box.assign(2, "a /");
  w.runtime.maps().clear(boxes.map);
  w.runtime.maps().set(boxes.map, "value", std::string("map"));
  context.text_box_id = (shape & 8) ? ui::text_box::box_key(kWindow, 1) : ui::text_box::box_key(kWindow, 0);
  context.text_cursor = {0, 0};
  ui::text_box::shared_state(context).auto_wrap = (limit & 64) != 0;
  // Each input starts afresh: an undo history left by the last one would
  // bring back texts this one never fed.
  ui::text_box::shared_state(context).text_undo_list.release();
  // Nor may text the last input typed and no box took yet.
  w.runtime.input().set_typed_text({});
  w.runtime.input().set_last_char({});
  w.step();

  bool all_valid = true;
  std::size_t fed = 64;  // what the boxes may hold: their start texts, then all that came in
  for (int op = 0; op < 300 && !in.done(); ++op) {
    switch (in.byte() % 8) {
      case 0: {
        const std::string typed = in.bytes(24);
        all_valid = all_valid && valid_utf8(typed);
        fed += 4 * typed.size();  // a "$" may become "$$/"
        w.runtime.input().inject_key_down(75);
        w.runtime.input().inject_text(typed);
        w.step();
        w.runtime.input().inject_key_up(75);
        w.step();
        break;
      }
      case 1: {
        std::string pasted = in.bytes(200);
        all_valid = all_valid && valid_utf8(pasted);
        // Now and then a clipboard past the paste bound: the piece repeated.
        if (!pasted.empty() && in.byte() % 16 == 0) {
          const std::size_t piece = pasted.size();
          while (pasted.size() <= ui::text_box::kMaxPasteBytes) pasted.append(pasted, 0, piece);
        }
        fed += 4 * pasted.size();
        w.runtime.clipboard().set_text(pasted);
        w.chord(kLetterV);
        break;
      }
      case 2: {
        static constexpr int kKeys[] = {rt::vk::kLeft,     rt::vk::kRight,  rt::vk::kUp,        rt::vk::kDown,
                                        rt::vk::kHome,     rt::vk::kEnd,    rt::vk::kPageUp,    rt::vk::kPageDown,
                                        rt::vk::kBackspace, rt::vk::kDelete, rt::vk::kEnter,    rt::vk::kTab,
                                        rt::vk::kShift};
        const std::uint8_t pick = in.byte();
        const int code = kKeys[pick % (sizeof kKeys / sizeof kKeys[0])];
        fed += 1;  // Enter
        if (pick & 128) w.chord(code);
        else w.key(code);
        break;
      }
      case 3: {
        static constexpr int kLetters[] = {kLetterA, kLetterC, kLetterX, kLetterZ};
        w.chord(kLetters[in.byte() % 4]);
        break;
      }
      case 4: {
        const int x = in.byte() * 2, y = in.byte() + 5;
        w.runtime.input().inject_mouse_move(x, y);
        w.step();
        w.runtime.input().inject_mouse_button(rt::MouseButton::Left, true);
        w.step();
        w.runtime.input().inject_mouse_button(rt::MouseButton::Left, false);
        w.step();
        break;
      }
      case 5: {
        // A drag: press, move, release.
        w.runtime.input().inject_mouse_button(rt::MouseButton::Left, true);
        w.step();
        w.runtime.input().inject_mouse_move(in.byte() * 2, in.byte() + 5);
        w.step();
        w.runtime.input().inject_mouse_button(rt::MouseButton::Left, false);
        w.step();
        break;
      }
      case 6:
        context.text_cursor[in.byte() & 1] = static_cast<double>(in.byte());  // a caret left by a changed text
        w.step();
        break;
      default:
        for (int i = in.byte() % 8; i >= 0; --i) w.step();
        break;
    }
    const std::string& array_text = boxes.owner.text_box[0];
    const rt::Value map_value = w.runtime.maps().find(boxes.map, "value");
    const std::string map_text = map_value.is_string() ? map_value.string() : std::string();
    for (const auto* box : {&boxes.array_box, &boxes.map_box}) {
      const std::string& text = box == &boxes.array_box ? array_text : map_text;
      fuzz::check(text.size() <= fed);
      // Only pastes bring much, and never past the bound (typing adds a few bytes a step).
      fuzz::check(text.size() <= ui::text_box::kMaxPasteBytes + 64 + 100 * static_cast<std::size_t>(op + 1));
      if (all_valid) fuzz::check(valid_utf8(text));
      if (box->max_chars > 0)
        fuzz::check(static_cast<int>(ui::text_box::char_count(text)) <= box->max_chars);
    }
    fuzz::check(ui::text_box::shared_state(context).text_undo_list.element_count() <= ui::text_box::UndoHistory::kMaxElements);
  }
  return 0;
}
