#pragma once
// Starting a helper program found through the search path, directly (no shell), with its
// standard output and error discarded and no other descriptor of this process.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace control::auth {

struct Child {
  pid_t pid = -1;
  int stdin_fd = -1;  // the write end of its standard input, when asked for; else -1
};

// Nothing when the program cannot be started. With `piped_stdin` false the child reads
// /dev/null.
std::optional<Child> spawn_program(const std::vector<std::string>& argv, bool piped_stdin);

// Reaps the child when it ends, for programs whose end nobody waits for (one process-wide
// thread, joined at exit).
void reap_in_background(pid_t pid);

}  // namespace control::auth
