// Taking a picture from anywhere on disk into the image folder (image/ in
// the program folder), where buttons and commands name it by its file name.
// One routine serves every place that offers it; the callers differ only in
// what they keep of the result:
//
//   // The button appearance window keeps the picture's name in image/:
//   if (auto got = image_import::choose_and_import(context(), decks, settings.sprite_resize_length))
//     image_name = got->name;
//   // A command's image parameter keeps a full path:
//   if (auto got = image_import::choose_and_import(context(), decks, resize_length))
//     maps.set(command, value_key, got->parameter_value());
//
// What an import does:
// - A GIF (a path whose third-last character is 'g' or 'G') is copied as it
//   is; any other picture is redrawn with its longer side `resize_length`
//   pixels long (enlarged or reduced, the shorter side never under 1 px)
//   and stored as PNG data under its own name, extension and all.
// - A file that does not decode as a PNG, JPEG, GIF or BMP picture is
//   refused with "Invalid format detected." and nothing changes.
// - The file goes in under the picked name. The folder holds one picture
//   per name: one already stored under it is replaced, for every deck and
//   button that shows it; the picked file itself, picked from image/, is
//   redrawn in place.
// - Every file is written to a temporary file and renamed into place, so
//   the old file stays until the new one is whole; a step that fails says so
//   in a toast and leaves the tables untouched.
// - Then loaded_sprites[name] shows the new picture at once (its sprite is
//   refilled, so whoever holds the handle sees it), and crc_list[name] holds
//   the checksum of the stored bytes.
// - While a large picture decodes, the frame's network work goes on (the
//   app clients, OBS and chat keep being answered).
//
// Everything runs in the caller's frame; the file dialog is modal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/graphics/image.h"
#include "runtime/value.h"

namespace model {
struct Decks;
}

namespace ui {
class Context;
}

namespace ui::image_import {

// What the file dialog offers.
inline constexpr const char* kImageFilter = "Image File|*.png;*.jpg;*.jpeg;*.bmp;*.gif;";

struct Imported {
  std::string name;         // its file name in image/
  std::string chosen_path;  // the picked file, as the dialog named it
  std::string stored_path;  // the program folder + "image/" + name
  rt::Handle sprite = rt::kNoHandle;  // loaded_sprites[name]
  std::uint32_t checksum = 0;         // crc_list[name]

  // What a command's image parameter keeps: the picked path, whose file
  // name names the stored picture.
  std::string parameter_value() const { return name == file_name(chosen_path) ? chosen_path : stored_path; }
  static std::string file_name(std::string_view path);
};

// Opens the file dialog and imports the chosen file; nothing when the user
// cancels or the import fails (a toast has said why).
std::optional<Imported> choose_and_import(Context& context, model::Decks& decks, double resize_length);
// The same for a path already chosen.
std::optional<Imported> import_file(Context& context, model::Decks& decks, double resize_length,
                                    const std::string& path);

// The picked file read and decoded (its first frame), the connections
// served while it decodes; nothing, with a toast, for a file that cannot be
// read or holds no PNG, JPEG, GIF or BMP picture.
struct Picked {
  std::string name;   // its file name
  std::string bytes;  // as read
  rt::Image picture;  // the first frame
};
std::optional<Picked> read_picture(Context& context, const std::string& path);

// Puts bytes already checked to be a picture into image/ under `name`,
// replacing a file of that name (through a temporary file and a rename),
// and brings both tables up to date; `picture` is what the sprite shows.
// Nothing when a file step fails (a toast has said why). The deck editor's
// background picture goes in this way.
std::optional<Imported> store_picture(Context& context, model::Decks& decks, const std::string& name,
                                      std::string_view bytes, const rt::Image& picture);

// ---- The rules, apart ----

// The GIF test on the picked path: its third-last character, in any case.
bool copied_as_is(std::string_view path);
// The redrawn picture's size: the longer side `length`, the other one
// scaled with it and cut down to whole pixels, at least 1. A square takes
// the height's factor.
struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};
Size redrawn_size(int width, int height, double length);
// The checksum crc_list keeps: the CRC-32 register (zlib's polynomial)
// without its final inversion.
std::uint32_t checksum(std::string_view bytes);

}  // namespace ui::image_import
