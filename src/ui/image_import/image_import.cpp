#include "ui/image_import/image_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "model/decks/deck_share_checks.h"
#include "model/decks/decks.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/runtime.h"
#include "ui/context.h"

namespace ui::image_import {

namespace {

constexpr const char* kFolder = "image";
void say(Context& ui, const char* key, const std::string& detail = "") {
  if (!detail.empty()) ui.log(detail);
  ui.alert(ui.text("generalAlerts", key));
}

// The picture as the sprite should show it, and as a PNG of it is written:
// the first frame only, as a button shows it.
rt::Image first_frame(rt::Image picture) {
  picture.frames_extra.clear();
  return picture;
}

// The picture with its longer side `length` long, the connections served
// while a large one is resampled.
std::optional<rt::Image> redraw(rt::Runtime& runtime, const rt::Image& picture, double length) {
  const Size size = redrawn_size(picture.width, picture.height, length);
  if (size.width < 1 || size.height < 1) return std::nullopt;
  return rt::resize_image(picture, size.width, size.height, [&runtime] { runtime.instances().run_network_work(); });
}

void show_in_tables(Context& ui, model::Decks& decks, const std::string& name, const rt::Image& picture,
                    std::uint32_t sum, Imported& imported) {
  rt::Runtime& runtime = ui.runtime();
  rt::MapStore& maps = runtime.maps();
  rt::Display& display = runtime.display();
  if (!maps.exists(decks.loaded_sprites)) decks.loaded_sprites = maps.create();
  if (!maps.exists(decks.crc_list)) decks.crc_list = maps.create();
  const rt::Value held = maps.find(decks.loaded_sprites, name);
  // Refilled rather than replaced: a window previewing the old picture by
  // its handle shows the new one too.
  if (held.is_number() && held.real() >= 0 && display.sprite_exists(held.handle())) {
    display.sprite_replace(held.handle(), picture, 1);
    imported.sprite = held.handle();
  } else {
    imported.sprite = display.sprite_create(picture, 1, 0, 0);
    maps.set(decks.loaded_sprites, name, imported.sprite);
  }
  maps.set(decks.crc_list, name, static_cast<double>(sum));
  imported.checksum = sum;
}

}  // namespace

std::string Imported::file_name(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool copied_as_is(std::string_view path) {
  return path.size() >= 3 && std::tolower(static_cast<unsigned char>(path[path.size() - 3])) == 'g';
}

Size redrawn_size(int width, int height, double length) {
  if (width < 1 || height < 1) return {};
  // A setting that reads as no length gives the usual one.
  const double across = std::isfinite(length) ? std::clamp(std::round(length), 1.0, double{rt::kMaxImageSide}) : 256;
  const double by_width = across / width, by_height = across / height;
  // Scaled as h * L / w rather than h * (L / w): whole results stay whole
  // (1080 * 256 / 1920 is 144, not 143.99...).
  const auto side = [](double value) { return std::max(1, static_cast<int>(std::floor(value))); };
  if (by_width < by_height - 0.00001) return {static_cast<int>(across), side(height * across / width)};
  return {side(width * across / height), static_cast<int>(across)};
}

std::uint32_t checksum(std::string_view bytes) { return rt::BufferStore::crc32_bytes(bytes); }

std::optional<Imported> choose_and_import(Context& context, model::Decks& decks, double resize_length) {
  const std::string chosen = context.dialogs().get_open_filename(kImageFilter, "");
  if (chosen.empty()) return std::nullopt;
  return import_file(context, decks, resize_length, chosen);
}

std::optional<Picked> read_picture(Context& context, const std::string& path) {
  rt::Runtime& runtime = context.runtime();
  rt::Files& files = runtime.files();
  Picked picked;
  picked.name = Imported::file_name(path);
  if (!model::is_plain_file_name(picked.name)) {
    say(context, "improperFormat");
    return std::nullopt;
  }
  std::string error;
  std::optional<std::string> bytes = files.read_file(path, &error, static_cast<std::int64_t>(rt::kMaxImageFileBytes));
  if (!bytes) {
    say(context, "imageNotRead", error);
    return std::nullopt;
  }
  picked.bytes = std::move(*bytes);
  // A large picture takes a while to decode: the connections are served
  // meanwhile, as while a modal dialog is open.
  rt::DecodeLimits limits;
  limits.between_rows = [&runtime] { runtime.instances().run_network_work(); };
  if (!rt::load_image_memory(reinterpret_cast<const std::uint8_t*>(picked.bytes.data()), picked.bytes.size(),
                             picked.picture, &error, limits)) {
    say(context, "improperFormat", error);
    return std::nullopt;
  }
  picked.picture = first_frame(std::move(picked.picture));
  return picked;
}

std::optional<Imported> import_file(Context& context, model::Decks& decks, double resize_length,
                                    const std::string& path) {
  std::optional<Picked> picked = read_picture(context, path);
  if (!picked) return std::nullopt;
  std::optional<Imported> imported;
  if (copied_as_is(path)) {
    imported = store_picture(context, decks, picked->name, picked->bytes, picked->picture);
  } else {
    const std::optional<rt::Image> redrawn = redraw(context.runtime(), picked->picture, resize_length);
    std::vector<std::uint8_t> png;
    std::string error;
    if (!redrawn || !rt::encode_png(*redrawn, png, &error)) {
      say(context, "imageNotStored", error);
      return std::nullopt;
    }
    // The full-size pixels go before the file work.
    picked->picture = rt::Image();
    picked->bytes = std::string();
    const std::string_view png_bytes(reinterpret_cast<const char*>(png.data()), png.size());
    imported = store_picture(context, decks, picked->name, png_bytes, *redrawn);
  }
  if (imported) imported->chosen_path = path;
  return imported;
}

std::optional<Imported> store_picture(Context& context, model::Decks& decks, const std::string& name,
                                      std::string_view bytes, const rt::Image& picture) {
  rt::Runtime& runtime = context.runtime();
  rt::Files& files = runtime.files();
  std::string error;
  if (!files.directory_create(kFolder, &error)) {
    say(context, "imageNotStored", error);
    return std::nullopt;
  }
  const std::uint32_t sum = checksum(bytes);
  const std::string path = std::string(kFolder) + "/" + name;
  if (files.directory_exists(path)) {
    say(context, "imageNotStored", path + " is a folder");
    return std::nullopt;
  }
  // The folder holds one picture per name: a picture of that name is
  // replaced, for every deck and button that shows it.
  if (!files.write_file(path, bytes, &error)) {
    say(context, "imageNotStored", error);
    return std::nullopt;
  }
  Imported imported;
  imported.name = name;
  imported.stored_path = files.program_directory() + kFolder + "/" + name;
  show_in_tables(context, decks, name, picture, sum, imported);
  return imported;
}

}  // namespace ui::image_import
