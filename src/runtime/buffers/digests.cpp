/*
 * Turns byte ranges and files into Base64 text, hexadecimal MD5 and SHA-1 digests and CRC-32
 * registers, and Base64 text back into bytes. The lookup tables for Base64 and the CRC are
 * computed at compile time and never change, so calls share no mutable state. OpenSSL does the
 * hashing: bytes in memory go through it in one call, files chunk by chunk, and both paths end in
 * the same hex conversion. Failure shows in the result, as an empty text from a digest and as no
 * value from the decoder.
 */
#include "runtime/buffers/digests.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

#include "runtime/files/regular_file.h"

namespace rt::buffer_detail {

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_base64_values() {
  std::array<std::int8_t, 256> values{};
  // 0 is the value of "A", so bytes outside the alphabet need -1 to be told apart from it.
  for (auto& v : values) v = -1;
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::int8_t>(i);
  return values;
}
constexpr auto kBase64Values = make_base64_values();

// Slicing by 8: table k gives the register after a byte followed by k zero
// bytes, so eight bytes take eight independent lookups instead of a chain
// of eight (a deck store's save sums megabytes).
constexpr std::array<std::array<std::uint32_t, 256>, 8> make_crc_tables() {
  std::array<std::array<std::uint32_t, 256>, 8> tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // One shift per bit, low bit first. For n = 0x80, seven shifts bring the set bit down to 1 and
    // the eighth gives 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  // Each table pushes the previous table's entry through one more zero byte, so k must ascend from
  // the finished table 0.
  for (std::size_t k = 1; k < 8; ++k)
    for (std::uint32_t n = 0; n < 256; ++n)
      tables[k][n] = tables[0][tables[k - 1][n] & 0xFF] ^ (tables[k - 1][n] >> 8);
  return tables;
}
constexpr auto kCrcTables = make_crc_tables();

std::string to_hex(const unsigned char* digest, unsigned length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(length * 2, '0');
  for (unsigned i = 0; i < length; ++i) {
    text[2 * i] = kDigits[digest[i] >> 4];
    text[2 * i + 1] = kDigits[digest[i] & 0xF];
  }
  return text;
}

std::string digest_hex(const EVP_MD* md, std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  // A digest is never empty, so the empty text can only mean that OpenSSL failed.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, md, nullptr) != 1) return {};
  return to_hex(digest, length);
}

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Hashes in 64 KiB pieces, so memory use does not grow with the file. The refusal is stored right
// after opening, on success too, and again if a later read fails; an OpenSSL failure leaves it as
// opening set it.
std::string file_digest_hex(const EVP_MD* md, const std::string& path, std::int64_t max_bytes,
                            FileRefusal* refusal) {
  RegularFile file = RegularFile::open(path, max_bytes);
  if (refusal) *refusal = file.refusal();
  if (!file.is_open()) return {};
  std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), md, nullptr) != 1) return {};
  std::array<char, 64 * 1024> chunk;
  for (;;) {
    const std::ptrdiff_t got = file.read(chunk.data(), chunk.size());
    // Must come before the cast to size_t below, which would turn a negative count into a huge
    // length.
    if (got < 0) {
      if (refusal) *refusal = file.refusal();
      return {};
    }
    if (got == 0) break;
    if (EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(got)) != 1) return {};
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
  return to_hex(digest, length);
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    text += kBase64Alphabet[group >> 18];
    text += kBase64Alphabet[(group >> 12) & 63];
    text += kBase64Alphabet[(group >> 6) & 63];
    text += kBase64Alphabet[group & 63];
  }
  std::size_t rest = bytes.size() - i;
  // One or two bytes are left, with zero bits filling the group. The single byte 0x4D gives
  // indexes 19 and 16, then padding: "TQ==".
  if (rest > 0) {
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
    text += kBase64Alphabet[group >> 18];
    text += kBase64Alphabet[(group >> 12) & 63];
    text += rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // The length is a nonzero multiple of four here, so the second-last character exists.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      // Padding counts as zero bits only in the last places of the last group. "====" still fails,
      // as its first two characters are looked up as ordinary ones.
      bool is_padding = last && k >= 4 - padding;
      std::int8_t value = is_padding ? 0 : kBase64Values[static_cast<unsigned char>(text[i + k])];
      if (value < 0) return std::nullopt;  // "=" inside the text lands here too
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    // Each padding character drops one byte of the last group: "TQ==" yields one byte, "TWE=" two.
    if (!last || padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (!last || padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
  }
  return bytes;
}

std::string md5_hex(std::span<const std::uint8_t> bytes) { return digest_hex(EVP_md5(), bytes); }

std::string sha1_hex(std::span<const std::uint8_t> bytes) { return digest_hex(EVP_sha1(), bytes); }

std::string md5_file_hex(const std::string& path, std::int64_t max_bytes, FileRefusal* refusal) {
  return file_digest_hex(EVP_md5(), path, max_bytes, refusal);
}

std::string sha1_file_hex(const std::string& path, std::int64_t max_bytes, FileRefusal* refusal) {
  return file_digest_hex(EVP_sha1(), path, max_bytes, refusal);
}

// An empty range returns the seed, inverted if asked. To continue over further pieces, pass on the
// uninverted register. Seeded with all ones and inverted at the end, "123456789" gives 0xCBF43926:
// eight bytes in one round, the ninth in the tail loop.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t seed, bool final_inversion) {
  std::uint32_t crc = seed;
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 8; left -= 8, p += 8) {
    // The register overlaps just the first four bytes. Building the word by shifts keeps the
    // result independent of the machine's byte order and of the data's alignment.
    const std::uint32_t low = crc ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                     std::uint32_t{p[3]} << 24);
    // A byte's table number is how many bytes of the block follow it: seven for p[0], none for
    // p[7].
    crc = kCrcTables[7][low & 0xFF] ^ kCrcTables[6][(low >> 8) & 0xFF] ^ kCrcTables[5][(low >> 16) & 0xFF] ^
          kCrcTables[4][low >> 24] ^ kCrcTables[3][p[4]] ^ kCrcTables[2][p[5]] ^ kCrcTables[1][p[6]] ^
          kCrcTables[0][p[7]];
  }
  for (; left > 0; --left, ++p) crc = kCrcTables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return final_inversion ? ~crc : crc;
}

}  // namespace rt::buffer_detail
