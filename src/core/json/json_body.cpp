#include "core/json/json_body.h"

#include <cmath>
#include <cstdio>

#include "runtime/json/json.h"

namespace core {

std::string json_number(double value) {
  if (!std::isfinite(value)) return "0";
  char text[40];
  if (value == std::trunc(value) && std::fabs(value) < 1e15)
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  else
    std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

void JsonBody::key(std::string_view key) {
  if (!members_.empty()) members_ += ',';
  rt::json::encode_text_into(key, members_);
  members_ += ':';
}

JsonBody& JsonBody::text(std::string_view key, std::string_view value) {
  this->key(key);
  rt::json::encode_text_into(value, members_);
  return *this;
}

JsonBody& JsonBody::number(std::string_view key, double value) {
  this->key(key);
  members_ += json_number(value);
  return *this;
}

JsonBody& JsonBody::boolean(std::string_view key, bool value) {
  this->key(key);
  members_ += value ? "true" : "false";
  return *this;
}

JsonBody& JsonBody::value(std::string_view key, const rt::Value& value) {
  if (value.is_bool()) return boolean(key, value.truthy());
  if (value.is_number()) return number(key, value.real());
  return text(key, value.is_undefined() ? std::string() : value.to_text());
}

JsonBody& JsonBody::raw(std::string_view key, std::string_view json) {
  this->key(key);
  members_ += json;
  return *this;
}

}  // namespace core
