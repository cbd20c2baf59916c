// The scrambling of protected decks and of stored passwords, read back from
// texts that come from files and share strings.
#include "core/hashing/scramble.h"
#include "fuzz_support.h"
#include "model/decks/deck_cipher.h"
#include "runtime/buffers/buffers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  const std::string_view text = fuzz::text_of(data, size);
  rt::BufferStore& buffers = scope.runtime.buffers();
  (void)model::cipher::scr_encrypt_deck(buffers, text, false);
  (void)core::scr_hide_password(buffers, text);
  (void)core::scr_hide_update(buffers, text);

  // What is scrambled comes back, padding first, up to a zero byte.
  const std::string clear(text.substr(0, text.find('\0')));
  const std::string back = model::cipher::scr_encrypt_deck(buffers, model::cipher::scr_encrypt_deck(buffers, clear, true), false);
  fuzz::check(back == model::cipher::deck_cipher_padding(clear.size()) + clear);
  fuzz::check(core::scr_hide_password(buffers, core::scr_hide_password(buffers, clear, true)) == clear);
  return 0;
}
