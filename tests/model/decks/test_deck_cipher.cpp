#include <gtest/gtest.h>

#include <string>

#include "model/decks/deck_cipher.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"

namespace {

using model::cipher::deck_cipher_padding;
using model::cipher::deck_cipher_transform;
using model::cipher::scr_encrypt_deck;

class DeckCipher : public ::testing::Test {
 protected:
  rt::Runtime runtime;
};

// The number of padding pieces in a whitespace prefix.
int count_pieces(const std::string& padding) {
  int pieces = 0;
  for (std::size_t i = 0; i < padding.size(); ++i) {
    if (padding[i] == '\r') {
      EXPECT_EQ(padding[i + 1], '\n');
      ++i;
    } else {
      EXPECT_TRUE(padding[i] == ' ' || padding[i] == '\t');
    }
    ++pieces;
  }
  return pieces;
}

TEST_F(DeckCipher, UnscramblingGivesThePaddingThenTheText) {
  for (const std::string& text : {std::string(R"({ "deck_name": "Stream \u00e9", "on": true })"), std::string("x"),
                                 std::string(2000, 'q')}) {
    const std::string scrambled = scr_encrypt_deck(runtime.buffers(), text, true);
    const std::string plain = scr_encrypt_deck(runtime.buffers(), scrambled, false);
    ASSERT_GE(plain.size(), text.size() + 2);
    const std::string padding = plain.substr(0, plain.size() - text.size());
    EXPECT_EQ(plain.substr(padding.size()), text);
    EXPECT_EQ(padding, deck_cipher_padding(text.size()));
    const int pieces = count_pieces(padding);
    EXPECT_GE(pieces, 2);
    EXPECT_LE(pieces, 101);
  }
}

TEST_F(DeckCipher, ScrambledDeckReadsBackAsTheSameJson) {
  const std::string text = R"({ "deck_name": "A", "button_list": [ { "text": "b" } ] })";
  EXPECT_EQ(scr_encrypt_deck(runtime.buffers(), text, true).find("deck_name"), std::string::npos);
  const rt::Handle deck = rt::json::decode(runtime, scr_encrypt_deck(runtime.buffers(), scr_encrypt_deck(runtime.buffers(), text, true), false));
  ASSERT_NE(deck, rt::kNoHandle);
  EXPECT_EQ(rt::json::encode_map(runtime, deck), rt::json::encode_map(runtime, rt::json::decode(runtime, text)));
}

TEST_F(DeckCipher, EmptyTextScramblesToThePaddingAlone) {
  const std::string scrambled = scr_encrypt_deck(runtime.buffers(), "", true);
  EXPECT_FALSE(scrambled.empty());
  EXPECT_EQ(scr_encrypt_deck(runtime.buffers(), scrambled, false), deck_cipher_padding(0));
}

TEST_F(DeckCipher, SameTextScramblesTheSameWay) {
  EXPECT_EQ(scr_encrypt_deck(runtime.buffers(), "{ }", true), scr_encrypt_deck(runtime.buffers(), "{ }", true));
  EXPECT_NE(scr_encrypt_deck(runtime.buffers(), "{ }", true), scr_encrypt_deck(runtime.buffers(), "{  }", true));
}

// Every build must scramble alike, or protected decks stop travelling: the
// expected text was worked out apart from this code, from the salt phrases,
// the slot table, the wrap-around key and the padding generator.
TEST_F(DeckCipher, ScramblesAsEveryBuildDoes) {
  EXPECT_EQ(deck_cipher_padding(10), "\r\n \r\n\r\n\r\n");
  EXPECT_EQ(scr_encrypt_deck(runtime.buffers(), R"({ "a": 1 })", true), "tAog5UcNCvECeyCNGSI6cYsgfQ==");
  EXPECT_EQ(scr_encrypt_deck(runtime.buffers(), "tAog5UcNCvECeyCNGSI6cYsgfQ==", false), "\r\n \r\n\r\n\r\n{ \"a\": 1 }");
  std::string zeros(8, '\0');
  deck_cipher_transform(zeros);
  EXPECT_EQ(zeros, std::string("\xb9\x00\x00\xe8\x4d\x00\x00\xfc", 8));
}

TEST_F(DeckCipher, LeavesTheProgramsGeneratorAlone) {
  rt::Random& random = runtime.random();
  random.set_seed(4242);
  const double first = random.random_real(1000);
  const double second = random.random_real(1000);
  random.set_seed(4242);
  EXPECT_EQ(random.random_real(1000), first);
  scr_encrypt_deck(runtime.buffers(), std::string(300, 'a'), true);
  EXPECT_EQ(random.seed(), 4242);
  EXPECT_EQ(random.random_real(1000), second);
}

TEST_F(DeckCipher, KeyRepeatsWithElevenAddedAndTheRunningByteSteps) {
  constexpr std::size_t kKey = 983;
  constexpr std::size_t kStep = 983 * 256;
  std::string bytes(3 * kStep + 2, '\0');
  deck_cipher_transform(bytes);
  for (std::size_t i : {std::size_t{0}, std::size_t{17}, std::size_t{500}, std::size_t{982}}) {
    EXPECT_EQ(static_cast<unsigned char>(bytes[i + kKey]),
              static_cast<unsigned char>(static_cast<unsigned char>(bytes[i]) + 11))
        << i;
  }
  // 11 x 256 adds nothing mod 256, so only the running byte tells them apart.
  EXPECT_EQ(static_cast<unsigned char>(bytes[kStep]) ^ static_cast<unsigned char>(bytes[0]), 13);
  EXPECT_EQ(static_cast<unsigned char>(bytes[2 * kStep]) ^ static_cast<unsigned char>(bytes[0]), 26);
  EXPECT_EQ(static_cast<unsigned char>(bytes[3 * kStep + 1]) ^ static_cast<unsigned char>(bytes[1]), 39);
  std::string again = bytes;
  deck_cipher_transform(again);
  EXPECT_EQ(again, std::string(bytes.size(), '\0'));
}

TEST_F(DeckCipher, ZeroByteCutsTheText) {
  const std::string text("{ }\0tail", 8);
  const std::string plain = scr_encrypt_deck(runtime.buffers(), scr_encrypt_deck(runtime.buffers(), text, true), false);
  EXPECT_EQ(plain, deck_cipher_padding(text.size()) + "{ }");
}

TEST_F(DeckCipher, TextThatIsNotBase64UnscramblesToNothing) {
  for (const char* text : {"not base64!", "QUJD=", "QUJ", "QUJDRA=="}) {
    EXPECT_NO_THROW(scr_encrypt_deck(runtime.buffers(), text, false)) << text;
  }
  EXPECT_EQ(scr_encrypt_deck(runtime.buffers(), "not base64!", false), "");
  EXPECT_EQ(scr_encrypt_deck(runtime.buffers(), "QUJ", false), "");
}

}  // namespace
