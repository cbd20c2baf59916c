// Storage for what the frame reads every frame: an array whose first
// entries sit inside its owner, and a no-argument callable held in 16 bytes.
// The frame's own object is on a page every frame touches already; a vector
// or a std::function would put each of its arrays and functions on a heap
// block, and most likely a page, of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "runtime/borrowed_call.h"

namespace rt {

// A vector of trivially copyable entries; the first N live inside it, and
// past those all move to the heap, where they stay. It never moves itself.
template <class T, std::size_t N>
class InlineVector {
  static_assert(std::is_trivially_copyable_v<T> && N > 0);

 public:
  InlineVector() = default;
  ~InlineVector() {
    if (data_ != held_.items) std::allocator<T>().deallocate(data_, capacity_);
  }
  InlineVector(const InlineVector&) = delete;
  InlineVector& operator=(const InlineVector&) = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  T& push_back(const T& value) {
    if (size_ == capacity_) [[unlikely]]
      grow();
    return *::new (static_cast<void*>(data_ + size_++)) T(value);
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }
  void erase(std::size_t i) {
    std::copy(data_ + i + 1, data_ + size_, data_ + i);
    --size_;
  }
  // Keeps the order of what stays.
  template <class Pred>
  void erase_if(Pred pred) {
    size_ = static_cast<std::size_t>(std::remove_if(data_, data_ + size_, pred) - data_);
  }

 private:
  [[gnu::cold, gnu::noinline]] void grow() {
    const std::size_t capacity = capacity_ * 2;
    T* data = std::allocator<T>().allocate(capacity);
    std::uninitialized_copy(data_, data_ + size_, data);
    if (data_ != held_.items) std::allocator<T>().deallocate(data_, capacity_);
    data_ = data;
    capacity_ = capacity;
  }

  // Left unmade until used: T need not be default-constructible.
  union Held {
    Held() {}
    T items[N];
  };
  T* data_ = held_.items;
  std::size_t size_ = 0;
  std::size_t capacity_ = N;
  Held held_;
};

// A callable with no arguments, owned. One that is small, trivially
// copyable and callable as const sits in place, so a plain copy of this
// object calls it just as well (the frame calls hooks from such a copy,
// since the array they sit in may move while one runs); any other lives on
// the heap, and a copy shares it. Exactly one copy is released.
class HeldCall {
 public:
  template <class F>
  static constexpr bool kInPlace = sizeof(F) <= 16 && alignof(F) <= alignof(void*) &&
                                   std::is_trivially_copyable_v<F> && std::is_invocable_v<const F&>;

  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, HeldCall>)
  explicit HeldCall(F&& fn) {
    using Fn = std::decay_t<F>;
    if constexpr (kInPlace<Fn>) {
      ::new (static_cast<void*>(bytes_)) Fn(std::forward<F>(fn));
      run_ = [](void* held) { (*std::launder(static_cast<Fn*>(held)))(); };
    } else {
      OnHeap heap{new Fn(std::forward<F>(fn)), [](void* fn) { delete static_cast<Fn*>(fn); }};
      std::memcpy(bytes_, &heap, sizeof heap);
      run_ = [](void* held) { (*static_cast<Fn*>(static_cast<OnHeap*>(held)->fn))(); };
      on_heap_ = true;
    }
  }

  // Valid while this object stays where it is.
  BorrowedCall borrow() { return BorrowedCall(static_cast<void*>(bytes_), run_); }
  void release() {
    if (!on_heap_) return;
    OnHeap heap;
    std::memcpy(&heap, bytes_, sizeof heap);
    heap.drop(heap.fn);
  }

 private:
  struct OnHeap {
    void* fn;
    void (*drop)(void*);
  };
  static_assert(sizeof(OnHeap) <= 16);

  alignas(void*) unsigned char bytes_[16];
  void (*run_)(void*);
  bool on_heap_ = false;
};

}  // namespace rt
