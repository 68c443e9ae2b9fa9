#pragma once
// The process entry of the desktop client: the version for the diagnostics lines, then at most
// one one-shot self-check, which ends the process.
#include <string>
#include <vector>

namespace app {

// The process's exit code.
int main(const std::vector<std::string>& arguments);

}  // namespace app
