#include "engine/expressions/evaluator.h"

#include <array>
#include <charconv>
#include <cmath>
#include <memory_resource>
#include <string>
#include <vector>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/expressions/box_reader.h"
#include "engine/expressions/numbers.h"

namespace engine {

namespace {

// Operator codes: the character code of the operator's first character.
enum Code : int {
  kMultiply = '*',
  kDivide = '/',
  kMod = 'm',
  kDiv = 'd',
  kAdd = '+',
  kSubtract = '-',
  kAnd = '&',
  kXor = '^',
  kOr = '|',
  kShiftLeft = '<',
  kShiftRight = '>',
};

int pass_of(int code) {
  switch (code) {
    case kMultiply:
    case kDivide:
    case kMod:
    case kDiv:
      return 1;
    case kAdd:
    case kSubtract:
      return 2;
    default:
      return 3;
  }
}

// A function before a group is known by the sum of its name's character
// codes, so any name with the same sum acts as it.
enum FunctionSum : std::uint32_t { kRound = 552, kFloor = 546, kCeil = 413, kAbs = 310 };

double apply_function(std::uint32_t name_sum, double value) {
  switch (name_sum) {
    case kRound:
      return std::nearbyint(value);  // halves to the even neighbour
    case kFloor:
      return std::floor(value);
    case kCeil:
      return std::ceil(value);
    case kAbs:
      return std::fabs(value);
    default:
      return value;
  }
}

// A group's value as the operand text it becomes: numbers with eight
// decimals (so a group's value is rounded there), texts as they are, to be
// read again as a value box.
std::string group_operand(const rt::Value& value, std::uint32_t name_sum) {
  if (value.is_string()) return value.string();
  if (!value.is_number()) return {};
  // As printf's "%.8f" writes it.
  char text[400];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, apply_function(name_sum, value.real()), std::chars_format::fixed, 8);
  return std::string(text, written.ptr);
}

// The text of one operand. Most operands are a run of the typed text and
// only point into it; spaces inside one, a group's value or a quoted text
// give it a text of its own.
class OperandText {
 public:
  // Adds text[from, to), bytes just read.
  void append(std::string_view text, std::size_t from, std::size_t to) {
    if (!owned_ && (slice_.empty() || slice_.data() + slice_.size() == text.data() + from)) {
      const std::size_t begin = from - slice_.size();
      slice_ = text.substr(begin, to - begin);
      return;
    }
    own();
    text_.append(text.substr(from, to - from));
  }
  void assign(std::string text) {
    owned_ = true;
    text_ = std::move(text);
  }
  void clear() {
    owned_ = false;
    slice_ = {};
    text_.clear();
  }
  bool empty() const { return owned_ ? text_.empty() : slice_.empty(); }
  std::string_view view() const { return owned_ ? std::string_view(text_) : slice_; }

 private:
  void own() {
    if (owned_) return;
    text_.assign(slice_);
    owned_ = true;
  }

  std::string_view slice_;
  std::string text_;
  bool owned_ = false;
};

// Bytes with a meaning of their own in a group; any other byte only joins
// the operand being typed.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  plain.fill(true);
  constexpr std::string_view special("\0 -\\+/*&^|<>()[\"'%md", 20);
  for (const char c : special) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}();

// Two's-complement arithmetic on 64-bit integers, without signed overflow.
std::int64_t wrap(std::uint64_t bits) { return static_cast<std::int64_t>(bits); }
std::uint64_t bits(std::int64_t v) { return static_cast<std::uint64_t>(v); }

constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// What one operator gives; `failed` names the operation for the wrongEval
// alert when the operands cannot take it (a zero divisor of mod or div).
struct Outcome {
  rt::Value value;
  const char* failed = nullptr;
};

