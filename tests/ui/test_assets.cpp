// The asset registry: every sprite of the table loads with its frame count
// and size, from the program's folder and from the test set alike; a strip
// that is missing or the wrong size stops the load with its name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui_world.h"

namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;

void expect_whole_table(const rt::Display& display, const ui::Assets& assets) {
  for (const ui::SpriteSpec& entry : ui::sprite_table()) {
    const rt::Handle sprite = assets.sprite(entry.id);
    EXPECT_EQ(display.sprite_frame_count(sprite), entry.frames) << entry.name;
    EXPECT_EQ(display.sprite_width(sprite), entry.width) << entry.name;
    EXPECT_EQ(display.sprite_height(sprite), entry.height) << entry.name;
  }
  for (const ui::FontSpec& entry : ui::font_table()) EXPECT_TRUE(display.font_exists(assets.font(entry.id)));
}

TEST(Assets, TheProgramsAndTheTestSetsLoadWithTheTablesSizes) {
  for (const std::string& dir : {ui::program_asset_dir(), ui_test::test_asset_dir()}) {
    rt::Runtime runtime;
    ui::Assets assets;
    assets.load(runtime.display(), dir);
    expect_whole_table(runtime.display(), assets);
  }
}

TEST(Assets, NamesAreFoundAndUnique) {
  std::set<std::string_view> names;
  for (const ui::SpriteSpec& entry : ui::sprite_table()) {
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    EXPECT_EQ(ui::find_sprite(entry.name), &entry);
  }
  EXPECT_EQ(ui::find_sprite("no_such_sprite"), nullptr);
  EXPECT_EQ(ui::find_sprite("icon_sprite")->resource, 10);
}

class BrokenAssets : public ::testing::Test {
 protected:
  BrokenAssets() {
    dir = fs::temp_directory_path() / ("druvo_assets_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::copy(ui_test::test_asset_dir(), dir);
  }
  ~BrokenAssets() override { fs::remove_all(dir); }

  // Loading fails, names the sprite, and leaves no sprite behind.
  void expect_failure(const std::string& name, const std::string& cause) {
    rt::Runtime runtime;
    ui::Assets assets;
    try {
      assets.load(runtime.display(), dir.string());
      ADD_FAILURE() << "loaded";
    } catch (const rt::RuntimeError& e) {
      EXPECT_THAT(e.what(), AllOf(HasSubstr("sprite " + name), HasSubstr(cause)));
    }
    EXPECT_FALSE(assets.loaded());
    EXPECT_FALSE(runtime.display().sprite_exists(1));
  }

  fs::path dir;
};

TEST_F(BrokenAssets, AMissingStripIsNamed) {
  fs::remove(dir / "slider_sprite.png");
  expect_failure("slider_sprite", "could not be read");
}

TEST_F(BrokenAssets, AStripOfTheWrongSizeIsNamedWithWhatTheTableWants) {
  struct Case {
    int width, height;
  };
  // One pixel too wide (which would still cut into 46 frames of 22), too low, one frame short.
  for (const Case& c : {Case{1013, 22}, Case{1012, 21}, Case{990, 22}}) {
    rt::Image image;
    image.width = c.width;
    image.height = c.height;
    image.pixels.assign(static_cast<std::size_t>(c.width) * c.height, rt::pack_rgba(1, 2, 3, 255));
    ASSERT_TRUE(rt::save_png_file((dir / "icon_sprite.png").string(), image, nullptr));
    expect_failure("icon_sprite", "46 frames of 22 x 22");
  }
}

}  // namespace
