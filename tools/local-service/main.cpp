// local-classroom-service: the classroom service on loopback for development and tests.
// Usage: local-classroom-service [--port N]   (N = 0 picks a free port)
// The first line of standard output is the port, so that a test can start it on port 0.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server.hpp"

int main(int argc, char** argv) {
  int port = 8787;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || value < 0 || value > 65535) {
        std::fprintf(stderr, "local-classroom-service: bad port %s\n", argv[i]);
        return 2;
      }
      port = static_cast<int>(value);
    } else {
      std::fprintf(stderr, "usage: local-classroom-service [--port N]\n");
      return 2;
    }
  }
  std::signal(SIGPIPE, SIG_IGN);

  local_service::State state;
  local_service::Server server(state);
  const int bound = server.bind(port);
  if (bound < 0) {
    std::fprintf(stderr, "local-classroom-service: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  std::printf("%d\n", bound);
  std::fflush(stdout);
  std::fprintf(stderr, "local-classroom-service: listening on http://127.0.0.1:%d/\n", bound);
  return server.run() ? 0 : 1;
}
