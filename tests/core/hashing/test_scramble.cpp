// Scrambling of stored secrets: round trips, the stored form against a
// reference built on OpenSSL, fixed values under the built-in keys, the
// environment's keys, fast_encrypt, and input that is no scrambled value.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/hashing/openssl_reference.h"
#include "core/hashing/scramble.h"
#include "core/hashing/secret_keys.h"
#include "core/utils/dev_log.h"
#include "runtime/buffers/buffers.h"
#include "runtime/runtime.h"

namespace {

using hashing_test::openssl_sha256;

// The stored form computed independently: the keystream is the chain of
// digests of the key and suffix, then of each previous digest's text.
std::string reference_scramble(const std::string& text, const std::string& key, bool fast) {
  std::vector<std::uint8_t> payload(text.begin(), text.end());
  payload.push_back(0);
  std::string digest = openssl_sha256(key + core::key_suffix());
  std::vector<std::uint8_t> stream;
  for (int block = 0; stream.size() <= payload.size(); ++block) {
    for (std::size_t i = 0; i < 64; i += 2) stream.push_back(static_cast<std::uint8_t>(std::stoi(digest.substr(i, 2), nullptr, 16)));
    if (block % 7 == 0 || !fast) digest = openssl_sha256(digest);
  }
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= stream[i];
  return hashing_test::openssl_base64(payload);
}

class ScrambleTest : public ::testing::Test {
 protected:
  void SetUp() override { clear_environment(); }
  void TearDown() override { clear_environment(); }
  static void clear_environment() {
    for (const char* name : {"DRUVO_PASSWORD_KEY", "DRUVO_UPDATE_KEY", "DRUVO_KEY_SUFFIX"}) ::unsetenv(name);
  }

  // Decodes the stored form into its bytes.
  std::vector<std::uint8_t> stored_bytes(const std::string& scrambled) {
    const rt::Handle h = runtime.buffers().base64_decode(scrambled);
    const auto bytes = runtime.buffers().bytes(h);
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    runtime.buffers().destroy(h);
    return out;
  }

