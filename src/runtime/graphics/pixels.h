// The pixel storage of a drawing target. Zeros come from calloc rather than
// being written: glibc serves a large request with pages the system has not
// handed out yet, so a window-sized surface nothing has drawn on takes no
// resident memory until it is drawn on. A std::vector writes every zero.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rt::raster {

class Pixels {
 public:
  using value_type = std::uint32_t;
  using iterator = std::uint32_t*;
  using const_iterator = const std::uint32_t*;

  Pixels() = default;
  explicit Pixels(std::size_t count);  // all zero
  Pixels(const Pixels& other);
  Pixels(Pixels&& other) noexcept;
  Pixels& operator=(const Pixels& other);
  Pixels& operator=(Pixels&& other) noexcept;
  ~Pixels();

  // The old storage goes in every case, so no old pixel shows through.
  void assign(std::size_t count, std::uint32_t value);
  // Storage for count pixels, each of which the caller writes next: none
  // is written here.
  void assign_for_overwrite(std::size_t count);

  std::uint32_t* data() { return data_; }
  const std::uint32_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint32_t& operator[](std::size_t i) { return data_[i]; }
  const std::uint32_t& operator[](std::size_t i) const { return data_[i]; }
  iterator begin() { return data_; }
  iterator end() { return data_ + size_; }
  const_iterator begin() const { return data_; }
  const_iterator end() const { return data_ + size_; }

  friend bool operator==(const Pixels& a, const Pixels& b);

 private:
  std::uint32_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace rt::raster
