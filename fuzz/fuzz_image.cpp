// Image files (PNG, JPEG, GIF) as button images and backgrounds arrive: the
// size their headers claim, and the decode within that claim, as an
// imported deck's pictures are weighed and then decoded, and redrawn as
// an imported button picture is.
#include <optional>

#include "fuzz_support.h"
#include "runtime/graphics/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<rt::ImageSize> claimed = rt::read_image_size(data, size);
  rt::Image image;
  std::string error;
  rt::DecodeLimits limits;
  limits.max_side = 4096;  // no input spends the fuzzer's time on one huge picture
  limits.between_rows = [] {};
  if (!rt::load_image_memory(data, size, image, &error, limits)) return 0;
  const auto area = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  fuzz::check(image.width > 0 && image.height > 0 && image.pixels.size() == area);
  for (const rt::Image& frame : image.frames_extra)
    fuzz::check(frame.width == image.width && frame.height == image.height && frame.pixels.size() == area);
  // What decodes was claimed by its header, frames included: an import that
  // weighs a picture by its claim is never surprised by more.
  const auto frames = static_cast<std::int64_t>(1 + image.frames_extra.size());
  fuzz::check(claimed && claimed->width == image.width && claimed->height == image.height &&
              claimed->frames >= frames);
  // Redrawn as an imported button picture is, here to a small size.
  const rt::Image redrawn = rt::resize_image(image, 1 + image.width % 48, 1 + image.height % 48, [] {});
  fuzz::check(redrawn.pixels.size() == static_cast<std::size_t>(redrawn.width) * static_cast<std::size_t>(redrawn.height));
  // Held to its claim, it decodes all the same.
  limits.max_pixels = claimed->pixels();
  rt::Image again;
  fuzz::check(rt::load_image_memory(data, size, again, nullptr, limits) && again.pixels == image.pixels);
  return 0;
}
