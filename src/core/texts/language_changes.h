// A translator's tool: compares languages/en.ini with the built-in English
// texts and writes what differs into languages/newLines.ini. Nothing in the
// program runs it.
#pragma once

namespace rt {
class Runtime;
}

namespace core {

struct CoreState;

// Entries written, each under its section: a key the file lacks as the
// English text + "(NEW LINE)", a key whose text differs as the English text
// + "(MODIFIED LINE)", a key only the file has as "KEY TO DELETE", and a
// section only the file has as delete="DELETE COMPLETE SECTION". A missing
// en.ini counts as empty; one that does not read is left alone (logged).
void src_lang_changes(rt::Runtime& runtime, CoreState& core);

}  // namespace core
