// The deck button: the order of its passes in each style, where the picture
// and the text land, the cases where they are left out, the kept tiles, and
// a thumbnail larger than the window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/decks/decks.h"
#include "model/decks/thumbnail.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/graphics/display.h"
#include "runtime/json/json.h"
#include "ui/assets.h"
#include "ui/golden.h"
#include "ui/paint/deck_button.h"
#include "ui/paint/paint_scene.h"
#include "ui/ui_world.h"
#include "ui/widgets/buttons.h"

namespace {

using paint_test::pixel;
using paint_test::scene;
using ui::Colour;
using ui::paint::DeckButton;

constexpr Colour kTeal = Colour::bgr(0x808000);

class DeckButtonTest : public ::testing::Test {
 protected:
  rt::Display& display() { return world.display(); }
  rt::Handle box() const { return world.assets().sprite(ui::SpriteId::button_box); }

  // The passes of a composition: each run of box pieces as one
  // "box <frame> <colour> [blend]", other calls by their first words.
  std::vector<std::string> passes(const DeckButton& button) {
    rt::Display& d = display();
    std::vector<rt::DrawCall> log;
    const rt::Handle surface = d.surface_create(200, 200);
    d.set_draw_log(&log);
    ui::paint::compose_deck_button(world.context(), surface, button);
    d.set_draw_log(nullptr);
    d.surface_free(surface);
    std::vector<std::string> out;
    for (const rt::DrawCall& call : log) {
      std::string blend = call.blend == rt::BlendMode::Additive      ? " additive"
                          : call.blend == rt::BlendMode::Subtractive ? " subtractive"
                                                                     : "";
      char colour[8];
      std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(call.colour));
      std::string line;
      if (call.call == "sprite part" && call.image == box())
        line = "box " + std::to_string(static_cast<int>(call.frame)) + " " + colour + blend;
      else if (call.call == "text")
        line = "text " + std::to_string(static_cast<int>(call.x)) + "," + std::to_string(static_cast<int>(call.y));
      else
        line = call.call + " " + colour + blend;
      // A run of pieces of the same pass (9 to a full box) counts them.
      if (!out.empty() && line.rfind("box", 0) == 0 && out.back().rfind(line + " x", 0) == 0) {
        const std::size_t at = out.back().rfind(" x");
        out.back() = line + " x" + std::to_string(std::stoi(out.back().substr(at + 2)) + 1);
      } else {
        out.push_back(line.rfind("box", 0) == 0 ? line + " x1" : line);
      }
    }
    return out;
  }
  ui_test::UiWorld world{320, 240};
};

