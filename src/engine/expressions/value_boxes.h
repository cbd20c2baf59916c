// Reading parameter texts: value boxes (one value from a text) and text
// boxes (a text with its /$...$/ inserts filled in).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/expressions/eval_scope.h"
#include "runtime/value.h"

namespace engine {

// `scr_parse_parameters`: the value a value box stands for. Quoted text,
// number ("12abc" is 12), $hex, true/false, an expression in parentheses,
// or a variable path read in scope.local_variable (with persistent buttons
// as the fallback for the first name), walked as scope.walk allows. A value that is not a text, and the
// empty text, give undefined. Never writes a variable; may alert (a leading
// space, a missing "[", a broken expression).
rt::Value scr_parse_parameters(const EvalScope& scope, const rt::Value& box);
rt::Value scr_parse_parameters(const EvalScope& scope, std::string_view box);
inline rt::Value scr_parse_parameters(const EvalScope& scope, const std::string& box) {
  return scr_parse_parameters(scope, std::string_view(box));
}
inline rt::Value scr_parse_parameters(const EvalScope& scope, const char* box) {
  return scr_parse_parameters(scope, std::string_view(box));
}

// `scr_parse_box`: a text with every "/$box$/" replaced by the text form of
// that value box, left to right; inserted texts are not expanded again, an
// unclosed "/$" stays as it is. A value that is not a text comes back
// unchanged. Alerts only as the value boxes inside do.
rt::Value scr_parse_box(const EvalScope& scope, const rt::Value& text);

// scr_parse_box keeping apart what the user wrote and what was inserted, for
// a caller that must not read inserted text as its own (a shell command).
// Empty pieces are left out; a value that is not a text is one written piece.
struct BoxPiece {
  std::string text;
  bool inserted = false;
};
std::vector<BoxPiece> scr_parse_box_pieces(const EvalScope& scope, const rt::Value& text);

// scr_parse_box for JSON text the user wrote (OBS settings, a custom packet):
// an inserted text that stands inside a JSON string of the written text is
// escaped as such, so a quote or a backslash in a variable cannot end the
// string or add members of its own. An insert outside every string that is
// one JSON value (a number, a whole object) goes in as it is; any other goes
// in as a JSON string. A value that is not a text comes back unchanged.
rt::Value scr_parse_box_json(const EvalScope& scope, const rt::Value& text);

}  // namespace engine
