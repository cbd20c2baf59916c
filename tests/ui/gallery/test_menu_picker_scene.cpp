/*
 * Runs the shared menu and picker scene on the headless bench, with InjectedSceneInput turning its
 * steps into injected events and golden comparisons. Both parts use one world, the menu first.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "ui/golden.h"
#include "menu_picker_scene.h"

namespace {

// The scene's input as the system would deliver it, one frame per event.
class InjectedSceneInput final : public ui_test::SceneInput {
 public:
  explicit InjectedSceneInput(ui_test::ScenesWorld& world) : world_(world) {}

  void click(int x, int y, rt::MouseButton button) override {
    world_.move(x, y);
    world_.press(x, y, button);
    world_.release(button);
  }
  // The callback for the shown text goes unused, as each character is handed straight to the
  // bench.
  void type(const std::string& text, const std::function<std::string()>&) override {
    for (const char c : text) {
      const int code = std::toupper(static_cast<unsigned char>(c));
      world_.input().inject_key_down(code);
      world_.type(std::string(1, c));
      world_.input().inject_key_up(code);
      world_.step();
    }
  }
  void ctrl(char letter) override {
    world_.input().inject_key_down(rt::vk::kLeftControl);
    world_.step();
    world_.key(letter);
    world_.input().inject_key_up(rt::vk::kLeftControl);
    world_.step();
  }
  void key(int code) override { world_.key(code); }
  void shows(const char* golden) override {
    // A mismatch is recorded without ending the scene, so later steps still run.
    EXPECT_TRUE(ui_test::matches_golden(world_.screen(), golden, ui_test::Tolerance::GlyphEdges));
  }

 private:
  ui_test::ScenesWorld& world_;
};

TEST(MenuPickerScene, MenuSearchAndPickerSaveByInjectedInputMatchTheirGoldens) {
  ui_test::ScenesWorld world;
  InjectedSceneInput input(world);
  world.step();
  {
    SCOPED_TRACE("menu");
    // A fatal assertion inside returns only from this part, so the picker part runs even then. The
    // trace tells which part a failure belongs to.
    ui_test::scene_menu_part(world, input);
  }
  {
    SCOPED_TRACE("picker");
    ui_test::scene_picker_part(world, input);
  }
}

}  // namespace