Outcome numeric(int code, const detail::Operand& left, const detail::Operand& right) {
  if (left.is_int64 && right.is_int64) {
    const std::int64_t a = left.int64;
    const std::int64_t b = right.int64;
    switch (code) {
      case kMultiply:
        return {rt::Value::int64(wrap(bits(a) * bits(b)))};
      case kAdd:
        return {rt::Value::int64(wrap(bits(a) + bits(b)))};
      case kSubtract:
        return {rt::Value::int64(wrap(bits(a) - bits(b)))};
      case kMod:
        if (b == 0) return {{}, "MOD"};
        return {rt::Value::int64(b == -1 ? 0 : a % b)};
      default:
        break;
    }
  }
  const double a = left.as_real();
  const double b = right.as_real();
  switch (code) {
    case kMultiply:
      return {a * b};
    case kAdd:
      return {a + b};
    case kSubtract:
      return {a - b};
    case kDivide:
      // Always real, also between two integers (7 / 2 is 3.5), and a zero
      // divisor gives an infinity or NaN: only "/=" divides as integers.
      return {a / b};
    case kMod:
      if (b == 0) return {{}, "MOD"};
      return {std::fmod(a, b)};
    default:
      return {};
  }
}

Outcome integer(int code, std::int64_t a, std::int64_t b) {
  switch (code) {
    case kDiv:
      if (b == 0) return {{}, "DIV"};
      if (a == kInt64Min && b == -1) return {9223372036854775808.0};
      return {static_cast<double>(a / b)};
    case kAnd:
      return {rt::Value::int64(a & b)};
    case kXor:
      return {rt::Value::int64(a ^ b)};
    case kOr:
      return {rt::Value::int64(a | b)};
    case kShiftLeft:
      return {rt::Value::int64(wrap(bits(a) << (b & 63)))};
    case kShiftRight:
      return {rt::Value::int64(a >> (b & 63))};
    default:
      return {};
  }
}

// Operands that do not suit the operator (undefined, a text that is no
// number, "ab" * 2) give undefined.
Outcome operate(int code, const rt::Value& left, const rt::Value& right) {
  if (code == kAdd && (left.is_string() || right.is_string())) return {rt::Value(left.to_text() + right.to_text())};
  if (code == kDiv || pass_of(code) == 3) {
    const std::optional<std::int64_t> a = detail::integer_of(left);
    const std::optional<std::int64_t> b = detail::integer_of(right);
    if (!a || !b) return {};
    return integer(code, *a, *b);
  }
  const std::optional<detail::Operand> a = detail::operand_of(left);
  const std::optional<detail::Operand> b = detail::operand_of(right);
  if (!a || !b) return {};
  return numeric(code, *a, *b);
}

}  // namespace

