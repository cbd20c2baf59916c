// The checks of an initial-variables text: what the JSON decoding makes of
// it, in five classes, and what the button keeps after a save.
#pragma once

#include <string>
#include <string_view>

namespace rt {
class Runtime;
}

namespace ui::initial_variables {

enum class InitClass {
  Unreadable,  // the decoding gives nothing
  Empty,       // an object without members
  Reserved,    // has a member "global" or "local" (exact case)
  NotObject,   // an array, a bare value, or an object whose only member is "default"
  Valid,
};

InitClass classify(rt::Runtime& runtime, std::string_view text);

// The empty object offered for a button without initial variables.
inline constexpr std::string_view kEmptyObjectText = "{\n\n}";

// What the button then keeps: the text as typed, an empty object as "".
std::string stored_text(InitClass kind, const std::string& text);

// The message key (section InitVariables) Validate shows for a class.
const char* validate_message(InitClass kind);
// The message key Save and Reinitialize refuse a class with; null when
// they go ahead.
const char* refusal_message(InitClass kind);

}  // namespace ui::initial_variables
