#pragma once
// The HTTP server: loopback only, keeps connections alive (each answer in one send), counts and
// numbers TCP connections, holds every request to its limits before reading its body, records
// every request and applies the fault switches before any route runs.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "route_table.hpp"
#include "state.hpp"

namespace httplib {
class Server;
}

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
  // Ends run() from another thread. A stop that comes before the listener has started would be
  // lost, so it asks again until run() has returned.
  void stop();

 private:
  State& state_;
  RouteTable table_;
  std::unique_ptr<httplib::Server> http_;
  std::atomic<bool> finished_{false};
};

// The number of the TCP connection that the calling handler thread is serving.
std::uint64_t current_connection();
// Closes the calling handler's TCP connection without an answer.
void drop_connection();

}  // namespace local_service
