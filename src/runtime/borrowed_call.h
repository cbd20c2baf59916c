// A callable with no arguments, borrowed for one call: no copy into a
// std::function, no allocation. It must not outlive what it was made from.
#pragma once

#include <memory>
#include <type_traits>

namespace rt {

class BorrowedCall {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, BorrowedCall>)
  BorrowedCall(F&& fn)  // NOLINT(google-explicit-constructor)
      : target_(const_cast<void*>(static_cast<const void*>(std::addressof(fn)))),
        run_([](void* target) { (*static_cast<std::remove_reference_t<F>*>(target))(); }) {}
  // What a holder of a callable hands out: run(target) calls it.
  BorrowedCall(void* target, void (*run)(void*)) : target_(target), run_(run) {}
  void operator()() const { run_(target_); }

 private:
  void* target_;
  void (*run_)(void*);
};

}  // namespace rt
