// The scrambling of protected decks in the deck store file and in deck
// share strings. It keeps a protected deck's commands from being read as
// plain JSON; it is not secret: the keystream comes from fixed texts, so
// every copy of the program unscrambles every protected deck.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rt {
class BufferStore;
}

namespace model::cipher {

// mode true: the scrambled Base64 text of `text` (whitespace padding first,
// then the text). mode false: the unscrambled text of a scrambled Base64
// text, padding included, cut at the first zero byte; the empty text when
// it is not Base64. Never touches the program's seeded random generator.
std::string scr_encrypt_deck(rt::BufferStore& buffers, std::string_view text, bool mode);

// The whitespace the scrambler puts in front of a text of that many bytes
// (2 to 101 pieces of " ", "\t" or "\r\n"). The same length always gets the
// same padding, so scrambling a text twice gives the same result.
std::string deck_cipher_padding(std::size_t text_bytes);

// The keystream transform, its own inverse: bytes XOR key byte XOR running
// byte, from data index 0.
void deck_cipher_transform(std::string& bytes);

}  // namespace model::cipher
