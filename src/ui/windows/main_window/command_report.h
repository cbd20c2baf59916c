// The deck command report (menu code 6): which commands of the selected
// deck reach outside the program (files, programs, the network, the
// keyboard, the clipboard, chat), counted by type, and on request a list of
// them by button on the clipboard. No menu offers it yet.
#pragma once

#include <string>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace ui::main_window {

struct DeckOperations;

// The summary shown in the question, without the question itself.
std::string command_report_summary(rt::Runtime& runtime, rt::Handle deck);
// The detailed report put on the clipboard; command_list is the catalogue.
std::string command_report_details(rt::Runtime& runtime, rt::Handle deck, rt::Handle command_list);

// Shows the summary of the selected deck and, when the user asks for it,
// copies the detailed report. Does nothing without a selected deck. False
// when nothing was shown.
bool report_deck_commands(DeckOperations& ops);

}  // namespace ui::main_window
