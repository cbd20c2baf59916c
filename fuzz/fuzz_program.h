// A started program in a scratch folder for the targets that read what the
// program reads at start-up or imports: started once and made afresh every
// so many inputs, so what the inputs leave behind stays small.
#pragma once

#include <memory>
#include <string_view>

#include "support/program_harness.h"

namespace fuzz {

class Program {
 public:
  Program(std::string_view fixture, int inputs_per_program) : fixture_(fixture), inputs_per_program_(inputs_per_program) {}

  test_support::ProgramHarness& next() {
    if (!harness_ || ++inputs_ >= inputs_per_program_) {
      harness_.reset();
      harness_ = std::make_unique<test_support::ProgramHarness>(fixture_);
      if (!harness_->start()) std::abort();
      inputs_ = 0;
    }
    return *harness_;
  }

 private:
  std::string_view fixture_;
  int inputs_per_program_;
  int inputs_ = 0;
  std::unique_ptr<test_support::ProgramHarness> harness_;
};

}  // namespace fuzz
