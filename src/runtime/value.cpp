#include "runtime/value.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace rt {

Value::Value(ArrayRef a) : kind_(Kind::Array), array_(std::move(a)) {
  if (!array_) array_ = std::make_shared<Array>();
}

Value::Value(StructRef s) : kind_(Kind::Struct), struct_(std::move(s)) {
  if (!struct_) struct_ = std::make_shared<Struct>();
}

void Value::copy_object(const Value& other) {
  switch (other.kind_) {
    case Kind::String: new (&string_) std::string(other.string_); break;
    case Kind::Array: new (&array_) ArrayRef(other.array_); break;
    case Kind::Struct: new (&struct_) StructRef(other.struct_); break;
    default: bits_ = other.bits_; break;
  }
  kind_ = other.kind_;
}

void Value::move_object(Value&& other) noexcept {
  switch (other.kind_) {
    case Kind::String: new (&string_) std::string(std::move(other.string_)); break;
    case Kind::Array: new (&array_) ArrayRef(std::move(other.array_)); break;
    case Kind::Struct: new (&struct_) StructRef(std::move(other.struct_)); break;
    default: bits_ = other.bits_; break;
  }
  kind_ = other.kind_;
}

void Value::assign_object(Value&& other) noexcept {
  if (kind_ == Kind::String && other.kind_ == Kind::String) {
    string_ = std::move(other.string_);
    return;
  }
  Value taken(std::move(other));
  if (holds_object()) release_object();
  move_object(std::move(taken));
}

void Value::release_object() noexcept {
  switch (kind_) {
    case Kind::String: string_.~basic_string(); break;
    case Kind::Array: array_.~ArrayRef(); break;
    case Kind::Struct: struct_.~StructRef(); break;
    default: break;
  }
  kind_ = Kind::Undefined;
  real_ = 0.0;
}

Value Value::null() {
  Value v;
  v.kind_ = Kind::Null;
  return v;
}

Value Value::int64(std::int64_t i) {
  Value v;
  v.kind_ = Kind::Int64;
  v.int64_ = i;
  return v;
}

Value Value::array(Array elements) { return Value(std::make_shared<Array>(std::move(elements))); }

Value Value::structure() { return Value(std::make_shared<Struct>()); }

double Value::real() const {
  switch (kind_) {
    case Kind::Real:
    case Kind::Bool:
      return real_;
    case Kind::Int64:
      return static_cast<double>(int64_);
    default:
      return 0.0;
  }
}

std::int64_t Value::int64_value() const {
  if (kind_ == Kind::Int64) return int64_;
  if (kind_ == Kind::Real || kind_ == Kind::Bool) {
    if (!std::isfinite(real_)) return 0;
    if (real_ >= 9.2233720368547758e18) return INT64_MAX;
    if (real_ <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<std::int64_t>(real_);
  }
  return 0;
}

Handle Value::handle() const {
  if (!is_number()) return kNoHandle;
  double r = real();
  if (!std::isfinite(r) || r < 0 || r > 9.0e15) return kNoHandle;
  return static_cast<Handle>(r);
}

const std::string& Value::string() const {
  static const std::string empty;
  return kind_ == Kind::String ? string_ : empty;
}

const ArrayRef& Value::array_ref() const {
  static const ArrayRef none;
  return kind_ == Kind::Array ? array_ : none;
}

const StructRef& Value::struct_ref() const {
  static const StructRef none;
  return kind_ == Kind::Struct ? struct_ : none;
}

bool Value::truthy() const { return is_number() && real() > 0.5; }

std::string number_to_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[512];
  if (v == std::floor(v) && std::fabs(v) < 1e300) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
    if (std::string_view(buf) == "-0") return "0";
  } else {
    std::snprintf(buf, sizeof buf, "%.2f", v);
  }
  return buf;
}

std::string Value::to_text() const {
  switch (kind_) {
    case Kind::Undefined:
      return "undefined";
    case Kind::Null:
      return "null";
    case Kind::Real:
      return number_to_text(real_);
    case Kind::Int64:
      return std::to_string(int64_);
    case Kind::Bool:
      return real_ > 0.5 ? "1" : "0";
    case Kind::String:
      return string_;
    case Kind::Array: {
      std::string out = "[ ";
      for (std::size_t i = 0; i < array_->size(); ++i) {
        if (i) out += ",";
        out += (*array_)[i].to_text();
      }
      return out + " ]";
    }
    case Kind::Struct: {
      std::string out = "{ ";
      bool first = true;
      for (const auto& [name, member] : struct_->members()) {
        if (!first) out += ", ";
        first = false;
        out += name + " : " + member.to_text();
      }
      return out + " }";
    }
  }
  return {};
}

bool Value::operator==(const Value& other) const {
  if (is_number() && other.is_number()) {
    if (kind_ == Kind::Int64 && other.kind_ == Kind::Int64) return int64_ == other.int64_;
    return real() == other.real();
  }
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::Undefined:
    case Kind::Null:
      return true;
    case Kind::String:
      return string_ == other.string_;
    case Kind::Array:
      return array_ == other.array_;
    case Kind::Struct:
      return struct_ == other.struct_;
    default:
      return false;
  }
}

bool Struct::has(std::string_view name) const { return index_.count(std::string(name)) != 0; }

Value Struct::get(std::string_view name) const {
  auto it = index_.find(std::string(name));
  return it == index_.end() ? Value() : members_[it->second].second;
}

void Struct::set(std::string_view name, Value v) {
  auto [it, inserted] = index_.try_emplace(std::string(name), members_.size());
  if (inserted) {
    members_.emplace_back(std::string(name), std::move(v));
  } else {
    members_[it->second].second = std::move(v);
  }
}

bool Struct::remove(std::string_view name) {
  auto it = index_.find(std::string(name));
  if (it == index_.end()) return false;
  std::size_t pos = it->second;
  index_.erase(it);
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(pos));
  for (auto& [key, idx] : index_)
    if (idx > pos) --idx;
  return true;
}

}  // namespace rt
