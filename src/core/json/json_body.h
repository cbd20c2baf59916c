// The JSON text of a web request's body, built member by member. Whole
// numbers are written without a fraction ("60", not "60.0"): web APIs that
// read integers refuse "60.0".
#pragma once

#include <string>
#include <string_view>

#include "runtime/value.h"

namespace core {

class JsonBody {
 public:
  JsonBody& text(std::string_view key, std::string_view value);
  JsonBody& number(std::string_view key, double value);
  JsonBody& boolean(std::string_view key, bool value);
  // A number as a number, anything else as its text.
  JsonBody& value(std::string_view key, const rt::Value& value);
  // Already JSON: an object or array written by another JsonBody or list.
  JsonBody& raw(std::string_view key, std::string_view json);
  bool empty() const { return members_.empty(); }
  std::string object() const { return "{" + members_ + "}"; }

 private:
  void key(std::string_view key);
  std::string members_;
};

// A number as a body writes it.
std::string json_number(double value);

}  // namespace core
