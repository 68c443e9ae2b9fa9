// local-classroom-service: the classroom service on loopback for development and tests.
// Usage: local-classroom-service [--port N] [--fixtures DIR]   (N = 0 picks a free port)
// The first line of standard output is the port, so that a test can start it on port 0.
// DIR holds the answer fixtures; without the option LOCAL_SERVICE_FIXTURES names it, and
// without that the source tree's tests/fixtures/service.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fixtures.hpp"
#include "server.hpp"

int main(int argc, char** argv) {
  int port = 8787;
  std::filesystem::path fixture_folder = local_service::default_fixture_folder();
  if (const char* folder = std::getenv("LOCAL_SERVICE_FIXTURES"); folder && *folder)
    fixture_folder = folder;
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
    } else if (arg == "--fixtures" && i + 1 < argc) {
      fixture_folder = argv[++i];
    } else {
      std::fprintf(stderr, "usage: local-classroom-service [--port N] [--fixtures DIR]\n");
      return 2;
    }
  }
  std::signal(SIGPIPE, SIG_IGN);

  auto fixtures = local_service::Fixtures::load(fixture_folder);
  if (!fixtures) {
    std::fprintf(stderr, "local-classroom-service: %s\n", fixtures.error().c_str());
    return 1;
  }
  try {
    local_service::State state(*fixtures);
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
  } catch (const local_service::FixtureMismatch& e) {
    std::fprintf(stderr, "local-classroom-service: %s\n", e.what());
    return 1;
  }
}
