#pragma once
// The HTTP server: loopback only, event-driven (a few threads read and write the connections,
// each its own share of them; handlers that never block run there, workers run the others),
// keeps connections alive, counts and numbers TCP connections, holds every request to its limits
// before reading its body, records every request and applies the fault switches before any route
// runs.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "route_table.hpp"
#include "routes.hpp"
#include "state.hpp"

namespace local_service {

struct ServerOptions {
  // The test routes ("/_control/…", "/_test/…", the echo routes) are served only when on;
  // the control routes then need this token.
  bool test_controls = false;
  std::string test_token;
};

class Server {
 public:
  Server(State& state, ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1 on the port (0: any free one); the port bound, or -1.
  int bind(int port);
  // Serves until stop(); false when the server could not run.
  bool run();
  // Ends run() from another thread (waiting for it to return); a stop that comes before run()
  // takes effect once it starts.
  void stop();

 private:
  struct Network;
  State& state_;
  RouteTable table_;
  std::vector<RouteHandler> handlers_;  // by route number
  std::unique_ptr<Network> network_;
  std::atomic<bool> finished_{false};
};

// The number of the TCP connection that the calling handler thread is serving.
std::uint64_t current_connection();
// Closes the calling handler's TCP connection without an answer.
void drop_connection();

}  // namespace local_service
