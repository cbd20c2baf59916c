// One handle table per container kind. Handles count up from 1 and are never
// handed out twice, so a stale handle can only ever miss, never reach a newer
// container.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "runtime/value.h"

namespace rt {

template <class T>
class HandleTable {
 public:
  // kind names the containers in error messages ("map", "list", ...).
  explicit HandleTable(const char* kind) : kind_(kind) {}

  Handle add(std::unique_ptr<T> item) {
    Handle handle = next_++;
    items_.emplace(handle, std::move(item));
    return handle;
  }

  T* find(Handle handle) const {
    auto it = items_.find(handle);
    return it == items_.end() ? nullptr : it->second.get();
  }

  T& get(Handle handle) const {
    if (T* item = find(handle)) return *item;
    throw RuntimeError(std::string(kind_) + " " + std::to_string(handle) + " does not exist");
  }

  // Removes the container from the table and hands it over; null when absent.
  std::unique_ptr<T> take(Handle handle) {
    auto it = items_.find(handle);
    if (it == items_.end()) return nullptr;
    std::unique_ptr<T> item = std::move(it->second);
    items_.erase(it);
    return item;
  }

  std::size_t size() const { return items_.size(); }

 private:
  const char* kind_;
  std::unordered_map<Handle, std::unique_ptr<T>> items_;
  Handle next_ = 1;
};

}  // namespace rt