TEST_F(DeckButtonTest, EachStyleMakesItsPassesInOrder) {
  const rt::Handle picture = paint_test::coordinate_sprite(display(), 256, 192);
  display().set_font(world.assets().font(ui::FontId::button));
  display().set_halign(rt::HAlign::Center);
  display().set_valign(rt::VAlign::Middle);
  struct Case {
    const char* name;
    DeckButton button;
    std::vector<std::string> passes;
  };
  const Case cases[] = {
      {"main window tile: inset, cropped, no text; the two additive bodies and the restore are 3 x 9 pieces",
       {160, 120, 1, picture, kTeal, "", false},
       {"clear 000000", "box 7 808000 x9", "rectangle 000000 subtractive", "triangles FFFFFF",
        "box 8 FFFFFF subtractive x9", "rectangle 000000 subtractive", "box 7 000000 additive x27"}},
      {"appearance preview: framed at border 3 with text",
       {160, 160, 3, picture, kTeal, "Go", true},
       {"clear 000000", "box 7 808000 x9", "rectangle 000000 subtractive", "sprite FFFFFF", "box 1 808000 x9",
        "text 83,83", "text 80,80", "box 7 000000 additive x9"}},
      {"edge to edge: no alpha restore",
       {160, 160, 0, picture, kTeal, "Go", false},
       {"clear 000000", "box 7 808000 x9", "rectangle 000000 subtractive", "triangles FFFFFF", "text 83,83",
        "text 80,80"}},
      {"no picture: a second body",
       {100, 60, 1, ui::paint::kNoPicture, kTeal, "Go", false},
       {"clear 000000", "box 7 808000 x9", "rectangle 000000 subtractive", "box 7 808000 x9", "text 53,33",
        "text 50,30", "box 7 000000 additive x9"}},
      {"border 8 on 100 pixels: neither picture nor text",
       {100, 100, 8, picture, kTeal, "Go", false},
       {"clear 000000", "box 7 808000 x4", "rectangle 000000 subtractive", "box 6 808000 x4",
        "box 7 000000 additive x4"}},
      {"framed, empty text and no room: 0 / 0 draws no picture",
       {48, 48, 3, picture, kTeal, "", false},
       {"clear 000000", "box 7 808000 x4", "rectangle 000000 subtractive", "box 1 808000 x4",
        "box 7 000000 additive x4"}},
      {"framed, empty text and room: the picture",
       {49, 49, 3, picture, kTeal, "", false},
       {"clear 000000", "box 7 808000 x4", "rectangle 000000 subtractive", "triangles FFFFFF", "box 1 808000 x4",
        "box 7 000000 additive x4"}},
      {"no picture, 16 wide: no text",
       {16, 60, 1, ui::paint::kNoPicture, kTeal, "Go", false},
       {"clear 000000", "box 7 808000 x6", "rectangle 000000 subtractive", "box 7 808000 x6",
        "box 7 000000 additive x6"}},
      {"width 160.6: text at x 80",
       {160.6, 60, 1, ui::paint::kNoPicture, kTeal, "Go", false},
       {"clear 000000", "box 7 808000 x9", "rectangle 000000 subtractive", "box 7 808000 x9", "text 83,33",
        "text 80,30", "box 7 000000 additive x9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(passes(c.button), c.passes) << c.name;
}

TEST_F(DeckButtonTest, TheTextIsFittedToTheRoomLeftByTheStyle) {
  rt::Display& d = display();
  d.set_font(world.assets().font(ui::FontId::button));
  const std::string text = "Scene\nTwo";
  const double tw = d.string_width(text), th = d.string_height(text);
  std::vector<rt::DrawCall> log;
  const rt::Handle surface = d.surface_create(200, 200);
  d.set_draw_log(&log);
  ui::paint::compose_deck_button(world.context(), surface, {100, 60, 1, ui::paint::kNoPicture, kTeal, text, false});
  d.set_draw_log(nullptr);
  d.surface_free(surface);
  const double s = std::min(82 / tw, 42 / th);
  int texts = 0;
  for (const rt::DrawCall& call : log) {
    if (call.call != "text") continue;
    ++texts;
    EXPECT_NEAR(call.width, tw * s, 1e-9);
    EXPECT_NEAR(call.height, th * s, 1e-9);
  }
  EXPECT_EQ(texts, 2);
  EXPECT_EQ(d.colour(), rt::kColourWhite) << "left white after a text";
}

// Cover: the picture fills one side of its rectangle and is cropped evenly
// on the other two; stretch fills both.
TEST_F(DeckButtonTest, PicturesCoverOrStretchOverTheirRectangle) {
  rt::Display& d = display();
  const rt::Handle wide = paint_test::coordinate_sprite(d, 100, 50);
  const auto edge = [&](bool stretch) {
    return scene(d, 160, 160, [&] {
      ui::paint::compose_deck_button(world.context(), d.current_target(), {160, 160, 0, wide, kTeal, "", stretch});
    }, true);
  };
  const rt::Image cover = edge(false);
  for (int y : {0, 80, 159}) {
    EXPECT_EQ(pixel(cover, 0, y).r, 25) << y;
    EXPECT_EQ(pixel(cover, 159, y).r, 74) << y;
  }
  EXPECT_EQ(pixel(cover, 80, 0).g, 0);
  EXPECT_EQ(pixel(cover, 80, 159).g, 49);
  const rt::Image stretched = edge(true);
  EXPECT_EQ(pixel(stretched, 0, 80).r, 0);
  EXPECT_EQ(pixel(stretched, 159, 80).r, 99);
}

TEST_F(DeckButtonTest, AnUndefinedOrVanishedPictureIsTheMissingImage) {
  rt::Display& d = display();
  const rt::Handle missing = world.assets().sprite(ui::SpriteId::missing_image);
  const rt::Handle gone = paint_test::coordinate_sprite(d, 8, 8);
  d.sprite_delete(gone);
  for (const ui::paint::DeckButtonPicture& picture : {ui::paint::DeckButtonPicture{}, ui::paint::DeckButtonPicture{gone}}) {
    std::vector<rt::DrawCall> log;
    const rt::Handle surface = d.surface_create(100, 100);
    d.set_draw_log(&log);
    ui::paint::compose_deck_button(world.context(), surface, {100, 100, 1, picture, kTeal, "", true});
    d.set_draw_log(nullptr);
    d.surface_free(surface);
    bool drawn = false;
    for (const rt::DrawCall& call : log) drawn = drawn || (call.call == "sprite" && call.image == missing);
    EXPECT_TRUE(drawn);
  }
}

TEST_F(DeckButtonTest, AKeptButtonIsDrawnAgainUntilItsLookChangesOrItIsNotDrawnForAFrame) {
  rt::Display& d = display();
  ui::Context& context = world.context();
  rt::Image picture;
  picture.width = picture.height = 4;
  picture.pixels.assign(16, rt::pack_rgba(255, 0, 0, 255));
  const rt::Handle sprite = d.sprite_create(picture);
  const DeckButton button{60, 40, 0, sprite, kTeal, "", true};
  const auto drawn = [&] {
    return scene(d, 80, 60, [&] { ui::paint::draw_deck_button(context, 10, 10, button); });
  };
  EXPECT_EQ(pixel(drawn(), 40, 30), (rt::Rgba{255, 0, 0, 255}));
  ASSERT_TRUE(context.deck_button_tiles);
  EXPECT_EQ(context.deck_button_tiles->size(), 1u);
  drawn();
  EXPECT_EQ(context.deck_button_tiles->size(), 1u) << "the same look is composed once";

  picture.pixels.assign(16, rt::pack_rgba(0, 0, 255, 255));
  d.sprite_replace(sprite, picture);
  EXPECT_EQ(pixel(drawn(), 40, 30), (rt::Rgba{0, 0, 255, 255})) << "a replaced picture is composed again";

  d.lose_surfaces();
  EXPECT_EQ(pixel(drawn(), 40, 30), (rt::Rgba{0, 0, 255, 255})) << "a lost tile is composed again";

  context.begin_frame();
  context.begin_frame();
  EXPECT_EQ(context.deck_button_tiles->size(), 0u) << "a button not drawn for a frame is let go";
}

// A window's kept picture keeps its buttons composed while it is shown
// again, also after other buttons were let go; once it is not, they go.
TEST_F(DeckButtonTest, AKeptPicturesButtonsStayWhileItIsShownAgain) {
  rt::Display& d = display();
  ui::Context& context = world.context();
  const DeckButton kept{60, 40, 0, ui::paint::kNoPicture, kTeal, "kept", true};
  const DeckButton other{60, 40, 0, ui::paint::kNoPicture, kTeal, "other", true};
  ui::paint::DeckButtonTiles::Drawn picture;
  scene(d, 80, 60, [&] {
    ui::paint::draw_deck_button(context, 10, 10, other);
    const std::size_t mark = context.deck_button_tiles->drawn_mark();
    ui::paint::draw_deck_button(context, 10, 10, kept);
    picture = context.deck_button_tiles->drawn_since(mark);
  });
  ui::paint::DeckButtonTiles& tiles = *context.deck_button_tiles;
  context.begin_frame();  // the frame that drew both ends
  // Frame by frame: whether the other button is drawn and the picture
  // shown again, and the buttons still composed when the next one begins.
  const struct {
    bool draw_other, show_picture;
    std::size_t left;
  } frames[] = {{true, true, 2}, {false, true, 1}, {false, true, 1}, {false, false, 0}};
  for (const auto& f : frames) {
    if (f.draw_other) scene(d, 80, 60, [&] { ui::paint::draw_deck_button(context, 10, 10, other); });
    if (f.show_picture) tiles.keep(picture);
    context.begin_frame();
    EXPECT_EQ(tiles.size(), f.left) << &f - frames;
  }
}

// A kept picture whose buttons are every tile there is marks them all at
// once: what the same frame adds, loses or composes again still counts, and
// a picture drawing one button twice holds one tile, not two.
TEST_F(DeckButtonTest, APictureHoldingEveryTileCountsWhatItsFrameAddsOrLoses) {
  rt::Display& d = display();
  ui::Context& context = world.context();
  const DeckButton kept{60, 40, 0, ui::paint::kNoPicture, kTeal, "kept", true};
  const DeckButton other{60, 40, 0, ui::paint::kNoPicture, kTeal, "other", true};
  // Per frame, in order: k shows the picture again, o draws the other
  // button, p draws the picture's button, l loses the surfaces.
  const struct Case {
    const char* what;
    bool twice;       // the picture draws its button twice
    bool other_left;  // the frame that makes the picture draws the other button too
    std::vector<std::pair<std::string, std::size_t>> frames;  // and the tiles left when the next one begins
  } cases[] = {
      {"shown alone", false, false, {{"k", 1}, {"k", 1}, {"", 0}}},
      {"a button made after it", false, false, {{"ko", 2}, {"k", 1}, {"k", 1}}},
      {"a button made before it", false, false, {{"ok", 2}, {"k", 1}}},
      {"its tile lost and composed again", false, false, {{"klp", 1}, {"k", 1}, {"", 0}}},
      {"its tile lost, not composed", false, false, {{"kl", 1}, {"", 0}}},
      {"a button twice", true, true, {{"k", 1}, {"k", 1}, {"ko", 2}, {"", 0}}},
  };
  for (const Case& c : cases) {
    context.deck_button_tiles.reset();
    ui::paint::DeckButtonTiles::Drawn picture;
    scene(d, 80, 60, [&] {
      if (c.other_left) ui::paint::draw_deck_button(context, 10, 10, other);
      const std::size_t mark = context.deck_button_tiles ? context.deck_button_tiles->drawn_mark() : 0;
      ui::paint::draw_deck_button(context, 10, 10, kept);
      if (c.twice) ui::paint::draw_deck_button(context, 10, 20, kept);
      picture = context.deck_button_tiles->drawn_since(mark);
    });
    ui::paint::DeckButtonTiles& tiles = *context.deck_button_tiles;
    context.begin_frame();  // the frame that drew them ends
    for (const auto& [steps, left] : c.frames) {
      for (const char step : steps) {
        if (step == 'k') tiles.keep(picture);
        if (step == 'o') scene(d, 80, 60, [&] { ui::paint::draw_deck_button(context, 10, 10, other); });
        if (step == 'p') scene(d, 80, 60, [&] { ui::paint::draw_deck_button(context, 10, 10, kept); });
        if (step == 'l') d.lose_surfaces();
      }
      context.begin_frame();
      EXPECT_EQ(tiles.size(), left) << c.what << ", after " << steps;
    }
  }
}

// Two windows' kept pictures shown again frame after frame (the main
// window under an editor): their tiles stay while both are shown, and those
// of one no longer shown go at the end of the first frame without it, also
// after many frames alike and also when the frame draws a button itself.
TEST_F(DeckButtonTest, KeptPicturesShownAgainAndAgainLetGoOfWhatTheyNoLongerShow) {
  rt::Display& d = display();
  ui::Context& context = world.context();
  const DeckButton first{60, 40, 0, ui::paint::kNoPicture, kTeal, "first", true};
  const DeckButton second{60, 40, 0, ui::paint::kNoPicture, kTeal, "second", true};
  const DeckButton drawn{60, 40, 0, ui::paint::kNoPicture, kTeal, "drawn", true};
  // Per frame: a and b show the pictures again, n draws a button of its own.
  const struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::size_t>> frames;  // and the tiles left when the next one begins
  } cases[] = {
      {"both, then one", {{"ab", 2}, {"ab", 2}, {"ab", 2}, {"a", 1}, {"a", 1}, {"", 0}}},
      {"both, then the other", {{"ab", 2}, {"ab", 2}, {"ab", 2}, {"b", 1}, {"", 0}}},
      {"the order turned", {{"ab", 2}, {"ba", 2}, {"ba", 2}, {"a", 1}}},
      {"a button drawn among them", {{"ab", 2}, {"abn", 3}, {"ab", 2}, {"ab", 2}, {"b", 1}}},
      {"a button drawn every frame", {{"abn", 3}, {"abn", 3}, {"an", 2}, {"n", 1}}},
      {"one shown twice", {{"aab", 2}, {"aab", 2}, {"aa", 1}}},
  };
  for (const Case& c : cases) {
    context.deck_button_tiles.reset();
    ui::paint::DeckButtonTiles::Drawn pictures[2];
    scene(d, 80, 60, [&] {
      for (int p = 0; p < 2; ++p) {
        const std::size_t mark = context.deck_button_tiles ? context.deck_button_tiles->drawn_mark() : 0;
        ui::paint::draw_deck_button(context, 10, 10, p == 0 ? first : second);
        pictures[p] = context.deck_button_tiles->drawn_since(mark);
      }
    });
    ui::paint::DeckButtonTiles& tiles = *context.deck_button_tiles;
    context.begin_frame();  // the frame that drew them ends
    for (const auto& [steps, left] : c.frames) {
      for (const char step : steps) {
        if (step == 'a' || step == 'b') tiles.keep(pictures[step - 'a']);
        if (step == 'n') scene(d, 80, 60, [&] { ui::paint::draw_deck_button(context, 10, 10, drawn); });
      }
      context.begin_frame();
      EXPECT_EQ(tiles.size(), left) << c.what << ", after " << steps;
    }
  }
}

// A list scrolling past the window's bottom edge: the kept button serves
// every place, and the part that shows is the same part of the same button.
TEST_F(DeckButtonTest, AButtonSlidingPastTheBottomEdgeIsComposedOnce) {
  rt::Display& d = display();
  ui::Context& context = world.context();
  rt::Image picture;
  picture.width = picture.height = 4;
  for (int i = 0; i < 16; ++i) picture.pixels.push_back(rt::pack_rgba(static_cast<std::uint8_t>(60 * (i % 4)), 0,
                                                                      static_cast<std::uint8_t>(60 * (i / 4)), 255));
  const DeckButton button{60, 40, 0, d.sprite_create(picture), kTeal, "", true};
  const auto drawn = [&](double y) {
    return scene(d, 80, 60, [&] { ui::paint::draw_deck_button(context, 10, y, button); });
  };
  const rt::Image whole = drawn(10);
  for (const double y : {35.0, 44.0, 59.0}) {
    SCOPED_TRACE(y);
    const rt::Image cut = drawn(y);
    ASSERT_TRUE(context.deck_button_tiles);
    EXPECT_EQ(context.deck_button_tiles->size(), 1u) << "composed again for a new place";
    for (int row = static_cast<int>(y); row < 60; ++row)
      for (int column = 0; column < 80; ++column)
        ASSERT_EQ(pixel(cut, column, row), pixel(whole, column, row - static_cast<int>(y) + 10)) << column << "," << row;
  }
}

TEST_F(DeckButtonTest, GoldenEveryStyleWithAndWithoutPictureAndCaption) {
  rt::Display& d = display();
  ui::Context& context = world.context();
  const rt::Handle picture = world.assets().sprite(ui::SpriteId::placeholder_thumbnail);
  d.set_font(world.assets().font(ui::FontId::button));
  d.set_halign(rt::HAlign::Center);
  d.set_valign(rt::VAlign::Middle);
  const double borders[] = {3, 0, 1, -1};  // framed, edge to edge, inset, the main window's inset
  const rt::Image image = scene(d, 4 * 130 + 10, 4 * 100 + 10, [&] {
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        const bool with_picture = column < 2, with_text = column % 2 == 0;
        const DeckButton button{120, 90, borders[row], with_picture ? picture : ui::paint::kNoPicture,
                                Colour::bgr(0x3366CC), with_text ? "Start\nStream" : "", column == 0};
        ui::paint::draw_deck_button(context, 10 + 130 * column, 10 + 100 * row, button);
      }
    }
  });
  d.set_halign(rt::HAlign::Left);
  d.set_valign(rt::VAlign::Top);
  EXPECT_TRUE(ui_test::matches_golden(image, "deck_button_styles", ui_test::Tolerance::GlyphEdges));
}

