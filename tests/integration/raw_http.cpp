#include "raw_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <stdexcept>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

int left_ms(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

double status_field_mib(int pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string name;
  double kib = 0;
  while (in >> name) {
    if (name == field + ":") {
      in >> kib;
      return kib / 1024;
    }
    in.ignore(1 << 16, '\n');
  }
  return -1;
}

}  // namespace

RawConnection::RawConnection(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("cannot connect to the local classroom service");
  }
}

RawConnection::~RawConnection() {
  ::close(fd_);
}

bool RawConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string RawConnection::read_until_closed(std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  std::string out = std::move(pending_);
  pending_.clear();
  char buffer[65536];
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, left_ms(end)) <= 0) return out;
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string RawConnection::read_answer(std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  char buffer[65536];
  for (;;) {
    const auto head_end = pending_.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      const std::string length = header_of(pending_.substr(0, head_end + 4), "Content-Length");
      const std::size_t total = head_end + 4 + (length.empty() ? 0 : std::stoull(length));
      if (pending_.size() >= total) {
        std::string answer = pending_.substr(0, total);
        pending_.erase(0, total);
        return answer;
      }
    }
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, left_ms(end)) <= 0) return "";
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return "";
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

bool RawConnection::closed_by_peer(std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  char buffer[65536];
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, left_ms(end)) <= 0) return false;
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return true;
  }
}

int status_of(std::string_view answer) {
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
  return std::atoi(std::string(answer.substr(9, 3)).c_str());
}

std::size_t status_lines(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at, 7) == "HTTP/1.") ++count;
    const auto next = text.find('\n', at);
    if (next == std::string_view::npos) break;
    at = next + 1;
  }
  return count;
}

std::string header_of(std::string_view answer, std::string_view name) {
  const auto head_end = answer.find("\r\n\r\n");
  std::string_view head = answer.substr(0, head_end);
  for (std::size_t at = head.find("\r\n"); at != std::string_view::npos;) {
    at += 2;
    const auto end = head.find("\r\n", at);
    const std::string_view line =
        head.substr(at, end == std::string_view::npos ? head.npos : end - at);
    const auto colon = line.find(':');
    if (colon == name.size() &&
        std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      return std::string(value);
    }
    at = end;
  }
  return "";
}

double resident_mib(int pid) {
  return status_field_mib(pid, "VmRSS");
}

double peak_resident_mib(int pid) {
  return status_field_mib(pid, "VmHWM");
}

}  // namespace testing_support
