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

namespace detail {
// The heap part of a text, array or struct value: shared by every copy of
// the value and freed with the last one. Values are never changed in place,
// so sharing is safe. Like the containers that hold them, values belong to
// the runtime's thread: the count is plain, and a value handed to another
// thread is moved there, never copied on both sides.
struct Counted {
  std::uint32_t refs = 1;
};
struct TextRep : Counted {
  explicit TextRep(std::string t) : text(std::move(t)) {}
  std::uint32_t hash = 0;  // of the text, once asked for; 0: not yet
  std::string text;
};
struct ArrayRep : Counted {
  explicit ArrayRep(ArrayRef r) : ref(std::move(r)) {}
  ArrayRef ref;
};
struct StructRep : Counted {
  explicit StructRep(StructRef r) : ref(std::move(r)) {}
  StructRef ref;
};
}  // namespace detail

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
  Value(const Value& other) noexcept : kind_(other.kind_), bits_(other.bits_) {
    if (other.holds_object() && object_) ++object_->refs;
  }
  Value(Value&& other) noexcept : kind_(other.kind_), bits_(other.bits_) {
    // A moved-from text reads empty, as a moved-from std::string does.
    if (other.holds_object()) other.object_ = nullptr;
  }
  Value& operator=(const Value& other) noexcept {
    if (this == &other) return *this;
    if (other.holds_object() && other.object_) ++other.object_->refs;
    // Released after taking the new payload: other may live inside it.
    const Value old(std::move(*this), Steal{});
    kind_ = other.kind_;
    bits_ = other.bits_;
    return *this;
  }
  // Inlined everywhere: containers move and drop values in their hottest loops.
  [[gnu::always_inline]] Value& operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    const Value old(std::move(*this), Steal{});
    kind_ = other.kind_;
    bits_ = other.bits_;
    if (other.holds_object()) other.object_ = nullptr;
    return *this;
  }
  [[gnu::always_inline]] ~Value() {
    if (holds_object() && object_ && --object_->refs == 0) release_object();
  }
  Value(double v) : kind_(Kind::Real), real_(v) {}
  Value(int v) : kind_(Kind::Real), real_(v) {}
  Value(unsigned v) : kind_(Kind::Real), real_(v) {}
  Value(long v) : kind_(Kind::Real), real_(static_cast<double>(v)) {}
  Value(long long v) : kind_(Kind::Real), real_(static_cast<double>(v)) {}
  Value(bool v) : kind_(Kind::Bool), real_(v ? 1.0 : 0.0) {}
  Value(const char* s) : Value(std::string_view(s)) {}
  Value(std::string s);
  Value(std::string_view s);
  Value(ArrayRef a);
  Value(StructRef s);

  static Value undefined() { return Value(); }
  static Value null();
  static Value int64(std::int64_t v);
  // A boolean that holds the number arithmetic gave it (true + 2 is a
  // boolean 3); it reads as that number and its text is 1 unless it is 0.
  static Value boolean(double number);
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
  // Inline, as handle(): walks over many rows read them for every row.
  double real() const {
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
  std::int64_t int64_value() const;
  // A value taken as a container handle: its number, or kNoHandle.
  Handle handle() const {
    if (!is_number()) return kNoHandle;
    const double r = real();
    // Written so that NaN fails it too.
    if (!(r >= 0 && r <= 9.0e15)) return kNoHandle;
    return static_cast<Handle>(r);
  }
  // Empty text for non-texts. Inline: lookups compare keys through it.
  const std::string& string() const { return kind_ == Kind::String && text_ ? text_->text : empty_text(); }
  // The text a text value holds, null for any other value (and for a text
  // that may be empty): read with no call.
  const std::string* held_text() const { return kind_ == Kind::String && text_ ? &text_->text : nullptr; }
  // A hash of the text, worked out once for all copies of it; never 0.
  std::uint32_t text_hash() const;
  const ArrayRef& array_ref() const;  // null pointer for non-arrays
  const StructRef& struct_ref() const;

  // Truth: a number or boolean is true above 0.5; everything else is false.
  bool truthy() const;

  // The text form used wherever a value is written into a text: texts as
  // they are, whole numbers without decimals, other numbers with two
  // decimals, "inf", "-inf", "NaN", booleans as 1 (not zero) or 0.
  std::string to_text() const;
  // Makes this the text form followed by `more`. A text no other value
  // shares grows in place, so appending in a loop costs what is appended,
  // not the length so far.
  void append_text(std::string_view more);

  // Same kind and same content; arrays and structs compare by identity.
  bool operator==(const Value& other) const;

 private:
  struct Steal {};
  // Takes other's payload and leaves other undefined.
  Value(Value&& other, Steal) noexcept : kind_(other.kind_), bits_(other.bits_) {
    other.kind_ = Kind::Undefined;
    other.bits_ = 0;
  }
  static const std::string& empty_text();
  bool holds_object() const { return kind_ == Kind::String || kind_ == Kind::Array || kind_ == Kind::Struct; }
  // Frees the heap part once its last value is gone.
  void release_object() noexcept;

  // One payload, chosen by the kind: a value is 16 bytes, which matters in
  // the containers that hold millions of them. An empty text has no heap part.
  Kind kind_ = Kind::Undefined;
  union {
    double real_;
    std::int64_t int64_;
    std::uint64_t bits_ = 0;  // the whole payload, copied whatever the kind
    detail::Counted* object_;
    detail::TextRep* text_;
    detail::ArrayRep* array_;
    detail::StructRep* struct_;
  };
};

// A struct: named members kept in the order they were first set.
class Struct {
 public:
  bool has(std::string_view name) const { return position(name) != kAbsent; }
  // Undefined when the member is absent.
  Value get(std::string_view name) const;
  void set(std::string_view name, Value v);
  bool remove(std::string_view name);
  // No members; the room for them stays.
  void clear();
  std::size_t size() const { return members_.size(); }
  std::size_t room() const { return members_.capacity(); }
  const std::vector<std::pair<std::string, Value>>& members() const { return members_; }

 private:
  static constexpr std::size_t kAbsent = SIZE_MAX;
  // Most structs are a request's or a reply's few members: they are found
  // by a scan, and only a struct this large gets an index.
  static constexpr std::size_t kIndexFrom = 12;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
  };
  std::size_t position(std::string_view name) const;
  std::vector<std::pair<std::string, Value>> members_;
  // Name to position; empty while the struct is small.
  std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;
};

// The hash Value::text_hash gives, for any text.
std::uint32_t text_hash(std::string_view text);

// Number to text as the program writes numbers into texts.
std::string number_to_text(double v);

}  // namespace rt
