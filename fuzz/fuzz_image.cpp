// Image files (PNG, JPEG, GIF) as button images and backgrounds arrive.
#include "fuzz_support.h"
#include "runtime/graphics/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rt::Image image;
  std::string error;
  if (!rt::load_image_memory(data, size, image, &error)) return 0;
  const auto area = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  fuzz::check(image.width > 0 && image.height > 0 && image.pixels.size() == area);
  for (const rt::Image& frame : image.frames_extra)
    fuzz::check(frame.width == image.width && frame.height == image.height && frame.pixels.size() == area);
  return 0;
}
