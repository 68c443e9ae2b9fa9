/*
 * Runs a one-thread HTTP receiver for JSON events. The starting call binds the socket, learns its
 * port and makes a wake pipe before launching the thread, which polls both descriptors and serves
 * connections one after another. Each connection passes the password and size checks, is answered,
 * and only then has its parsed JSON handed to the handler on that same thread. Stopping writes to
 * the pipe, joins the thread and then closes the descriptors.
 */
#include "janus/event_inbox.hpp"

#include "crypto/crypto.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace janus_child {
namespace {

constexpr std::size_t kMaxHead = 16 * 1024;
constexpr std::size_t kMaxBody = 4 * 1024 * 1024;

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The value of header `name` (lower case) in `head`, else empty.
std::string header(const std::string& head, const std::string& name) {
  // Starting at the first CRLF skips the request line. The last header has no CRLF after it, so
  // `end` is npos there: substr then runs to the end of the text and the loop stops.
  std::size_t at = head.find("\r\n");
  while (at != std::string::npos && at + 2 < head.size()) {
    const std::size_t end = head.find("\r\n", at + 2);
    const std::string line = head.substr(at + 2, end - at - 2);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && lower(line.substr(0, colon)) == name) {
      std::size_t from = colon + 1;
      while (from < line.size() && line[from] == ' ') ++from;
      return line.substr(from);
    }
    at = end;
  }
  return {};
}

// A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a peer's hang-up into
// an error return instead of a SIGPIPE that could end the process.
void send_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

bool EventInbox::start(const std::string& address, const std::string& password, Handler handler) {
  stop();
  address_ = address;
  handler_ = std::move(handler);
  authorization_ = "Basic " + local_service::crypto::base64(user_ + ":" + password);
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  socklen_t len = sizeof sa;
  // The port in `sa` is still zero, so the system picks a free one and getsockname reads it back
  // for url().
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      ::listen(listen_fd_, 16) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0) {
    stop();
    return false;
  }
  port_ = ntohs(sa.sin_port);
  thread_ = std::thread([this] { run(); });
  return true;
}

// Not to be called from the handler, which runs on the thread joined here. The descriptors are
// closed after the join because run() still polls them until then.
void EventInbox::stop() {
  if (thread_.joinable()) {
    const char bye = 0;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &bye, 1);
    thread_.join();
  }
  for (int* fd : {&listen_fd_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

std::string EventInbox::url() const {
  return "http://" + address_ + ":" + std::to_string(port_) + "/events";
}

void EventInbox::run() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // Looked at before the listener, so a stop wins over connections still waiting.
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Connections share this thread, so a silent peer may block a single receive or send for five
    // seconds at most.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    serve(fd);
    ::close(fd);
  }
}

// One post on one connection: the answer closes it.
void EventInbox::serve(int fd) {
  std::string data;
  std::size_t head_end = std::string::npos;
  char buffer[8192];
  while (head_end == std::string::npos) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    data.append(buffer, static_cast<std::size_t>(n));
    // Searching all the data again finds an end mark split between two reads.
    head_end = data.find("\r\n\r\n");
    if (head_end == std::string::npos && data.size() > kMaxHead) return;
  }
  const std::string head = data.substr(0, head_end);
  // The last read may already have brought the start of the body.
  std::string body = data.substr(head_end + 4);
  if (!head.starts_with("POST ") || header(head, "authorization") != authorization_) {
    send_all(fd, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  const std::string length_text = header(head, "content-length");
  // A missing or non-numeric length becomes 4194305, one over the limit, and so gets the 413
  // below. The empty test is needed because all_of accepts an empty string, on which stoul would
  // throw.
  const std::size_t length =
      length_text.empty() || !std::all_of(length_text.begin(), length_text.end(), ::isdigit)
          ? kMaxBody + 1
          : std::stoul(length_text);
  if (length > kMaxBody) {
    send_all(fd,
             "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  if (lower(header(head, "expect")) == "100-continue")
    send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n");
  while (body.size() < length) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    body.append(buffer, static_cast<std::size_t>(n));
  }
  body.resize(length);
  send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  // With exceptions off, malformed JSON gives a discarded value instead of a throw that would
  // leave the thread.
  const auto events = nlohmann::json::parse(body, nullptr, false);
  if (events.is_discarded()) return;
  if (events.is_array()) {
    for (const auto& event : events) handler_(event);
  } else {
    handler_(events);
  }
}

}  // namespace janus_child