namespace detail {

rt::Value BoxReader::expression(std::string_view text) {
  // The text ends at a zero byte, as it would in a C buffer.
  text = text.substr(0, text.find('\0'));
  std::size_t at = 1;
  const Group result = group(text, at);
  return result.end == End::Closed ? result.value : rt::Value(0.0);
}

BoxReader::Group BoxReader::group(std::string_view text, std::size_t& at) {
  const Level level(*this);
  const auto fail_text_ended = [&] {
    scope_.alerts.scr_alert(kStringEvaluationIsWrong);
    return Group{0.0, End::TextEnded};
  };
  const auto fail_operation = [&](const char* operation) {
    scope_.alerts.scr_alert(core::src_lan_message(scope_.core, "CommandsAlerts", "wrongEval", operation));
    return Group{0.0, End::Failed};
  };
  if (level.too_deep()) return fail_text_ended();
  // Past the end every byte reads as the zero that ends the text.
  const auto next_byte = [&]() -> unsigned char {
    if (at >= text.size()) return 0;
    return static_cast<unsigned char>(text[at++]);
  };

  // Operands as typed, each with the operator code that follows it (none
  // after the last), and later their values.
  struct Token {
    OperandText text;
    int code = 0;
    rt::Value value;
  };
  // Most groups hold a few tokens: they live on the stack.
  std::byte room[8 * sizeof(Token)];
  std::pmr::monotonic_buffer_resource arena(room, sizeof room);
  std::pmr::vector<Token> tokens(&arena);
  tokens.reserve(8);
  OperandText operand;
  std::uint32_t name_sum = 0;  // wraps on endless names rather than overflowing
  bool closed = false;  // a space has closed the operand
  bool gap = false;     // and nothing but spaces came since
  const auto append_operator = [&](int code) {
    tokens.push_back(Token{std::move(operand), code, rt::Value()});
    operand.clear();
    gap = false;
    closed = false;
    name_sum = 0;
  };
  // Adds the bytes read from `from` on.
  const auto append_read = [&](std::size_t from) {
    operand.append(text, from, at);
    for (std::size_t i = from; i < at; ++i) name_sum += static_cast<unsigned char>(text[i]);
    gap = false;
  };

  for (bool running = true; running;) {
    unsigned char c = next_byte();
    switch (c) {
      case 0:
        return fail_text_ended();
      case ' ':
        if (!closed && !operand.empty()) closed = gap = true;
        break;
      case '-':
        if (!operand.empty()) append_operator(kSubtract);
        else append_read(at - 1);  // a sign
        break;
      case '\\':
      case '+':
      case '/':
      case '*':
      case '&':
      case '^':
      case '|':
        append_operator(c == '\\' ? '/' : c);
        break;
      case '<':
      case '>':
        next_byte();  // the second < or >, whatever was typed
        append_operator(c);
        break;
      case '(': {
        const Group inner = group(text, at);
        if (inner.end == End::TextEnded) return inner;
        // What was typed before the "(" is dropped, a sign included.
        operand.assign(group_operand(inner.value, name_sum));
        closed = gap = true;
        break;
      }
      case ')':
        running = false;
        break;
      case '[': {
        // The index is kept whole, spaces and operators included; the
        // operand is read with it as a value box.
        append_read(at - 1);
        const std::size_t index = at;
        int depth = 1;
        while (depth > 0) {
          const unsigned char b = next_byte();
          if (b == 0) return fail_text_ended();
          if (b == '[') ++depth;
          else if (b == ']') --depth;
        }
        operand.append(text, index, at);
        break;
      }
      case '"':
      case '\'': {
        append_read(at - 1);
        const std::size_t start = at;
        std::size_t close = text.find(static_cast<char>(c), start);
        while (close != std::string_view::npos && close > start && text[close - 1] == '\\')
          close = text.find(static_cast<char>(c), close + 1);
        if (close == std::string_view::npos) return fail_text_ended();
        // Text typed before the quote is dropped; the literal becomes a
        // double-quoted value box.
        std::string literal(1, '"');
        for (std::size_t i = start; i < close; ++i) {
          if (text[i] == '\\' && i + 1 < close && text[i + 1] == static_cast<char>(c)) continue;
          literal.push_back(text[i]);
        }
        literal.push_back('"');
        operand.assign(std::move(literal));
        at = close + 1;
        break;
      }
      case '%':
        if (closed && gap) append_operator(kMod);
        break;
      case 'm':
      case 'd':
        if (closed && gap) {
          const bool mod = c == 'm';
          if (next_byte() != (mod ? 'o' : 'i') || next_byte() != (mod ? 'd' : 'v'))
            return fail_operation(mod ? "MOD" : "DIV");
          append_operator(mod ? kMod : kDiv);
        } else {
          append_read(at - 1);
        }
        break;
      default: {
        // The plain bytes that follow join the operand at once.
        const std::size_t from = at - 1;
        while (at < text.size() && kPlainBytes[static_cast<unsigned char>(text[at])]) ++at;
        append_read(from);
        break;
      }
    }
  }
  tokens.push_back(Token{std::move(operand), 0, rt::Value()});

  // Operands are read as value boxes from left to right during the first
  // pass; then three passes reduce the operators, each from left to right.
  // tokens[i].code sits between tokens[i] and tokens[i + 1].
  std::size_t read = 0;
  tokens[read].value = value_box(tokens[read].text.view());
  for (int pass = 1; pass <= 3 && tokens.size() > 1; ++pass) {
    std::size_t i = 0;
    while (i + 1 < tokens.size()) {
      if (pass == 1 && read == i) {
        ++read;
        tokens[read].value = value_box(tokens[read].text.view());
      }
      if (pass_of(tokens[i].code) != pass) {
        ++i;
        continue;
      }
      Outcome outcome = operate(tokens[i].code, tokens[i].value, tokens[i + 1].value);
      if (outcome.failed) return fail_operation(outcome.failed);
      tokens[i].value = std::move(outcome.value);
      tokens[i].code = tokens[i + 1].code;
      tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      if (read > i) --read;
    }
  }
  return {std::move(tokens[0].value), End::Closed};
}

}  // namespace detail

rt::Value scr_evaluate_string(const EvalScope& scope, std::string_view text) {
  detail::BoxReader reader(scope);
  return reader.expression(text);
}

}  // namespace engine
