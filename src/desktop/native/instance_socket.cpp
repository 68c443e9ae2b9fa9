/*
 * Finds a private folder for the running copy's lock and socket, opens the lock file, and passes a
 * link to that copy over a local stream socket. The caller first gets the folder, then uses it for
 * the lock or the hand-over; both starts must see the same environment to arrive at the same
 * folder. Sends and receives never block by themselves: they poll against a monotonic deadline, so
 * a stuck receiver costs a bounded wait.
 */
#include "desktop/native/instance_socket.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace native {

namespace {

constexpr std::string_view kScheme = "peluclass:";

bool private_dir(const char* dir) {
  ::mkdir(dir, 0700);  // an existing one is checked below like a new one
  struct stat st {};
  // lstat looks at a link itself, so a link to a folder fails the S_ISDIR test. Mode 0750 is
  // refused too, since 0750 & 0077 leaves 0050.
  if (::lstat(dir, &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

// Whether a folder path of `written` bytes and its longest file name fit in a socket address.
bool fits(int written) {
  // sizeof counts the closing NUL, so this is 15; with Linux's 108-byte sun_path the folder may
  // have 93 bytes. snprintf reports the length it wanted, so a cut path is refused here as well.
  constexpr std::size_t longest = sizeof "/instance.sock";
  return written > 0 &&
         static_cast<std::size_t>(written) + longest <= sizeof(sockaddr_un::sun_path);
}

long long now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Waits for `events` on `fd` until `deadline` (monotonic ms).
bool wait_for(int fd, short events, long long deadline) {
  for (;;) {
    // Worked out anew on each turn, so an interrupting signal does not lengthen the wait.
    const long long left = deadline - now_ms();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left));
    // Errors and hang-ups also end the wait with true; the caller's next send or recv reports
    // them.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

bool write_all(int fd, const char* data, std::size_t size, int wait_ms) {
  const long long deadline = now_ms() + wait_ms;
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
    // process. A full socket buffer gives EAGAIN, which leads to the timed wait.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(fd, POLLOUT, deadline))
      continue;
    return false;
  }
  return true;
}

}  // namespace

bool has_link_scheme(std::string_view text) {
  if (text.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char c = text[i];
    // Only ASCII letters are folded, whatever the locale: "PeluClass:" matches.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  // The prefix must end on a character boundary: the next byte is no continuation byte.
  return text.size() == kScheme.size() ||
         (static_cast<unsigned char>(text[kScheme.size()]) & 0xC0) != 0x80;
}

bool instance_folder(char (&out)[kInstancePathRoom]) {
  // An unset or relative value is skipped, and a folder that fails the checks falls through to the
  // temporary one.
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
    if (fits(std::snprintf(out, sizeof out, "%s/PeluClass", xdg)) && private_dir(out)) return true;
  }
  const char* tmp = std::getenv("TMPDIR");
  const char* base = tmp && *tmp == '/' ? tmp : "/tmp";
  // The user id keeps users apart in a shared folder, as in /tmp/peluclass-1000.
  const unsigned uid = ::getuid();
  if (fits(std::snprintf(out, sizeof out, "%s/peluclass-%u", base, uid)) && private_dir(out))
    return true;
  out[0] = '\0';
  return false;
}

bool instance_file(const char* folder, const char* name, char (&out)[kInstancePathRoom]) {
  const int n = std::snprintf(out, sizeof out, "%s/%s", folder, name);
  return n > 0 && static_cast<std::size_t>(n) < sizeof out;
}

int open_instance_lock(const char* folder) {
  char path[kInstancePathRoom];
  if (!instance_file(folder, "instance.lock", path)) return -1;
  // This only opens the file; taking the lock and closing the descriptor are the caller's part.
  // O_NOFOLLOW makes a link in its place fail.
  return ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

HandOver hand_over_link(const char* folder, std::string_view link, int wait_ms) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (!instance_file(folder, "instance.sock", address.sun_path) ||
      std::strlen(address.sun_path) >= sizeof address.sun_path)
    return HandOver::unreached;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return HandOver::unreached;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // A local stream connect completes at once or fails (nobody listening).
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return HandOver::unreached;
  // Big-endian length, then the bytes; a link past the receiver's cap is still sent, and refused.
  const auto n = static_cast<std::uint32_t>(link.size());
  // Shifted by hand, so the order does not depend on the machine: 300 bytes are sent as 0, 0, 1,
  // 44.
  const char header[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                          static_cast<char>(n >> 8), static_cast<char>(n)};
  // From here on a failure is `unanswered`, not `unreached`: the other side may already have some
  // or all of the link.
  if (!write_all(fd, header, sizeof header, wait_ms) ||
      !write_all(fd, link.data(), link.size(), wait_ms))
    return HandOver::unanswered;
  char answer = 0;
  const long long deadline = now_ms() + wait_ms;
  for (;;) {
    const ssize_t got = ::recv(fd, &answer, 1, MSG_DONTWAIT);
    // Either answer byte counts as answered; its value is not passed on. A peer that closes
    // without one gives 0 and ends as unanswered.
    if (got == 1) return HandOver::answered;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(fd, POLLIN, deadline))
      continue;
    return HandOver::unanswered;
  }
}

}  // namespace native
