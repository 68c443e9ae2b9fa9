#pragma once
// The process entry of the desktop client: help, version and unknown options first, the version
// for the diagnostics lines, at most one one-shot self-check, the hand-off to a running copy,
// then the UI application.
#include <functional>
#include <string>
#include <vector>

namespace app {

// The process's exit code.
int main(const std::vector<std::string>& arguments);

// True when this process is the running copy and goes on starting; false when a running copy
// took the command line's link (or was only brought forward) and this process ends.
bool hand_off_to_running_instance(const std::vector<std::string>& arguments);

// Work the running copy starts as soon as it knows it goes on starting (never for the answers
// without a UI, a one-shot check, a hand-off or the board's unattended run, which joins no call):
// the program sets the call engine's preparation.
void set_start_preparation(std::function<void()> prepare);

}  // namespace app
