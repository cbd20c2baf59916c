#include "model/decks/deck_cipher.h"

#include <array>
#include <cstdint>

#include "core/hashing/sha256_text.h"
#include "model/decks/deck_share_checks.h"

namespace model::cipher {
namespace {

constexpr std::size_t kKeyBytes = 983;
constexpr std::size_t kRunningStep = kKeyBytes * 256;
constexpr int kSlots = 31;

// A digest slot made from two earlier ones: slot = sha256(left + right).
// Every build that exchanges protected decks needs this very table.
struct Derivation {
  int slot, left, right;
};
constexpr std::array<Derivation, 26> kDerivations{{
    {3, 0, 1},    {4, 1, 2},    {5, 3, 4},    {6, 2, 5},    {7, 5, 0},    {8, 6, 7},    {9, 8, 1},
    {10, 4, 9},   {11, 10, 7},  {12, 11, 3},  {13, 12, 8},  {14, 2, 13},  {15, 14, 11}, {18, 16, 17},
    {19, 17, 15}, {20, 18, 19}, {21, 16, 20}, {22, 21, 9},  {23, 22, 18}, {24, 19, 23}, {25, 24, 6},
    {26, 25, 21}, {27, 12, 26}, {28, 27, 22}, {29, 28, 14}, {30, 29, 0},
}};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// The key as the wrap-around buffer leaves it after 31 x 16 little-endian
// 32-bit words were written into 983 bytes, read from where writing ended.
std::array<std::uint8_t, kKeyBytes> key_bytes() {
  std::array<std::string, kSlots> slots;
  slots[0] = core::sha256("Quiet Harbors");
  slots[1] = core::sha256("Was it a brick?");
  slots[2] = core::sha256("Maybe so, yes");
  slots[16] = core::sha256("half words too");
  slots[17] = core::sha256("plus a bit, ok");
  for (const Derivation& d : kDerivations) slots[d.slot] = core::sha256(slots[d.left] + slots[d.right]);

  std::array<std::uint8_t, kKeyBytes> ring{};
  std::size_t written = 0;
  auto put = [&](std::uint8_t byte) { ring[written++ % kKeyBytes] = byte; };
  for (const std::string& digest : slots) {
    for (std::size_t group = 0; group + 4 <= digest.size(); group += 4) {
      unsigned value = 0;
      for (std::size_t k = 0; k < 4; ++k) value = value * 16 + static_cast<unsigned>(hex_digit(digest[group + k]));
      put(static_cast<std::uint8_t>(value & 0xFF));
      put(static_cast<std::uint8_t>(value >> 8));
      put(0);
      put(0);
    }
  }
  const std::size_t start = written % kKeyBytes;
  std::array<std::uint8_t, kKeyBytes> key{};
  for (std::size_t i = 0; i < kKeyBytes; ++i) key[i] = ring[(start + i) % kKeyBytes];
  return key;
}

// The padding's own generator (SplitMix64), seeded from the text's length,
// so scrambling leaves the program's seeded generator alone and every copy
// of the program pads a text the same way.
class PaddingGenerator {
 public:
  explicit PaddingGenerator(std::uint64_t seed) : state_(seed) {}
  // A whole number in [0, n).
  unsigned below(unsigned n) {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const double unit = static_cast<double>(z >> 11) * 0x1.0p-53;
    return static_cast<unsigned>(unit * n);
  }

 private:
  std::uint64_t state_;
};

constexpr std::string_view kPieces[3] = {" ", "\t", "\r\n"};

}  // namespace

std::string deck_cipher_padding(std::size_t text_bytes) {
  PaddingGenerator generator(text_bytes);
  const unsigned count = 2 + generator.below(100);
  std::string padding;
  for (unsigned i = 0; i < count; ++i) padding += kPieces[generator.below(3)];
  return padding;
}

void deck_cipher_transform(std::string& bytes) {
  const std::array<std::uint8_t, kKeyBytes> key = key_bytes();
  std::uint8_t running = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto a = static_cast<std::uint8_t>(key[i % kKeyBytes] + 11 * (i / kKeyBytes));
    bytes[i] = static_cast<char>(static_cast<std::uint8_t>(bytes[i]) ^ a ^ running);
    ++i;
    if (i % kRunningStep == 0) running = static_cast<std::uint8_t>(running + 13);
  }
}

std::string scr_encrypt_deck(rt::BufferStore& buffers, std::string_view text, bool mode) {
  if (mode) {
    std::string bytes = deck_cipher_padding(text.size());
    bytes += text;
    deck_cipher_transform(bytes);
    return base64_of(buffers, bytes);
  }
  std::optional<std::string> bytes = bytes_of_base64(buffers, text);
  if (!bytes) return {};
  deck_cipher_transform(*bytes);
  const std::size_t zero = bytes->find('\0');
  if (zero != std::string::npos) bytes->resize(zero);
  return std::move(*bytes);
}

}  // namespace model::cipher