// Streamers name tiles with emoji: they are drawn in the tile's text colour
// beside the Latin and CJK letters, each from the face that has it.
TEST_F(DeckButtonTest, GoldenATileNamedWithEmoji) {
  rt::Display& d = display();
  d.set_font(world.assets().font(ui::FontId::button));
  d.set_halign(rt::HAlign::Center);
  d.set_valign(rt::VAlign::Middle);
  const rt::Image image = scene(d, 2 * 130 + 10, 110, [&] {
    ui::paint::draw_deck_button(world.context(), 10, 10,
                                {120, 90, 3, ui::paint::kNoPicture, Colour::bgr(0x3366CC), "Hype \U0001F3AE\U0001F525\nRaid \u2728\U0001F389", false});
    ui::paint::draw_deck_button(world.context(), 140, 10,
                                {120, 90, 3, ui::paint::kNoPicture, Colour::bgr(0x339966), "\U0001F4AF \u5834\u666f\nScene 2", false});
  });
  d.set_halign(rt::HAlign::Left);
  d.set_valign(rt::VAlign::Top);
  EXPECT_TRUE(ui_test::matches_golden(image, "deck_button_emoji", ui_test::Tolerance::GlyphEdges));
}

// Hebrew and Arabic names read from right to left on tiles and on push
// buttons, with Arabic letters joined; Latin and numbers among them keep
// reading left to right, each run where the bidirectional algorithm puts it.
TEST_F(DeckButtonTest, GoldenTilesAndButtonsNamedInHebrewArabicAndBoth) {
  rt::Display& d = display();
  d.set_font(world.assets().font(ui::FontId::button));
  d.set_halign(rt::HAlign::Center);
  d.set_valign(rt::VAlign::Middle);
  const ui::Caller caller{0, false};
  const rt::Image image = scene(d, 3 * 130 + 10, 150, [&] {
    ui::paint::draw_deck_button(world.context(), 10, 10,
                                {120, 90, 3, ui::paint::kNoPicture, Colour::bgr(0x3366CC), "\u05E9\u05DC\u05D5\u05DD\n\u05E2\u05D5\u05DC\u05DD", false});
    ui::paint::draw_deck_button(world.context(), 140, 10,
                                {120, 90, 3, ui::paint::kNoPicture, Colour::bgr(0x339966), "\u0645\u062D\u0645\u062F\n\u0627\u0644\u0639\u0631\u0628\u064A\u0629", false});
    ui::paint::draw_deck_button(world.context(), 270, 10,
                                {120, 90, 3, ui::paint::kNoPicture, Colour::bgr(0x996633), "Raid 2\n\u05E9\u05DC\u05D5\u05DD OBS", false});
    d.set_font(world.assets().font(ui::FontId::normal));
    ui::draw_basic_button(world.context(), caller, 10, 112, 120, 27, "\u05E2\u05D1\u05E8\u05D9\u05EA (\u05E9\u05DE\u05D5\u05E8)");
    ui::draw_basic_button(world.context(), caller, 140, 112, 120, 27, "\u0627\u0644\u0639\u0631\u0628\u064A\u0629 123");
    ui::draw_basic_button(world.context(), caller, 270, 112, 120, 27, "Save \u05E9\u05DE\u05D5\u05E8 2");
  });
  d.set_halign(rt::HAlign::Left);
  d.set_valign(rt::VAlign::Top);
  EXPECT_TRUE(ui_test::matches_golden(image, "deck_button_right_to_left", ui_test::Tolerance::GlyphEdges));
}