  rt::Runtime runtime;
};

std::vector<std::string> sample_texts() {
  std::string long_text;
  for (int i = 0; i < 400; ++i) long_text += "token-" + std::to_string(i) + "-ä€😀 ";
  return {"a",
          "hunter2",
          "oauth:0123456789abcdefghijklmnopqrstuv",
          "pässwörd €😀",
          std::string(30, 'x'),
          std::string(31, 'x'),
          std::string(32, 'x'),
          std::string(63, 'y'),
          std::string(64, 'y'),
          std::string(65, 'y'),
          "{\"version\":\"1.2.3\",\"notes\":\"Zeilen\\nmit Umlauten äöü\"}",
          long_text};
}

TEST_F(ScrambleTest, RoundTripsWithBothKeysAndBothSchedules) {
  for (bool fast : {false, true}) {
    for (const std::string& text : sample_texts()) {
      const std::string stored = core::scr_hide_password(runtime.buffers(), text, true, fast);
      EXPECT_NE(stored, text);
      EXPECT_EQ(core::scr_hide_password(runtime.buffers(), stored, false, fast), text);
      EXPECT_EQ(core::scr_hide_password(runtime.buffers(), stored, rt::Value(), fast), text);  // no flag unscrambles
      EXPECT_EQ(core::scr_hide_update(runtime.buffers(), core::scr_hide_update(runtime.buffers(), text, true, fast), false, fast), text);
    }
  }
}

TEST_F(ScrambleTest, StoredFormEqualsTheReference) {
  for (bool fast : {false, true}) {
    for (const std::string& text : sample_texts()) {
      EXPECT_EQ(core::scr_hide_password(runtime.buffers(), text, true, fast), reference_scramble(text, core::password_key(), fast)) << text;
      EXPECT_EQ(core::scr_hide_update(runtime.buffers(), text, true, fast), reference_scramble(text, core::update_key(), fast)) << text;
    }
  }
}

// Stored files depend on these: a change of the built-in keys, the suffix
// or the algorithm must show here.
TEST_F(ScrambleTest, FixedValuesUnderTheBuiltInKeys) {
  EXPECT_EQ(core::scr_hide_password(runtime.buffers(), "hunter2", true), "yIVotnCueVo=");
  EXPECT_EQ(core::scr_hide_update(runtime.buffers(), "{\"version\":\"1.0.0\"}", true), "0CKNT6V4u0FPPqe8DfrpzJKCTiw=");
  EXPECT_EQ(core::scr_hide_password(runtime.buffers(), "yIVotnCueVo="), "hunter2");
}

TEST_F(ScrambleTest, EmptyTextGivesEmptyTextWithoutAnyBuffer) {
  EXPECT_EQ(core::scr_hide_password(runtime.buffers(), "", true), "");
  EXPECT_EQ(core::scr_hide_password(runtime.buffers(), "", false), "");
  EXPECT_EQ(core::scr_hide_update(runtime.buffers(), ""), "");
  EXPECT_EQ(runtime.buffers().count(), 0u);
}

TEST_F(ScrambleTest, StoredLengthFollowsThePayload) {
  struct Case {
    std::size_t bytes, length, padding;
  };
  // The payload is the text's bytes and the terminator.
  const Case cases[] = {{1, 4, 1}, {2, 4, 0}, {3, 8, 2}, {4, 8, 1}, {5, 8, 0}, {100, 136, 1}};
  for (const Case& c : cases) {
    const std::string stored = core::scr_hide_password(runtime.buffers(), std::string(c.bytes, 'p'), true);
    EXPECT_EQ(stored.size(), c.length) << c.bytes;
    EXPECT_EQ(stored.size() - stored.find_last_not_of('=') - 1, c.padding) << c.bytes;
    EXPECT_EQ(stored_bytes(stored).size(), c.bytes + 1);
  }
}

TEST_F(ScrambleTest, SameTextSameFormAndTheTwoKeysDiffer) {
  EXPECT_EQ(core::scr_hide_password(runtime.buffers(), "secret", true), core::scr_hide_password(runtime.buffers(), "secret", true));
  EXPECT_NE(core::scr_hide_password(runtime.buffers(), "secret", true), core::scr_hide_update(runtime.buffers(), "secret", true));
  EXPECT_EQ(core::scr_hide_password(runtime.buffers(), "secret", 1), core::scr_hide_password(runtime.buffers(), "secret", true));
  // 0.5 is not true: that unscrambles.
  EXPECT_EQ(core::scr_hide_password(runtime.buffers(), core::scr_hide_password(runtime.buffers(), "secret", true), 0.5), "secret");
  EXPECT_EQ(runtime.buffers().count(), 0u);
}

TEST_F(ScrambleTest, FastScheduleRepeatsDigestsAfterTheSecondBlock) {
  const std::string text(100, 'z');
  const auto fast = stored_bytes(core::scr_hide_password(runtime.buffers(), text, true, true));
  const auto plain = stored_bytes(core::scr_hide_password(runtime.buffers(), text, true, false));
  ASSERT_EQ(fast.size(), 101u);
  EXPECT_TRUE(std::equal(fast.begin() + 32, fast.begin() + 64, fast.begin() + 64));
  EXPECT_FALSE(std::equal(plain.begin() + 32, plain.begin() + 64, plain.begin() + 64));
  // The first 64 bytes agree between the schedules.
  EXPECT_TRUE(std::equal(fast.begin(), fast.begin() + 64, plain.begin()));
}

TEST_F(ScrambleTest, ShortValuesReadUnderEitherScheduleLongOnesOnlyUnderTheirOwn) {
  const std::string short_text(63, 's'), long_text(100, 'l');
  const std::string short_stored = core::scr_hide_password(runtime.buffers(), short_text, true, true);
  const std::string long_stored = core::scr_hide_password(runtime.buffers(), long_text, true, true);
  EXPECT_EQ(core::scr_hide_password(runtime.buffers(), short_stored), short_text);
  EXPECT_NE(core::scr_hide_password(runtime.buffers(), long_stored), long_text);
}

TEST_F(ScrambleTest, AValueOfTheOtherKeyReadsAsOtherBytesWithoutError) {
  const std::string stored = core::scr_hide_password(runtime.buffers(), "a password of some length", true);
  EXPECT_NE(core::scr_hide_update(runtime.buffers(), stored), "a password of some length");
}

TEST_F(ScrambleTest, InputThatIsNoScrambledValueNeverFails) {
  std::mt19937 gen(3104);
  std::vector<std::string> inputs = {"!",    "a",         "abc",  "====", "QUJD=", "not base64 at all",
                                     "AA==", "hunter2!",  "QUJDRA", "////", "\xff\xfe\x00\x01",
                                     "plaintoken", std::string(5000, 'A')};
  for (int i = 0; i < 200; ++i) inputs.push_back(hashing_test::random_bytes(gen, gen() % 80));
  for (int i = 0; i < 200; ++i) {
    // Well-formed Base64 of random bytes: other bytes come out.
    std::vector<std::uint8_t> bytes(gen() % 120);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(gen());
    inputs.push_back(hashing_test::openssl_base64(bytes));
  }
  for (const std::string& input : inputs) {
    const std::string clear = core::scr_hide_password(runtime.buffers(), input);
    EXPECT_EQ(clear.find('\0'), std::string::npos);
  }
  EXPECT_EQ(runtime.buffers().count(), 0u);

  // Text that is not padded Base64 decodes to no bytes: the empty text.
  for (const char* not_base64 : {"!", "a", "abc", "QUJD=", "not base64 at all"})
    EXPECT_EQ(core::scr_hide_password(runtime.buffers(), not_base64), "") << not_base64;
}

TEST_F(ScrambleTest, KeysFromTheEnvironmentChangeTheStoredForm) {
  const std::string by_default = core::scr_hide_password(runtime.buffers(), "hunter2", true);
  const std::string update_by_default = core::scr_hide_update(runtime.buffers(), "hunter2", true);

  ::setenv("DRUVO_PASSWORD_KEY", "Q8w3nT0pLx5Vr2mZc7Hb9Ks4Yd1Gf6Je0", 1);
  const std::string by_environment = core::scr_hide_password(runtime.buffers(), "hunter2", true);
  EXPECT_NE(by_environment, by_default);
  EXPECT_EQ(by_environment, reference_scramble("hunter2", "Q8w3nT0pLx5Vr2mZc7Hb9Ks4Yd1Gf6Je0", false));
  EXPECT_EQ(core::scr_hide_password(runtime.buffers(), by_environment), "hunter2");
  EXPECT_EQ(core::scr_hide_update(runtime.buffers(), "hunter2", true), update_by_default);

  ::setenv("DRUVO_UPDATE_KEY", "Mm4Tq9Wz2Rc7Lv1Np6Bx3Hs8Kd0Fg5Yj2", 1);
  EXPECT_NE(core::scr_hide_update(runtime.buffers(), "hunter2", true), update_by_default);

  ::unsetenv("DRUVO_PASSWORD_KEY");
  ::setenv("DRUVO_KEY_SUFFIX", "zZ9", 1);
  EXPECT_NE(core::scr_hide_password(runtime.buffers(), "hunter2", true), by_default);

  // Overrides not of the key's form leave the built-in keys in force.
  ::setenv("DRUVO_KEY_SUFFIX", "toolong", 1);
  ::setenv("DRUVO_PASSWORD_KEY", "short", 1);
  EXPECT_EQ(core::scr_hide_password(runtime.buffers(), "hunter2", true), by_default);
  // Start-up says so on the developer log, naming only the unusable ones.
  ::testing::internal::CaptureStderr();
  core::log_unusable_keys(core::DevLog(true));
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("ignoring DRUVO_KEY_SUFFIX"), std::string::npos) << logged;
  EXPECT_NE(logged.find("ignoring DRUVO_PASSWORD_KEY"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("DRUVO_UPDATE_KEY"), std::string::npos) << logged;
}

}  // namespace
