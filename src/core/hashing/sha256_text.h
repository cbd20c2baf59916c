// SHA-256 of texts: the digest of a text's UTF-8 bytes as 64 lowercase
// hexadecimal digits.
//
// Key-suffix rule: with `reinit` set (only the scrambler of stored secrets
// sets it, for its key's digest), a text of exactly 33 characters is hashed
// with the key suffix (secret_keys.h) appended. Every other text, and every
// text without reinit, gets the plain SHA-256.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/value.h"

namespace rt {
class BufferStore;
}

namespace core {

// The digest of the text (after the key-suffix rule).
std::string sha256(std::string_view text, bool reinit = false);

// The big-endian message words of a non-empty text after the key-suffix
// rule: ceil(bytes / 4) words, bits after the last byte zero.
std::vector<std::uint32_t> str2binb(std::string_view text, bool reinit = false);

// The digest of a message of `bit_length` bits held in `words`, which is
// extended by the padding (marker bit and length word).
std::string core_sha256(std::vector<std::uint32_t>& words, std::uint64_t bit_length);

// Round functions. Arguments count by their low 32 bits; safe_add and S give
// their 32-bit result read as signed, R gives it unsigned, the others work
// bitwise on 64-bit values of which the low 32 bits count.
std::int64_t safe_add(std::int64_t x, std::int64_t y);
std::int64_t S(std::int64_t x, int n);  // rotation right by n (1..31)
std::int64_t R(std::int64_t x, int n);  // logical shift right by n
std::int64_t Ch(std::int64_t x, std::int64_t y, std::int64_t z);
std::int64_t Maj(std::int64_t x, std::int64_t y, std::int64_t z);
std::int64_t Sigma0256(std::int64_t x);
std::int64_t Sigma1256(std::int64_t x);
std::int64_t Gamma0256(std::int64_t x);
std::int64_t Gamma1256(std::int64_t x);

// Makes the 64-byte fixed scratch buffer `mathbuffer` (CoreState::mathbuffer)
// unless it exists, as CoreState::open does; the digests are computed in native
// words and do not depend on it.
void make_mathbuffer(rt::BufferStore& buffers, rt::Handle& mathbuffer);

}  // namespace core
