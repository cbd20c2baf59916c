// The one dynamic value of the program: every datum the program handles is one.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rt {

class Value;
class Struct;
using Array = std::vector<Value>;
// Arrays and structs are shared by reference, as the program passes them around.
using ArrayRef = std::shared_ptr<Array>;
using StructRef = std::shared_ptr<Struct>;

// A handle names a container in one of the runtime's handle tables. Handles
// travel inside values as plain real numbers.
using Handle = std::int64_t;
constexpr Handle kNoHandle = -1;

// Raised for misuse that the program treats as a runtime error (an unknown
// container handle, a wrong argument); the frame catches it and hands it to
// the crash handler.
class RuntimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Value {
 public:
  enum class Kind : std::uint8_t { Undefined, Null, Real, Int64, String, Bool, Array, Struct };

  Value() noexcept {}  // undefined
  Value(const Value& other) {
    if (other.holds_object()) copy_object(other);
    else copy_plain(other);
  }
  Value(Value&& other) noexcept {
    if (other.holds_object()) move_object(std::move(other));
    else copy_plain(other);
  }
  Value& operator=(const Value& other) {
    if (!holds_object() && !other.holds_object()) copy_plain(other);
    else if (this != &other) assign_object(Value(other));
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (!holds_object() && !other.holds_object()) copy_plain(other);
    else if (this != &other) assign_object(std::move(other));
    return *this;
  }
  ~Value() {
    if (holds_object()) release_object();
  }
  Value(double v) : kind_(Kind::Real), real_(v) {}
  Value(int v) : kind_(Kind::Real), real_(v) {}
  Value(unsigned v) : kind_(Kind::Real), real_(v) {}
  Value(long v) : kind_(Kind::Real), real_(static_cast<double>(v)) {}
  Value(long long v) : kind_(Kind::Real), real_(static_cast<double>(v)) {}
  Value(bool v) : kind_(Kind::Bool), real_(v ? 1.0 : 0.0) {}
  Value(const char* s) : kind_(Kind::String), string_(s) {}
  Value(std::string s) : kind_(Kind::String), string_(std::move(s)) {}
  Value(std::string_view s) : kind_(Kind::String), string_(s) {}
  Value(ArrayRef a);
  Value(StructRef s);

  static Value undefined() { return Value(); }
  static Value null();
  static Value int64(std::int64_t v);
  static Value array(Array elements = {});
  static Value structure();

  Kind kind() const { return kind_; }
  bool is_undefined() const { return kind_ == Kind::Undefined; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_real() const { return kind_ == Kind::Real; }
  bool is_int64() const { return kind_ == Kind::Int64; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_bool() const { return kind_ == Kind::Bool; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_struct() const { return kind_ == Kind::Struct; }
  // Real, 64-bit integer and boolean all take part in arithmetic.
  bool is_number() const { return kind_ == Kind::Real || kind_ == Kind::Int64 || kind_ == Kind::Bool; }

  // Numeric view: reals, integers and booleans; anything else reads as 0.
  double real() const;
  std::int64_t int64_value() const;
  // A value taken as a container handle: its number, or kNoHandle.
  Handle handle() const;
  const std::string& string() const;  // empty text for non-texts
  const ArrayRef& array_ref() const;  // null pointer for non-arrays
  const StructRef& struct_ref() const;

  // Truth: a number or boolean is true above 0.5; everything else is false.
  bool truthy() const;

  // The text form used wherever a value is written into a text: texts as
  // they are, whole numbers without decimals, other numbers with two
  // decimals, "inf", "-inf", "NaN", booleans as 1 or 0.
  std::string to_text() const;

  // Same kind and same content; arrays and structs compare by identity.
  bool operator==(const Value& other) const;

 private:
  // Only one of the payloads is alive, chosen by the kind: a value stays
  // small, which matters in the containers that hold millions of them.
  bool holds_object() const { return kind_ == Kind::String || kind_ == Kind::Array || kind_ == Kind::Struct; }
  void copy_plain(const Value& other) noexcept {
    kind_ = other.kind_;
    bits_ = other.bits_;
  }
  void copy_object(const Value& other);
  void move_object(Value&& other) noexcept;
  // Takes other's payload in place of this one's, which is released after,
  // so other may live inside it.
  void assign_object(Value&& other) noexcept;
  void release_object() noexcept;

  Kind kind_ = Kind::Undefined;
  union {
    double real_ = 0.0;
    std::int64_t int64_;
    std::uint64_t bits_;  // the plain payload, copied whatever the kind
    std::string string_;
    ArrayRef array_;
    StructRef struct_;
  };
};

// A struct: named members kept in the order they were first set.
class Struct {
 public:
  bool has(std::string_view name) const;
  // Undefined when the member is absent.
  Value get(std::string_view name) const;
  void set(std::string_view name, Value v);
  bool remove(std::string_view name);
  std::size_t size() const { return members_.size(); }
  const std::vector<std::pair<std::string, Value>>& members() const { return members_; }

 private:
  std::vector<std::pair<std::string, Value>> members_;
  std::unordered_map<std::string, std::size_t> index_;
};

// Number to text as the program writes numbers into texts.
std::string number_to_text(double v);

}  // namespace rt
