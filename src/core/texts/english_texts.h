// The built-in English text table as data.
#pragma once

#include <span>

namespace core {

struct EnglishText {
  const char* section;
  const char* key;
  const char* text;
};

// Every built-in text, sections in table order, keys in section order.
std::span<const EnglishText> english_texts();

}  // namespace core
