// One handle table per container kind. Handles count up from 1 and are never
// handed out twice, so a stale handle can only ever miss, never reach a newer
// container.
#pragma once

#include <array>
#include <bitset>
#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/value.h"

namespace rt {

// A container that marks an empty table cell itself, in a byte it has
// spare, so the cell needs no flag beside it (which would pad it out).
template <class T>
concept MarksVacancy = requires(const T& item) {
  { T::vacant() } -> std::same_as<T>;
  { item.is_vacant() } -> std::same_as<bool>;
};

// One cell of a table's page: a container, or none.
template <class T>
class TableCell {
 public:
  T* get() { return item_ ? &*item_ : nullptr; }
  void put(T&& item) { item_.emplace(std::move(item)); }
  std::optional<T> take() {
    std::optional<T> item = std::move(item_);
    item_.reset();
    return item;
  }

 private:
  std::optional<T> item_;
};

template <MarksVacancy T>
class TableCell<T> {
 public:
  T* get() { return item_.is_vacant() ? nullptr : &item_; }
  void put(T&& item) { item_ = std::move(item); }
  std::optional<T> take() {
    std::optional<T> item(std::move(item_));
    item_ = T::vacant();
    return item;
  }

 private:
  T item_ = T::vacant();
};

template <class T>
class HandleTable {
 public:
  // kind names the containers in error messages ("map", "list", ...).
  explicit HandleTable(const char* kind) : kind_(kind) {}

  // for_user: the container is the user's from the start (see for_user()).
  Handle add() { return add(T()); }
  // Taken by reference: a container moved in is moved once, into its cell.
  Handle add(T&& item, bool for_user = false) {
    const Handle handle = next_++;
    const auto index = static_cast<std::size_t>(handle - 1);
    if (index / kPageSize == page_count_) {
      if (page_count_ >= kFirstPages) more_pages_.emplace_back();
      slot(page_count_++) = std::make_unique<Page>();
    }
    Page& page = *page_at(index / kPageSize);
    page.items[index % kPageSize].put(std::move(item));
    page.users[index % kPageSize] = for_user;
    ++page.live;
    ++size_;
    return handle;
  }

  // Inlined: every container call starts here.
  [[gnu::always_inline]] T* find(Handle handle) const {
    if (handle < 1 || handle >= next_) return nullptr;
    const auto index = static_cast<std::size_t>(handle - 1);
    Page* page = page_at(index / kPageSize);
    if (!page) return nullptr;
    return page->items[index % kPageSize].get();
  }

  [[gnu::always_inline]] T& get(Handle handle) const {
    if (T* item = find(handle)) [[likely]]
      return *item;
    missing(handle);
  }

  // Whether the container is the user's rather than the program's: kept
  // here for maps and lists, false for a handle that names nothing.
  bool for_user(Handle handle) const {
    if (!find(handle)) return false;
    const auto index = static_cast<std::size_t>(handle - 1);
    return page_at(index / kPageSize)->users[index % kPageSize];
  }
  // Makes a live container the user's; nothing for a handle that names none.
  void set_for_user(Handle handle) {
    if (!find(handle)) return;
    const auto index = static_cast<std::size_t>(handle - 1);
    page_at(index / kPageSize)->users[index % kPageSize] = true;
  }

  // Removes the container from the table and hands it over; empty when absent.
  std::optional<T> take(Handle handle) {
    if (!find(handle)) return std::nullopt;
    const auto index = static_cast<std::size_t>(handle - 1);
    std::unique_ptr<Page>& page = slot(index / kPageSize);
    std::optional<T> item = page->items[index % kPageSize].take();
    page->users[index % kPageSize] = false;
    --size_;
    // A page whose handles are all spent and freed is never needed again.
    const auto handed_out = static_cast<std::size_t>(next_ - 1);
    if (--page->live == 0 && (index / kPageSize + 1) * kPageSize <= handed_out) page.reset();
    return item;
  }

  std::size_t size() const { return size_; }

 private:
  // Handles are dense, so a vector indexed by handle finds a container
  // without hashing; pages keep a long run's freed handles from costing
  // memory. Containers live in the pages themselves, which never move; a
  // page stays while one of its containers lives, so pages are kept small.
  static constexpr std::size_t kPageSize = 256;
  struct Page {
    // Aligned, so that a container of a cache line's size lies in one.
    alignas(64) std::array<TableCell<T>, kPageSize> items;
    std::bitset<kPageSize> users;
    std::size_t live = 0;
  };

  // Out of line, so get stays small enough to inline.
  [[noreturn, gnu::noinline, gnu::cold]] void missing(Handle handle) const {
    throw RuntimeError(std::string(kind_) + " " + std::to_string(handle) + " does not exist");
  }

  const char* kind_;
  // The first pages are held in the table itself: the containers a program
  // makes first (its globals, read every frame) are then found with no
  // look at another block of memory.
  static constexpr std::size_t kFirstPages = 4;
  [[gnu::always_inline]] Page* page_at(std::size_t i) const {
    return i < kFirstPages ? first_pages_[i].get() : more_pages_[i - kFirstPages].get();
  }
  std::unique_ptr<Page>& slot(std::size_t i) { return i < kFirstPages ? first_pages_[i] : more_pages_[i - kFirstPages]; }
  std::array<std::unique_ptr<Page>, kFirstPages> first_pages_;
  std::vector<std::unique_ptr<Page>> more_pages_;
  std::size_t page_count_ = 0;
  Handle next_ = 1;
  std::size_t size_ = 0;
};

}  // namespace rt
