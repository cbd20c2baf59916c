/*
 * Tests the import of a picked picture into the deck's image folder, from the pure rules
 * (checksum, target size, copy or redraw) to whole imports on real files. Each import test builds
 * an ImportWorld, puts a file under picked/ or another folder, imports it, and then looks at four
 * results: the stored file, the sprite table, the checksum table and the toasts shown to the user.
 * Refused and failed imports are checked for leaving the tables untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/paths.h"
#include "runtime/graphics/image.h"
#include "ui/image_import/image_import.h"
#include "ui/windows/deck_editor/deck_world.h"

namespace {

namespace fs = std::filesystem;
namespace import = ui::image_import;

// Binary mode and stream buffer iterators keep every byte, whitespace included, so that checksums
// and copies can be compared exactly. A file that cannot be opened gives an empty string.
std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path fixture(const char* name) { return fs::path(test_support::fixture_dir()) / "images" / name; }

// Adds the import's needs to the deck world: an empty checksum table and a picked/ folder apart
// from image/, so that source and stored file can share a name without being the same file.
struct ImportWorld : deck_test::DeckWorld {
  ImportWorld() {
    decks.crc_list = maps().create();
    fs::create_directories(folder / "picked");
  }

  // A picture of one colour, w x h, written as PNG under picked/.
  fs::path picture(const std::string& name, int width, int height, std::uint32_t colour = 0xFF2040C0) {
    rt::Image image;
    image.width = width;
    image.height = height;
    // The cast comes first so that the product is computed in size_t rather than int.
    image.pixels.assign(static_cast<std::size_t>(width) * height, colour);
    const fs::path path = folder / "picked" / name;
    EXPECT_TRUE(rt::save_png_file(path.string(), image, nullptr));
    return path;
  }

  // Imports with a resize length of 256, the number behind the stored sizes the tests expect
  // unless they call choose_and_import themselves.
  std::optional<import::Imported> import(const fs::path& path) {
    return import::import_file(world.context(), decks, 256, path.string());
  }

  // Decodes the stored file again from disk, so the checks see what was really written and not the
  // sprite in memory.
  rt::Image stored(const std::string& name) {
    rt::Image image;
    EXPECT_TRUE(rt::load_image_file((folder / "image" / name).string(), image, nullptr)) << name;
    return image;
  }
  rt::Display& display() { return runtime().display(); }
  bool sprite_listed(const std::string& name) { return maps().has(decks.loaded_sprites, name); }
  double sum_of(const std::string& name) { return maps().find(decks.crc_list, name).real(); }
};

TEST(ImageImport, TheChecksumIsTheCrcRegisterWithoutItsFinalInversion) {
  // The usual CRC-32 of "abc" is 891568578; without the last inversion the register holds
  // 4294967295 - 891568578 = 3403398717.
  EXPECT_EQ(import::checksum("abc"), 3403398717u);
  // With no bytes to process the register keeps its starting value of all ones.
  EXPECT_EQ(import::checksum(""), 0xFFFFFFFFu);
}

TEST(ImageImport, TheLongerSideTakesTheResizeLength) {
  struct Case {
    int width, height;
    import::Size size;
  };
  // The shorter side follows in proportion and its fraction is lost: 333 * 256 / 1000 = 85.248
  // gives 85. For 300 x 1 the result would be 0.85, and for 1 x 3000 even 0.09, yet a side never
  // falls below 1. Small pictures are enlarged, and 256 x 100 stays as it is.
  const Case cases[] = {
      {100, 50, {256, 128}},   {50, 100, {128, 256}},   {300, 300, {256, 256}}, {1920, 1080, {256, 144}},
      {1000, 333, {256, 85}},  {512, 256, {256, 128}},  {256, 100, {256, 100}}, {300, 1, {256, 1}},
      {1, 3000, {1, 256}},     {4000, 3000, {256, 192}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(import::redrawn_size(c.width, c.height, 256), c.size) << c.width << " x " << c.height;
  // A broken setting still gives a picture of at least one pixel.
  EXPECT_EQ(import::redrawn_size(10, 5, 0), (import::Size{1, 1}));
  // A length that is not a number counts as 256.
  EXPECT_EQ(import::redrawn_size(10, 5, std::nan("")), (import::Size{256, 128}));
  // Huge lengths are capped at 16384, and the shorter side is taken from the capped value: 16384 *
  // 5 / 10 = 8192.
  EXPECT_EQ(import::redrawn_size(10, 5, 1e12), (import::Size{16384, 8192}));
}

TEST(ImageImport, OnlyTheThirdLastCharacterChoosesTheCopy) {
  // In "odd.gxx" the third character from the end is g, which is enough for a copy; case does not
  // matter.
  for (const char* path : {"/a/clip.gif", "/a/CLIP.GIF", "/a/odd.gxx"}) EXPECT_TRUE(import::copied_as_is(path)) << path;
  // In "p.jpeg" that character is the p, and "gf" is too short to have one, so both are redrawn.
  for (const char* path : {"/a/p.png", "/a/p.jpg", "/a/p.jpeg", "/a/p.bmp", "gf"})
    EXPECT_FALSE(import::copied_as_is(path)) << path;
}

TEST(ImageImport, APictureIsRedrawnToTheResizeLengthAndStoredAsPng) {
  struct Case {
    const char* name;
    int width, height, stored_width, stored_height;
  };
  const Case cases[] = {
      {"small.png", 100, 50, 256, 128},  {"wide.png", 1920, 1080, 256, 144},
      {"third.png", 1000, 333, 256, 85}, {"line.png", 300, 1, 256, 1},
  };
  for (const Case& c : cases) {
    // A new world for each case keeps the tables, files and toasts of one picture out of the
    // checks of the next.
    ImportWorld w;
    const auto got = w.import(w.picture(c.name, c.width, c.height));
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->name, c.name);
    const rt::Image image = w.stored(c.name);
    EXPECT_EQ(image.width, c.stored_width) << c.name;
    EXPECT_EQ(image.height, c.stored_height) << c.name;
    // Scaling a picture of one colour must not change that colour, so a single pixel shows that
    // channels and alpha kept their places.
    EXPECT_EQ(rt::unpack_rgba(image.pixels[0]), rt::unpack_rgba(0xFF2040C0)) << c.name;
    // The tables name the stored file: its sprite, its checksum.
    ASSERT_TRUE(w.sprite_listed(c.name));
    EXPECT_EQ(w.display().sprite_width(got->sprite), c.stored_width);
    // The checksum belongs to the stored PNG, not to the picked file, whose bytes differ after
    // redrawing.
    EXPECT_EQ(w.sum_of(c.name), import::checksum(bytes_of(w.folder / "image" / c.name)));
    EXPECT_TRUE(w.toasts.texts.empty());
  }
}

TEST(ImageImport, AJpegKeepsItsNameButHoldsPngData) {
  ImportWorld w;
  fs::copy_file(fixture("quadrants.jpg"), w.folder / "picked" / "photo.jpeg");
  const auto got = w.import(w.folder / "picked" / "photo.jpeg");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->name, "photo.jpeg");
  // A PNG file starts with one byte outside ASCII followed by the letters PNG, hence the three
  // characters from position 1.
  EXPECT_EQ(bytes_of(w.folder / "image" / "photo.jpeg").substr(1, 3), "PNG");
  EXPECT_EQ(w.stored("photo.jpeg").width, 256);
}

TEST(ImageImport, ABmpIsRedrawnAndKeepsItsName) {
  ImportWorld w;
  fs::copy_file(fixture("rgb24.bmp"), w.folder / "picked" / "paint.bmp");
  const auto got = w.import(w.folder / "picked" / "paint.bmp");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->name, "paint.bmp");
  // The extension says nothing about the stored format: a redrawn picture is PNG data under its
  // old name.
  EXPECT_EQ(bytes_of(w.folder / "image" / "paint.bmp").substr(1, 3), "PNG");
  const rt::Image stored = w.stored("paint.bmp");
  EXPECT_EQ(stored.width, 256);
  EXPECT_EQ(stored.height, 170);
  // Pure red in the corner shows that the BMP's rows and colour channels were read in the right
  // order and that scaling mixed nothing into it.
  EXPECT_EQ(rt::unpack_rgba(stored.pixels[0]), (rt::Rgba{255, 0, 0, 255}));
  EXPECT_TRUE(w.sprite_listed("paint.bmp"));
  EXPECT_TRUE(w.toasts.texts.empty());
}

TEST(ImageImport, AGifIsCopiedByteForByte) {
  ImportWorld w;
  // The upper-case extension makes this also a test that the copy is chosen without regard to case
  // and that the name keeps its spelling.
  fs::copy_file(fixture("animation.gif"), w.folder / "picked" / "clip.GIF");
  const auto got = w.import(w.folder / "picked" / "clip.GIF");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->name, "clip.GIF");
  const std::string original = bytes_of(fixture("animation.gif"));
  EXPECT_EQ(bytes_of(w.folder / "image" / "clip.GIF"), original);
  // Since the stored bytes are the picked ones, the checksum can be taken from the original here.
  EXPECT_EQ(w.sum_of("clip.GIF"), import::checksum(original));
  // The sprite shows the first frame only, at the picture's own size.
  EXPECT_EQ(w.display().sprite_frame_count(got->sprite), 1);
}

TEST(ImageImport, WhatDoesNotDecodeIsRefusedAndNothingIsRegistered) {
  // A BMP whose header does not read, PNG bytes cut short, and a "GIF"
  // that holds no picture.
  ImportWorld w;
  fs::copy_file(fixture("not_an_image.bmp"), w.folder / "picked" / "old.bmp");
  fs::copy_file(fixture("truncated.png"), w.folder / "picked" / "cut.png");
  // The name sends this one down the copying path, which has to decode the file as well before it
  // accepts it.
  fs::copy_file(fixture("not_an_image.bmp"), w.folder / "picked" / "fake.gif");
  for (const char* name : {"old.bmp", "cut.png", "fake.gif"}) {
    // The three files share one world, so the toast of the previous one has to go before the exact
    // list is compared.
    w.toasts.texts.clear();
    EXPECT_FALSE(w.import(w.folder / "picked" / name)) << name;
    EXPECT_EQ(w.toasts.texts, std::vector<std::string>{"Invalid format detected."}) << name;
    EXPECT_FALSE(fs::exists(w.folder / "image" / name)) << name;
    EXPECT_FALSE(w.sprite_listed(name)) << name;
    EXPECT_FALSE(w.maps().has(w.decks.crc_list, name)) << name;
  }
  w.toasts.texts.clear();
  // A file that cannot be read at all gets a different message from one that reads but does not
  // decode.
  EXPECT_FALSE(w.import(w.folder / "picked" / "missing.png"));
  EXPECT_EQ(w.toasts.texts, std::vector<std::string>{"The picture could not be read."});
}

TEST(ImageImport, APictureOfAStoredNameReplacesItForEveryButtonThatShowsIt) {
  ImportWorld w;
  // Another button's picture, already stored under the name and shown.
  ASSERT_TRUE(w.import(w.picture("logo.png", 64, 64, 0xFF0000FF)));
  // Taken before the second import, to prove later that the handle stayed the same and only its
  // content changed.
  const rt::Handle shown = w.maps().find(w.decks.loaded_sprites, "logo.png").handle();
  const std::uint64_t shown_before = w.display().sprite_content(shown);
  fs::create_directories(w.folder / "other");
  rt::Image green;
  green.width = green.height = 8;
  green.pixels.assign(64, 0xFF00FF00);
  // Only the folder differs from the first picture; the file name, which is the key in both
  // tables, is the same.
  ASSERT_TRUE(rt::save_png_file((w.folder / "other" / "logo.png").string(), green, nullptr));

  const auto got = w.import(w.folder / "other" / "logo.png");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->name, "logo.png");
  // The green of the second picture proves that the file was replaced and not just left in place
  // under the shared name.
  EXPECT_EQ(rt::unpack_rgba(w.stored("logo.png").pixels[0]), rt::unpack_rgba(0xFF00FF00));
  EXPECT_EQ(w.sum_of("logo.png"), import::checksum(bytes_of(w.folder / "image" / "logo.png")));
  // The sprite every button of that name holds shows the new picture.
  EXPECT_EQ(got->sprite, shown);
  EXPECT_NE(w.display().sprite_content(shown), shown_before);
  // A clash of names must not lead to a numbered second copy.
  EXPECT_FALSE(fs::exists(w.folder / "image" / "logo_1.png"));
  // A command keeps the picked path: its file name names the stored picture.
  EXPECT_EQ(got->parameter_value(), (w.folder / "other" / "logo.png").string());
  // Written through a temporary file and a rename: nothing else is left.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(w.folder / "image")) ++files;
  EXPECT_EQ(files, 1u);

  // A GIF of a stored name is copied over it as it is.
  fs::copy_file(fixture("animation.gif"), w.folder / "other" / "logo.gif");
  { std::ofstream(w.folder / "image" / "logo.gif", std::ios::binary) << "an older picture"; }
  ASSERT_TRUE(w.import(w.folder / "other" / "logo.gif"));
  // The older bytes were not a picture at all, so replacing them does not depend on what stood
  // there before.
  EXPECT_EQ(bytes_of(w.folder / "image" / "logo.gif"), bytes_of(fixture("animation.gif")));
}

TEST(ImageImport, ThePickedFileOfTheImageFolderIsRedrawnInPlaceAndItsSpriteRefilled) {
  ImportWorld w;
  rt::Image small;
  small.width = 32;
  small.height = 16;
  small.pixels.assign(32 * 16, 0xFF112233);
  ASSERT_TRUE(rt::save_png_file((w.folder / "image" / "pad.png").string(), small, nullptr));
  // The sprite the buttons show under that name, by its handle.
  const rt::Handle shown = w.display().sprite_create(small, 1, 0, 0);
  // Registered by hand, because the file was put straight into image/ without an import that would
  // have listed it.
  w.maps().set(w.decks.loaded_sprites, "pad.png", shown);
  // The handle stays the same across the import, so only this value can tell that the sprite was
  // filled again.
  const std::uint64_t before = w.display().sprite_content(shown);

  const auto got = w.import(w.folder / "image" / "pad.png");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->name, "pad.png");
  EXPECT_EQ(got->sprite, shown);
  EXPECT_NE(w.display().sprite_content(shown), before);
  // The sprite takes the redrawn size, 256 wide, and not the 32 of the file it was made from.
  EXPECT_EQ(w.display().sprite_width(shown), 256);
  EXPECT_EQ(w.stored("pad.png").width, 256);
  EXPECT_FALSE(fs::exists(w.folder / "image" / "pad_1.png"));

  // A GIF of the image folder is neither copied nor changed; its tables are.
  fs::copy_file(fixture("animation.gif"), w.folder / "image" / "loop.gif");
  // Source and target are the same file here, so the bytes must survive an import that would
  // otherwise copy the file over itself.
  const auto gif = w.import(w.folder / "image" / "loop.gif");
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->name, "loop.gif");
  EXPECT_EQ(bytes_of(w.folder / "image" / "loop.gif"), bytes_of(fixture("animation.gif")));
  // Neither table knew this file before, so the import has to add it even though nothing is
  // written.
  EXPECT_EQ(w.sum_of("loop.gif"), import::checksum(bytes_of(fixture("animation.gif"))));
  EXPECT_TRUE(w.sprite_listed("loop.gif"));
}

TEST(ImageImport, AFailedWriteSaysSoAndRegistersNothing) {
  ImportWorld w;
  // image/ is a file: nothing can be stored in it.
  fs::remove_all(w.folder / "image");
  { std::ofstream(w.folder / "image") << "not a folder"; }
  // Writing the source still works, as picked/ lies beside the blocked folder; only the storing
  // step can fail.
  EXPECT_FALSE(w.import(w.picture("any.png", 10, 10)));
  EXPECT_EQ(w.toasts.texts, std::vector<std::string>{"The picture could not be stored in the image folder."});
  // The tables may name a picture only once its file is stored, otherwise they would point to
  // something that is not there.
  EXPECT_FALSE(w.sprite_listed("any.png"));
  EXPECT_FALSE(w.maps().has(w.decks.crc_list, "any.png"));
}

TEST(ImageImport, TheDialogOffersPicturesAndACancelChangesNothing) {
  ImportWorld w;
  // Answers are queued before the call that asks; false stands for a dialog closed without a
  // choice.
  w.dialogs->push_answer({false, ""});
  EXPECT_FALSE(import::choose_and_import(w.world.context(), w.decks, 256));
  ASSERT_EQ(w.dialogs->asked().size(), 1u);
  EXPECT_EQ(w.dialogs->asked()[0].filter, "Image File|*.png;*.jpg;*.jpeg;*.bmp;*.gif;");
  // A cancel is not an error, so it shows no message.
  EXPECT_TRUE(w.toasts.texts.empty());
  EXPECT_EQ(w.maps().size(w.decks.crc_list), 0u);

  w.dialogs->push_answer({true, w.picture("p.png", 20, 10).string()});
  // A length other than the usual 256 shows that the argument reaches the import: 20 x 10 becomes
  // 128 wide.
  const auto got = import::choose_and_import(w.world.context(), w.decks, 128);
  ASSERT_TRUE(got);
  EXPECT_EQ(w.stored("p.png").width, 128);
}

TEST(ImageImport, TheConnectionsAreServedWhileALargePictureDecodes) {
  ImportWorld w;
  int served = 0;
  // Counts how often the WorkDone point of the frame is reached while the import is still running.
  w.world.instances().add_hook(rt::FramePoint::WorkDone, [&served] { ++served; });
  ASSERT_TRUE(w.import(w.picture("big.png", 2048, 1024)));
  // At least two rounds mean the import gave way in between instead of holding everything up until
  // it was done.
  EXPECT_GE(served, 2);
}

}  // namespace
