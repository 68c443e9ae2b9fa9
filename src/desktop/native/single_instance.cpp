#include "desktop/native/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>

#include "core/base/log.hpp"
#include "desktop/native/wexa.h"

namespace native {

namespace {

constexpr int kHandOffWaitMs = 3000;
constexpr std::string_view kScheme = "peluclass:";

std::mutex link_mutex;
std::string pending_link;  // guarded by link_mutex

bool private_dir(const std::filesystem::path& dir) {
  ::mkdir(dir.c_str(), 0700);  // an existing one is checked below like a new one
  struct stat st{};
  if (::lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

std::filesystem::path socket_path(const std::filesystem::path& dir) {
  return dir / "instance.sock";
}

// Big-endian length, then the bytes.
QByteArray frame(std::string_view link) {
  QByteArray out(4, '\0');
  const auto n = static_cast<std::uint32_t>(link.size());
  out[0] = static_cast<char>(n >> 24);
  out[1] = static_cast<char>(n >> 16);
  out[2] = static_cast<char>(n >> 8);
  out[3] = static_cast<char>(n);
  out.append(link.data(), static_cast<qsizetype>(link.size()));
  return out;
}

bool read_exactly(QLocalSocket& socket, qsizetype count, QByteArray& into) {
  while (socket.bytesAvailable() < count)
    if (!socket.waitForReadyRead(kHandOffWaitMs)) return false;
  into = socket.read(count);
  return into.size() == count;
}

// One hand-over: a link (or none) and a request to show the main window.
void receive(QLocalSocket& socket) {
  QByteArray header;
  bool stored = false;
  if (read_exactly(socket, 4, header)) {
    const auto* h = reinterpret_cast<const unsigned char*>(header.constData());
    const std::uint32_t n = (std::uint32_t{h[0]} << 24) | (std::uint32_t{h[1]} << 16) |
                            (std::uint32_t{h[2]} << 8) | std::uint32_t{h[3]};
    QByteArray body;
    if (n >= 1 && n <= kMaxDeepLinkBytes && read_exactly(socket, n, body)) {
      const std::string_view link(body.constData(), static_cast<std::size_t>(body.size()));
      if (has_link_scheme(link) && link.find('\0') == std::string_view::npos) {
        std::lock_guard lock(link_mutex);
        pending_link.assign(link);  // a newer link replaces one not yet taken
        stored = true;
      }
    }
  }
  wexa_tray_set_request(1);
  socket.write(stored ? "1" : "0", 1);
  socket.waitForBytesWritten(kHandOffWaitMs);
  socket.disconnectFromServer();
}

// The first instance's listener; it runs until the process ends.
bool start_listener(const std::filesystem::path& path) {
  std::promise<bool> listening;
  auto ready = listening.get_future();
  QThread* thread = QThread::create([path, &listening] {
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(QString::fromStdString(path.string()));  // a stale socket
    const bool ok = server.listen(QString::fromStdString(path.string()));
    listening.set_value(ok);
    if (!ok) return;
    for (;;) {
      if (!server.waitForNewConnection(-1)) continue;
      while (QLocalSocket* socket = server.nextPendingConnection()) {
        receive(*socket);
        delete socket;
      }
    }
  });
  static QThread* listener = thread;  // never joined: it lives as long as the process
  listener->start();
  return ready.get();
}

}  // namespace

bool has_link_scheme(std::string_view text) {
  if (text.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  // The prefix must end on a character boundary: the next byte is no continuation byte.
  return text.size() == kScheme.size() ||
         (static_cast<unsigned char>(text[kScheme.size()]) & 0xC0) != 0x80;
}

std::optional<std::filesystem::path> runtime_dir() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
    const std::filesystem::path dir = std::filesystem::path(xdg) / "PeluClass";
    if (private_dir(dir)) return dir;
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path base = tmp && *tmp == '/' ? tmp : "/tmp";
  const std::filesystem::path dir = base / ("peluclass-" + std::to_string(::getuid()));
  if (private_dir(dir)) return dir;
  return std::nullopt;
}

}  // namespace native

extern "C" int wexa_single_instance(const char* link) {
  static int answer = -1;  // once per process
  if (answer >= 0) return answer;
  const auto dir = native::runtime_dir();
  if (!dir) {
    base::log::warn("desktop::native", "no private runtime folder: running without one instance");
    return answer = 1;
  }
  const int lock =
      ::open((*dir / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) return answer = 1;
  if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {  // held until the process ends
    if (!native::start_listener(native::socket_path(*dir)))
      base::log::warn("desktop::native", "single-instance socket could not listen");
    return answer = 1;
  }
  ::close(lock);
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(native::socket_path(*dir).string()));
  if (socket.waitForConnected(native::kHandOffWaitMs)) {
    socket.write(native::frame(link ? std::string_view(link) : std::string_view()));
    if (socket.waitForBytesWritten(native::kHandOffWaitMs))
      socket.waitForReadyRead(native::kHandOffWaitMs);  // the running copy's answer
  }
  return answer = 0;
}

extern "C" int wexa_take_deep_link(char* buffer, std::uint32_t capacity) {
  std::lock_guard lock(native::link_mutex);
  if (native::pending_link.empty() || !buffer || capacity < native::pending_link.size()) return 0;
  std::memcpy(buffer, native::pending_link.data(), native::pending_link.size());
  const int n = static_cast<int>(native::pending_link.size());
  native::pending_link.clear();
  return n;
}
