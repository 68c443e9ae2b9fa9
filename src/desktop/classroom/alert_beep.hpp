#pragma once
// The classroom's alert sounds: 0 the information chime (a star received), 1 the plain beep (a
// speaker test that could not play). Silent while the program runs a self-check ("…-smoke").
#include <string>
#include <vector>

namespace classroom {

// The sound entry; the native chime unless a test swaps it.
using BeepEntry = void (*)(int kind);
BeepEntry set_beep_entry(BeepEntry entry);  // returns the one it replaces

// Reads the process's own arguments.
void alert_beep(int kind);
void alert_beep(int kind, const std::vector<std::string>& arguments);

}  // namespace classroom
