// The key material of the scrambling of stored secrets: the password key,
// the update key and the key suffix that the SHA-256 of texts appends to a
// 33-character key. Built-in defaults, each of which an environment
// variable may replace (a packager's own keys, a test's keys).
//
// The defaults must never change: every stored password and token was
// scrambled with them, and the update host scrambles its manifest with the
// update key.
#pragma once

#include <string>
#include <string_view>

namespace core {

class DevLog;

inline constexpr std::string_view kPasswordKeyVariable = "DRUVO_PASSWORD_KEY";
inline constexpr std::string_view kUpdateKeyVariable = "DRUVO_UPDATE_KEY";
inline constexpr std::string_view kKeySuffixVariable = "DRUVO_KEY_SUFFIX";

// Characters in a key, and bytes (one-byte characters) in the suffix.
inline constexpr std::size_t kSecretKeyLength = 33;
inline constexpr std::size_t kKeySuffixLength = 3;

// Each reads its variable on every call; a value that is unset, or not of
// the key's form (33 characters; for the suffix three ASCII characters
// other than NUL), leaves the built-in default in force.
std::string password_key();
std::string update_key();
std::string key_suffix();

// Says on the developer log which variables are set but not of the key's
// form, since the default then scrambles in their place.
void log_unusable_keys(const DevLog& log);

}  // namespace core
