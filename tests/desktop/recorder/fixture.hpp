#pragma once
// Helpers of the recorder tests: synthetic window pictures, a bounded wait for a condition
// that another thread makes true, the boxes of an MP4 file, and a private sound server.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/control/temp_folder.hpp"
#include "desktop/native/recorder/frame_tap.hpp"

namespace recorder_fixture {

// A window known to the recorder only through the frames handed to it.
constexpr std::intptr_t kWindow = 0x5e551;

inline QImage halves(int w, int h, QColor left, QColor right) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  p.fillRect(0, 0, w / 2, h, left);
  p.fillRect(w / 2, 0, w - w / 2, h, right);
  return image;
}

// Publishes frames of kWindow for one scope; the window ends with it.
struct SyntheticWindow {
  explicit SyntheticWindow(std::intptr_t id = kWindow) : id(id) {
    const QImage none;
    native::recorder::frame_tap::publish(id, &none);  // known, nothing drawn yet
  }
  ~SyntheticWindow() { native::recorder::frame_tap::publish(id, nullptr); }
  void show(const QImage& image) const { native::recorder::frame_tap::publish(id, &image); }
  std::intptr_t id;
};

// Waits for `done` to hold, polling; false after `limit`.
inline bool wait_for(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Box {
  std::string type;
  std::uint64_t offset, size;
};
// The complete top-level boxes from the start of the bytes.
inline std::vector<Box> boxes(const std::string& bytes) {
  std::vector<Box> out;
  std::uint64_t at = 0;
  while (at + 8 <= bytes.size()) {
    std::uint64_t size = 0;
    for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<unsigned char>(bytes[at + i]);
    if (size < 8 || at + size > bytes.size()) break;
    out.push_back({bytes.substr(at + 4, 4), at, size});
    at += size;
  }
  return out;
}

// A PulseAudio server of our own with one null sink, reached through PULSE_SERVER.
class PrivateSoundServer {
 public:
  PrivateSoundServer() {
    const auto run = folder_.path() / "run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    socket_ = (folder_.path() / "native").string();
    const std::string command =
        "XDG_RUNTIME_DIR='" + run.string() +
        "' pulseaudio -D -n --exit-idle-time=-1 "
        "--disallow-exit --use-pid-file=yes --load='module-native-protocol-unix "
        "auth-anonymous=1 socket=" +
        socket_ +
        "' --load='module-null-sink sink_name=rec "
        "rate=48000'";
    command_ = command;
    pid_file_ = run / "pulse" / "pid";
    server_ = "unix:" + socket_;
    ::setenv("PULSE_SERVER", server_.c_str(), 1);
    ready_ = launch();
  }
  ~PrivateSoundServer() {
    ::unsetenv("PULSE_SERVER");
    if (const long pid = server_pid(); pid > 1) ::kill(static_cast<pid_t>(pid), SIGTERM);
  }
  // Kills the server as a crash would, and starts it again on the same socket.
  bool restart() {
    const long pid = server_pid();
    if (pid <= 1) return false;
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    if (!wait_for([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; })) return false;
    std::filesystem::remove(pid_file_);
    return ready_ = launch();
  }
  bool ready() const { return ready_; }
  const std::string& server() const { return server_; }

 private:
  bool launch() {
    const std::string command =
        command_ + " --log-target=file:'" +
        (folder_.path() / ("pulse" + std::to_string(++launches_) + ".log")).string() +
        "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    const std::string info = "pactl info >/dev/null 2>&1";
    return wait_for([&] { return std::system(info.c_str()) == 0; }, std::chrono::seconds(10));
  }
  long server_pid() const {
    std::ifstream in(pid_file_);
    long pid = 0;
    return in >> pid ? pid : 0;
  }

  TempFolder folder_;
  std::string command_;
  int launches_ = 0;
  std::string socket_, server_;
  std::filesystem::path pid_file_;
  bool ready_ = false;
};

}  // namespace recorder_fixture
