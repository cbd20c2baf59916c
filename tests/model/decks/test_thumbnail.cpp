// Deck thumbnails: a quarter-size PNG of the deck drawn at 1024 x 768.
#include <gtest/gtest.h>

#include <string>

#include "app/subsystems.h"
#include "model/decks/thumbnail.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/json/json.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;

class Thumbnail : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.start()); }

  rt::Image render(const std::string& deck_json) {
    const rt::Handle deck = rt::json::decode(harness.runtime(), deck_json);
    const core::Result<> rendered =
        model::render_deck_thumbnail(harness.runtime(), harness.subsystems().decks, deck, model::thumbnail_path("t1"),
                                     harness.deck_services().compose_deck_button);
    EXPECT_TRUE(rendered) << rendered.reason();
    std::string error;
    harness.runtime().maps().destroy(deck);
    rt::Image image;
    EXPECT_TRUE(rt::load_image_file(harness.path("thumbnail/t1.png"), image, &error)) << error;
    return image;
  }
  static rt::Rgba at(const rt::Image& image, int x, int y) {
    return rt::unpack_rgba(image.pixels[static_cast<std::size_t>(y * image.width + x)]);
  }

  ProgramHarness harness;
};

TEST_F(Thumbnail, ButtonsAreDrawnAtAQuarterOfTheirDeckPlace) {
  // Red is 255 in the stored blue-green-red order.
  const rt::Image image = render(
      R"({"unique_id": "t1", "background_image": "", "button_list": [)"
      R"({"x": 0.5, "y": 0.25, "width": 0.25, "height": 0.25, "color": 255, "border": 0, "text": "", "image": ""}]})");
  ASSERT_EQ(image.width, 256);
  ASSERT_EQ(image.height, 192);
  // The deck button's body is shaded and its corners rounded: red and opaque
  // along the middle lines, nothing outside its quarter-size place.
  auto red = [](rt::Rgba p) { return p.r > 180 && p.g == 0 && p.b == 0 && p.a == 255; };
  EXPECT_TRUE(red(at(image, 160, 72)));
  EXPECT_TRUE(red(at(image, 128, 72)));
  EXPECT_TRUE(red(at(image, 191, 72)));
  EXPECT_TRUE(red(at(image, 160, 48)));
  EXPECT_TRUE(red(at(image, 160, 95)));
  EXPECT_EQ(at(image, 127, 72).a, 0);  // the background colour is not drawn
  EXPECT_EQ(at(image, 192, 72).a, 0);
  EXPECT_EQ(at(image, 160, 47).a, 0);
  EXPECT_EQ(at(image, 160, 96).a, 0);
}

TEST_F(Thumbnail, BackgroundImageFillsTheDeckWhenLoaded) {
  rt::Image green;
  green.width = 4;
  green.height = 3;
  green.pixels.assign(12, rt::pack_rgba(0, 255, 0, 255));
  const rt::Handle sprite = harness.runtime().display().sprite_create(green);
  harness.runtime().maps().set(harness.subsystems().decks.loaded_sprites, "bg.png", sprite);
  const rt::Image image = render(R"({"unique_id": "t1", "background_image": "C:\\pics\\bg.png", "button_list": []})");
  EXPECT_EQ(at(image, 0, 0), (rt::Rgba{0, 255, 0, 255}));
  EXPECT_EQ(at(image, 255, 191), (rt::Rgba{0, 255, 0, 255}));
}

TEST_F(Thumbnail, ADeckWithNothingLoadedStillGivesAThumbnail) {
  const rt::Image image = render(R"({"unique_id": "t1", "background_image": "not_loaded.png", "button_list": [)"
                                 R"({"x": "bad", "width": 1e300, "color": -5, "border": 1e20, "text": "Go"}]})");
  EXPECT_EQ(image.width, 256);
  EXPECT_EQ(image.height, 192);
}

}  // namespace
