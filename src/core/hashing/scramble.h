// The reversible scrambling in which passwords and tokens are stored in the
// program's files and in which the update manifest arrives.
//
// Scrambled form of a text: the Base64 text of its UTF-8 bytes and one zero
// byte, each XORed with a keystream of chained SHA-256 digests of a fixed
// 33-character key (secret_keys.h). There is no header, salt or check value:
// this keeps secrets out of plain sight in the files, it does not protect
// them from someone who has the program.
#pragma once

#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class BufferStore;
}

namespace core {

// `scramble` true (or a number above 0.5) turns a clear text into its
// scrambled form; false, 0 or left out turns a scrambled text back. The
// empty text gives the empty text. Unscrambling never fails: a text made
// with another key gives other bytes up to the first that comes out zero,
// and a text that is not padded Base64 gives the empty text.
//
// `fast_encrypt` picks the schedule that takes a new digest only after
// every seventh block; the program runs with it off.
std::string scr_hide_password(rt::BufferStore& buffers, std::string_view text, const rt::Value& scramble = rt::Value(),
                              bool fast_encrypt = false);
// The same with the update key; the program only unscrambles with it.
std::string scr_hide_update(rt::BufferStore& buffers, std::string_view text, const rt::Value& scramble = rt::Value(),
                            bool fast_encrypt = false);

}  // namespace core
