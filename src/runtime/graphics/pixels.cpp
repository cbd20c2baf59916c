#include "runtime/graphics/pixels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace rt::raster {

namespace {

// calloc refuses a count whose bytes overflow; malloc needs the check here.
std::uint32_t* allocate(std::size_t count, bool zeroed) {
  if (count == 0) return nullptr;
  if (count > SIZE_MAX / sizeof(std::uint32_t)) throw std::bad_alloc();
  void* p = zeroed ? std::calloc(count, sizeof(std::uint32_t)) : std::malloc(count * sizeof(std::uint32_t));
  if (!p) throw std::bad_alloc();
  return static_cast<std::uint32_t*>(p);
}

}  // namespace

Pixels::Pixels(std::size_t count) : data_(allocate(count, true)), size_(count) {}

Pixels::Pixels(const Pixels& other) : data_(allocate(other.size_, false)), size_(other.size_) {
  if (size_) std::memcpy(data_, other.data_, size_ * sizeof(std::uint32_t));
}

Pixels::Pixels(Pixels&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Pixels& Pixels::operator=(const Pixels& other) {
  if (this != &other) *this = Pixels(other);
  return *this;
}

Pixels& Pixels::operator=(Pixels&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

Pixels::~Pixels() { std::free(data_); }

void Pixels::assign(std::size_t count, std::uint32_t value) {
  Pixels fresh;
  // Pixels of another value are written anyway: no zeros first.
  fresh.data_ = allocate(count, value == 0);
  fresh.size_ = count;
  if (value != 0) std::fill(fresh.begin(), fresh.end(), value);
  *this = std::move(fresh);
}

void Pixels::assign_for_overwrite(std::size_t count) {
  Pixels fresh;
  fresh.data_ = allocate(count, false);
  fresh.size_ = count;
  *this = std::move(fresh);
}

bool operator==(const Pixels& a, const Pixels& b) {
  return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_ * sizeof(std::uint32_t)) == 0);
}

}  // namespace rt::raster
