/*
 * Keeps the application to one running instance and passes deep links to it. The process that gets
 * the file lock starts a listener thread on a local socket; a later one sends its link there and
 * is told to quit. The listener stores the link under a mutex until the application takes it.
 */
#include "desktop/native/single_instance.hpp"

#include <sys/file.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cstring>
#include <future>
#include <mutex>
#include <string>

#include "core/base/log.hpp"
#include "desktop/native/wexa.h"

namespace native {

namespace {

constexpr int kHandOffWaitMs = 3000;

std::mutex link_mutex;
std::string pending_link;  // guarded by link_mutex

// The limit applies to each wait for more data, not to the whole read.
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
    // The length comes first, highest byte in front: 0, 0, 1, 2 means 258. It is checked before
    // the body is read, so an oversized one is not waited for.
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
  // The window is requested even without a usable link, since starting the application again
  // should bring it forward.
  wexa_tray_set_request(1);
  socket.write(stored ? "1" : "0", 1);
  socket.waitForBytesWritten(kHandOffWaitMs);
  socket.disconnectFromServer();
}

// The first instance's listener; it runs until the process ends.
bool start_listener(const std::string& path) {
  std::promise<bool> listening;
  auto ready = listening.get_future();
  // The path is copied because the thread outlives this call; the promise is borrowed, as the
  // caller waits below until it is set. The server is created in the thread that uses it, and its
  // blocking waits need no event loop.
  QThread* thread = QThread::create([path, &listening] {
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    // Only the holder of the instance lock gets here, so the socket removed is a leftover and not
    // that of a running instance.
    QLocalServer::removeServer(QString::fromStdString(path));  // a stale socket
    const bool ok = server.listen(QString::fromStdString(path));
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

}  // namespace native

// Returns 1 when this process should go on and 0 when another instance is running. Trouble with
// the folder, the lock file or the listener also gives 1, so it cannot keep the application from
// starting.
extern "C" int wexa_single_instance(const char* link) {
  static int answer = -1;  // once per process
  if (answer >= 0) return answer;
  char dir[native::kInstancePathRoom];
  if (!native::instance_folder(dir)) {
    base::log::warn("desktop::native", "no private runtime folder: running without one instance");
    return answer = 1;
  }
  const int lock = native::open_instance_lock(dir);
  if (lock < 0) return answer = 1;
  // The descriptor stays open on purpose: the system drops the lock when the process ends, even
  // after a crash.
  if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {  // held until the process ends
    char socket[native::kInstancePathRoom];
    if (!native::instance_file(dir, "instance.sock", socket) || !native::start_listener(socket))
      base::log::warn("desktop::native", "single-instance socket could not listen");
    return answer = 1;
  }
  ::close(lock);
  (void)native::hand_over_link(dir, link ? std::string_view(link) : std::string_view(),
                               native::kHandOffWaitMs);
  // The answer is the same when the hand-over fails.
  return answer = 0;
}

extern "C" int wexa_take_deep_link(char* buffer, std::uint32_t capacity) {
  std::lock_guard lock(native::link_mutex);
  // A buffer that is too small leaves the link waiting for another try. The copy has no
  // terminating zero; the returned length marks its end.
  if (native::pending_link.empty() || !buffer || capacity < native::pending_link.size()) return 0;
  std::memcpy(buffer, native::pending_link.data(), native::pending_link.size());
  const int n = static_cast<int>(native::pending_link.size());
  native::pending_link.clear();
  return n;
}
