#include "runtime/value.h"

#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <new>

// [[gnu::hot]]: run by every frame, idle or not, and laid out with the
// rest of that code (CMakeLists.txt), so a frame touches few pages of it.

namespace rt {

static_assert(sizeof(Value) == 16, "containers hold millions of values: keep them small");

namespace {

// The heap parts of freed values, kept by each thread for its next ones:
// programs make and drop texts by the thousand (a chat line, a JSON read)
// and structs by the hundred (every request to OBS is a few), and a part
// from here costs less than the allocator. A kept text gives back its long
// buffer and a kept struct or array its contents, so the pools hold only
// small blocks. Under AddressSanitizer parts are freed at once, so a use
// after free still shows.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint32_t kSpareReps = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::uint32_t kSpareReps = 0;
#else
constexpr std::uint32_t kSpareReps = 256;
#endif
#else
constexpr std::uint32_t kSpareReps = 256;
#endif

// Plain data, so it is usable until the thread's very end: values released
// after the cleanup (statics at exit) find it closed and free their parts.
template <class Rep, int Pool = 0>
struct SpareReps {
  std::array<Rep*, kSpareReps> reps;
  std::uint32_t count;
  bool armed;   // the cleanup at the thread's end is set up
  bool closed;  // the thread is ending
};
template <class Rep, int Pool = 0>
constinit thread_local SpareReps<Rep, Pool> spare_reps{};

template <class Rep, int Pool = 0>
struct SpareRepsCleanup {
  ~SpareRepsCleanup() {
    SpareReps<Rep, Pool>& spares = spare_reps<Rep, Pool>;
    while (spares.count > 0) delete spares.reps[--spares.count];
    spares.closed = true;
  }
  bool armed = false;
};
template <class Rep, int Pool = 0>
thread_local SpareRepsCleanup<Rep, Pool> spare_reps_cleanup;

// A kept part, or null when there is none.
template <class Rep, int Pool = 0>
Rep* take_spare() {
  SpareReps<Rep, Pool>& spares = spare_reps<Rep, Pool>;
  if (spares.count == 0) return nullptr;
  Rep* rep = spares.reps[--spares.count];
  rep->refs = 1;
  return rep;
}

// Whether the pool takes a part whose contents are gone; the caller frees
// one it does not take.
template <class Rep, int Pool = 0>
bool room_for_spare() {
  const SpareReps<Rep, Pool>& spares = spare_reps<Rep, Pool>;
  return spares.count < kSpareReps && !spares.closed;
}

template <int Pool = 0, class Rep>
void keep_spare(Rep* rep) {
  SpareReps<Rep, Pool>& spares = spare_reps<Rep, Pool>;
  if (!spares.armed) {
    spare_reps_cleanup<Rep, Pool>.armed = true;
    spares.armed = true;
  }
  spares.reps[spares.count++] = rep;
}

detail::TextRep* new_text(std::string&& text) {
  detail::TextRep* rep = take_spare<detail::TextRep>();
  if (!rep) return new detail::TextRep(std::move(text));
  rep->hash = 0;
  rep->text = std::move(text);
  return rep;
}

detail::TextRep* new_text(std::string_view text) {
  detail::TextRep* rep = take_spare<detail::TextRep>();
  if (!rep) return new detail::TextRep(std::string(text));
  rep->hash = 0;
  rep->text.assign(text);
  return rep;
}

void free_text(detail::TextRep* rep) noexcept {
  if (!room_for_spare<detail::TextRep>()) {
    delete rep;
    return;
  }
  std::string().swap(rep->text);
  keep_spare(rep);
}

// Arrays and structs: the part holds the shared contents, let go when the
// part is kept (which may free values nested in them, and so use the pools:
// the part is in its pool before that).
template <class Rep, class Ref>
Rep* new_shared(Ref&& ref) {
  Rep* rep = take_spare<Rep>();
  if (!rep) return new Rep(std::move(ref));
  rep->ref = std::move(ref);
  return rep;
}

template <class Rep>
void free_shared(Rep* rep) noexcept {
  if (!room_for_spare<Rep>()) {
    delete rep;
    return;
  }
  const auto contents = std::move(rep->ref);
  keep_spare(rep);
}

// A small struct that nothing else shares is kept whole, emptied, with its
// part and the room of its members: the next new struct costs no heap
// block at all (a request to OBS is built of four).
constexpr int kKeptStructs = 1;
constexpr std::size_t kKeptStructRoom = 8;

template <>
void free_shared(detail::StructRep* rep) noexcept {
  Struct* const body = rep->ref.get();
  if (body && rep->ref.use_count() == 1 && body->room() <= kKeptStructRoom &&
      room_for_spare<detail::StructRep, kKeptStructs>()) {
    // Emptied before it is kept: what its members free may use the pools,
    // this one too.
    body->clear();
    if (room_for_spare<detail::StructRep, kKeptStructs>()) {
      keep_spare<kKeptStructs>(rep);
    } else {
      delete rep;
    }
    return;
  }
  if (!room_for_spare<detail::StructRep>()) {
    delete rep;
    return;
  }
  const StructRef contents = std::move(rep->ref);
  keep_spare(rep);
}

}  // namespace

Value::Value(std::string s) : kind_(Kind::String) {
  if (!s.empty()) text_ = new_text(std::move(s));
}

Value::Value(std::string_view s) : kind_(Kind::String) {
  if (!s.empty()) text_ = new_text(s);
}

Value::Value(ArrayRef a) : kind_(Kind::Array) {
  array_ = new_shared<detail::ArrayRep>(a ? std::move(a) : std::make_shared<Array>());
}

Value::Value(StructRef s) : kind_(Kind::Struct) {
  struct_ = new_shared<detail::StructRep>(s ? std::move(s) : std::make_shared<Struct>());
}

void Value::release_object() noexcept {
  // Cleared first: freeing the contents may reach this value again no more.
  detail::Counted* const object = object_;
  object_ = nullptr;
  switch (kind_) {
    case Kind::String: free_text(static_cast<detail::TextRep*>(object)); break;
    case Kind::Array: free_shared(static_cast<detail::ArrayRep*>(object)); break;
    case Kind::Struct: free_shared(static_cast<detail::StructRep*>(object)); break;
    default: break;
  }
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

Value Value::boolean(double number) {
  Value v;
  v.kind_ = Kind::Bool;
  v.real_ = number;
  return v;
}

Value Value::array(Array elements) { return Value(std::make_shared<Array>(std::move(elements))); }

Value Value::structure() {
  if (detail::StructRep* kept = take_spare<detail::StructRep, kKeptStructs>()) {
    Value made;
    made.kind_ = Kind::Struct;
    made.struct_ = kept;
    return made;
  }
  return Value(std::make_shared<Struct>());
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

const std::string& Value::empty_text() {
  static const std::string empty;
  return empty;
}

std::uint32_t text_hash(std::string_view text) {
  const std::uint64_t full = std::hash<std::string_view>()(text);
  return static_cast<std::uint32_t>(full ^ (full >> 32)) | 1u;
}

std::uint32_t Value::text_hash() const {
  if (kind_ != Kind::String || !text_) return rt::text_hash(std::string_view());
  if (!text_->hash) text_->hash = rt::text_hash(text_->text);
  return text_->hash;
}

const ArrayRef& Value::array_ref() const {
  static const ArrayRef none;
  return kind_ == Kind::Array && array_ ? array_->ref : none;
}

const StructRef& Value::struct_ref() const {
  static const StructRef none;
  return kind_ == Kind::Struct && struct_ ? struct_->ref : none;
}

[[gnu::hot]] bool Value::truthy() const { return is_number() && real() > 0.5; }

std::string number_to_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // to_chars writes what printf would, without printf's cold machinery: a
  // number shown in every frame is formatted in every frame. 309 integer
  // digits, a sign, a point and two decimals at most.
  std::array<char, 320> buf;
  // Whole numbers print without decimals only inside the 64-bit integer
  // range; larger ones keep two decimals like every other real.
  const bool whole = v == std::floor(v) && v >= -0x1p63 && v < 0x1p63;
  const auto written = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, whole ? 0 : 2);
  const std::string_view text(buf.data(), static_cast<std::size_t>(written.ptr - buf.data()));
  if (whole && text == "-0") return "0";
  return std::string(text);
}

void Value::append_text(std::string_view more) {
  if (kind_ == Kind::String && text_ && text_->refs == 1) {
    text_->text.append(more);
    text_->hash = 0;
    return;
  }
  std::string joined = to_text();
  joined.append(more);
  *this = Value(std::move(joined));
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
      return real_ != 0.0 ? "1" : "0";
    case Kind::String:
      return string();
    case Kind::Array: {
      std::string out = "[ ";
      if (const ArrayRef& array = array_ref()) {
        for (std::size_t i = 0; i < array->size(); ++i) {
          if (i) out += ",";
          out += (*array)[i].to_text();
        }
      }
      return out + " ]";
    }
    case Kind::Struct: {
      std::string out = "{ ";
      bool first = true;
      if (struct_ref())
      for (const auto& [name, member] : struct_ref()->members()) {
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
      return text_ == other.text_ || string() == other.string();
    case Kind::Array:
      return array_ref() == other.array_ref();
    case Kind::Struct:
      return struct_ref() == other.struct_ref();
    default:
      return false;
  }
}

std::size_t Struct::position(std::string_view name) const {
  if (!index_.empty()) {
    const auto it = index_.find(name);
    return it == index_.end() ? kAbsent : it->second;
  }
  for (std::size_t i = 0; i < members_.size(); ++i)
    if (members_[i].first == name) return i;
  return kAbsent;
}

Value Struct::get(std::string_view name) const {
  const std::size_t at = position(name);
  return at == kAbsent ? Value() : members_[at].second;
}

void Struct::set(std::string_view name, Value v) {
  if (const std::size_t at = position(name); at != kAbsent) {
    members_[at].second = std::move(v);
    return;
  }
  // A struct of a few members grows once.
  if (members_.empty()) members_.reserve(4);
  members_.emplace_back(std::string(name), std::move(v));
  if (!index_.empty()) {
    index_.emplace(members_.back().first, members_.size() - 1);
  } else if (members_.size() == kIndexFrom) {
    index_.reserve(2 * kIndexFrom);
    for (std::size_t i = 0; i < members_.size(); ++i) index_.emplace(members_[i].first, i);
  }
}

void Struct::clear() {
  members_.clear();
  index_.clear();
}

bool Struct::remove(std::string_view name) {
  const std::size_t at = position(name);
  if (at == kAbsent) return false;
  // The index first: the name may be the member's own text.
  if (!index_.empty()) {
    index_.erase(index_.find(name));
    for (auto& [key, i] : index_)
      if (i > at) --i;
  }
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

}  // namespace rt
