#pragma once
// The HTTP server: loopback only, keeps connections alive (each answer in one send), counts and
// numbers TCP connections, records every request and applies the fault switches before any
// route runs.
#include <cstdint>
#include <memory>
#include <string>

#include "state.hpp"

namespace httplib {
class Server;
}

namespace local_service {

class Server {
 public:
  explicit Server(State& state);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1 on the port (0: any free one); the port bound, or -1.
  int bind(int port);
  // Serves until stop(); false when the server could not run.
  bool run();
  void stop();

 private:
  State& state_;
  std::unique_ptr<httplib::Server> http_;
};

// The number of the TCP connection that the calling handler thread is serving.
std::uint64_t current_connection();
// Closes the calling handler's TCP connection without an answer.
void drop_connection();

}  // namespace local_service
