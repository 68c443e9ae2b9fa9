#pragma once
// Hand-made HTTP over a plain TCP connection, for what no well-behaved client sends: broken
// framing, oversized heads and bodies, idle connections.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace testing_support {

class RawConnection {
 public:
  // Connects to 127.0.0.1:port; throws when it cannot.
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // False once the peer has closed or reset the connection.
  bool send(std::string_view bytes);
  // What arrives until the peer ends the connection or `timeout` passes.
  std::string read_until_closed(std::chrono::milliseconds timeout);
  // One answer: its head and, with a Content-Length, its body; "" when none came in time.
  std::string read_answer(std::chrono::milliseconds timeout);
  // True when the peer has ended the connection (after what it sent was read).
  bool closed_by_peer(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
  std::string pending_;
};

// The status code of an answer's first line; 0 when it has none.
int status_of(std::string_view answer);
// How many status lines ("HTTP/1.x NNN") the text holds at the starts of its lines.
std::size_t status_lines(std::string_view text);
// The value of a header of the answer's head; "" when absent.
std::string header_of(std::string_view answer, std::string_view name);
// Resident memory of a process now and at its peak, in MiB.
double resident_mib(int pid);
double peak_resident_mib(int pid);

}  // namespace testing_support
