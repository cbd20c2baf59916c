// The program's own reader of JSON text, as app clients and OBS speak it to
// us: one object into a tree of maps and lists.
//
// It is lenient where those peers are sloppy (leading, repeated and trailing
// commas in arrays, a trailing comma in an object, junk after a number before
// its comma or brace, text after the closing brace) and strict elsewhere: the
// root must be an object, an array cannot hold an array, and a character the
// reader does not expect where it stands refuses the text.
//
// What the tree holds: texts; numbers as reals (the longest prefix strtod
// would read, so "1.5e3" and "0x10" work); true and false as booleans; null
// as the null value; objects as maps marked nested in their parent; arrays as
// lists marked nested, whose elements are texts, reals, booleans, nulls or
// maps marked nested. Escapes in texts: \n \r \t give LF, CR and tab, \b and
// \f give nothing, any other escaped character stands for itself (\u0041
// stays "u0041"). A repeated key takes its last value; a container it held
// before is destroyed.
#pragma once

#include <string_view>

#include "core/utils/result.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace core {

// Objects and lists nested deeper than this (the root object being level 1)
// refuse the text, as the runtime's own JSON does.
constexpr int kJsonMaxDepth = 512;

// The reason of a text refused for an array directly inside an array; the
// caller shows the `CommandsAlerts` / `arrayIntoArray` alert for it.
inline constexpr std::string_view kJsonArrayInArray = "an array directly inside an array";

// A new map owned by the caller, or the reason the text is refused; nothing
// is left behind then.
//
// The cursor (CoreState::json_count) is -1 between reads and back at -1
// whenever a read returns. Called while it is not -1, the read continues the
// read in progress: it starts at that character position (counted in
// characters from 1) and leaves the cursor on its closing brace.
Result<rt::Handle> scr_json_decode(rt::Runtime& runtime, double& cursor, std::string_view text);

}  // namespace core