// The thumbnail of a 1024 x 768 deck, drawn while the window is 640 x 480:
// a button larger than the window is whole in it.
TEST(DeckThumbnail, GoldenAButtonLargerThanTheWindowIsWhole) {
  ui_test::UiWorld world(640, 480);
  rt::Runtime& runtime = world.runtime();
  model::Decks decks;
  const rt::Handle deck = rt::json::decode(
      runtime, R"({"unique_id": "big", "button_list": [)"
               R"({"x": 0.1, "y": 0.1, "width": 0.8, "height": 0.8, "color": 13382451, "border": 3, "text": "Big", "stretch": false},)"
               R"({"x": 0.02, "y": 0.02, "width": 0.2, "height": 0.15, "color": 3381555, "border": 1, "text": "", "stretch": false}]})");
  const model::ComposeDeckButton compose = [&world](rt::Handle surface, double width, double height, double border,
                                                    rt::Handle image, rt::Colour colour, const std::string& text,
                                                    bool stretch) {
    ui::paint::compose_deck_button(world.context(), surface,
                                   {width, height, border, image, Colour::bgr(colour), text, stretch});
  };
  const std::string path = ::testing::TempDir() + "druvo_thumbnail_big.png";
  const core::Result<> saved = model::render_deck_thumbnail(runtime, decks, deck, path, compose);
  ASSERT_TRUE(saved) << saved.reason();
  runtime.maps().destroy(deck);
  rt::Image image;
  std::string error;
  ASSERT_TRUE(rt::load_image_file(path, image, &error)) << error;
  ASSERT_EQ(image.width, 256);
  // The big button reaches 230 x 172 of the thumbnail, past the window's 160 x 120 quarter.
  EXPECT_EQ(pixel(image, 200, 60).a, 255);
  EXPECT_EQ(pixel(image, 228, 60).a, 255);
  EXPECT_EQ(pixel(image, 235, 60).a, 0);
  EXPECT_TRUE(ui_test::matches_golden(image, "deck_thumbnail_in_small_window", ui_test::Tolerance::GlyphEdges));
}

}  // namespace
