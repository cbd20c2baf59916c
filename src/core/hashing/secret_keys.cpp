#include "core/hashing/secret_keys.h"

#include "core/utils/dev_log.h"
#include "platform/environment.h"
#include "runtime/text/text.h"

namespace core {

namespace {

// Chosen once; stored files depend on them.
constexpr std::string_view kDefaultPasswordKey = "grVuVss7Gdc704DqrttYpflOqKdvAaEaA";
constexpr std::string_view kDefaultUpdateKey = "J5XaLf1h7vCCxggn8BNGT4gVzZuGTRbQ4";
constexpr std::string_view kDefaultKeySuffix = "Ed9";

static_assert(kDefaultPasswordKey.size() == kSecretKeyLength);
static_assert(kDefaultUpdateKey.size() == kSecretKeyLength);
static_assert(kDefaultKeySuffix.size() == kKeySuffixLength);

bool is_key(std::string_view value) { return rt::text::length(value) == kSecretKeyLength; }

bool is_suffix(std::string_view value) {
  if (value.size() != kKeySuffixLength) return false;
  for (unsigned char c : value)
    if (c == 0 || c > 0x7F) return false;
  return true;
}

using Check = bool (*)(std::string_view);

// Set but not of the key's form.
bool unusable(std::string_view variable, Check valid) {
  const std::string value = platform::env_get(variable);
  return !value.empty() && !valid(value);
}

std::string configured(std::string_view variable, std::string_view fallback, Check valid) {
  std::string value = platform::env_get(variable);
  if (value.empty() || !valid(value)) return std::string(fallback);
  return value;
}

}  // namespace

std::string password_key() { return configured(kPasswordKeyVariable, kDefaultPasswordKey, is_key); }
std::string update_key() { return configured(kUpdateKeyVariable, kDefaultUpdateKey, is_key); }
std::string key_suffix() { return configured(kKeySuffixVariable, kDefaultKeySuffix, is_suffix); }

void log_unusable_keys(const DevLog& log) {
  const struct {
    std::string_view variable;
    Check valid;
  } keys[] = {{kPasswordKeyVariable, is_key}, {kUpdateKeyVariable, is_key}, {kKeySuffixVariable, is_suffix}};
  for (const auto& key : keys)
    if (unusable(key.variable, key.valid))
      log.log("ignoring " + std::string(key.variable) + ": not of the key's form; the built-in key is used");
}

}  // namespace core
