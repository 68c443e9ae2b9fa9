// peluclass: what a user or the desktop starts. When a copy of the client is running, a class
// link goes over its socket from here, without loading the client's libraries (Qt WebEngine,
// FFmpeg, Qt PDF and GStreamer take longer to bind than the whole hand-over); any other start
// runs the client, peluclass-client beside this program, with the same arguments. Only the C
// library is linked, so nothing but it is loaded before the hand-over.
#include <errno.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "desktop/native/instance_socket.hpp"

namespace {

constexpr int kHandOffWaitMs = 3000;
constexpr char kClientName[] = "peluclass-client";

// The client decides everything but a plain start beside a running copy: a "--" option skips
// the hand-over there.
bool has_option(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--", 2) == 0) return true;
  return false;
}

std::string_view link_argument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (native::has_link_scheme(argv[i])) return argv[i];
  return {};
}

// True when a running copy took the hand-over; false when none runs (or it cannot be reached),
// and the client is to start.
bool handed_to_running_copy(int argc, char** argv) {
  char folder[native::kInstancePathRoom];
  if (!native::instance_folder(folder)) return false;
  const int lock = native::open_instance_lock(folder);
  if (lock < 0) return false;
  // Taken: no copy runs. It is let go before the client starts, which takes it for its life.
  const bool running = ::flock(lock, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(lock);
  if (!running) return false;
  return native::hand_over_link(folder, link_argument(argc, argv), kHandOffWaitMs) !=
         native::HandOver::unreached;
}

}  // namespace

int main(int argc, char** argv) {
  if (!has_option(argc, argv) && handed_to_running_copy(argc, argv)) return 0;
  char client[4096];
  const ssize_t n = ::readlink("/proc/self/exe", client, sizeof client - 1);
  if (n <= 0) {
    std::fprintf(stderr, "peluclass: cannot find its own folder: %s\n", std::strerror(errno));
    return 127;
  }
  client[n] = '\0';
  char* slash = std::strrchr(client, '/');
  if (!slash || static_cast<std::size_t>(slash + 1 - client) + sizeof kClientName > sizeof client) {
    std::fprintf(stderr, "peluclass: cannot find its own folder\n");
    return 127;
  }
  std::memcpy(slash + 1, kClientName, sizeof kClientName);
  // argv[0] stays as it was started: the client's name for itself does not change.
  ::execv(client, argv);
  std::fprintf(stderr, "peluclass: cannot start %s: %s\n", client, std::strerror(errno));
  return 127;
}
