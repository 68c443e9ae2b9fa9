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
        "XDG_RUNTIME_DIR='" + run.string() + "' pulseaudio -D -n --exit-idle-time=-1 "
        "--disallow-exit --use-pid-file=yes --log-target=file:'" +
        (folder_.path() / "pulse.log").string() + "' --load='module-native-protocol-unix "
        "auth-anonymous=1 socket=" + socket_ + "' --load='module-null-sink sink_name=rec "
        "rate=48000' >/dev/null 2>&1";
    pid_file_ = run / "pulse" / "pid";
    if (std::system(command.c_str()) != 0) return;
    server_ = "unix:" + socket_;
    ::setenv("PULSE_SERVER", server_.c_str(), 1);
    const std::string info = "pactl info >/dev/null 2>&1";
    ready_ = wait_for([&] { return std::system(info.c_str()) == 0; }, std::chrono::seconds(10));
  }
  ~PrivateSoundServer() {
    ::unsetenv("PULSE_SERVER");
    std::ifstream in(pid_file_);
    long pid = 0;
    if (in >> pid && pid > 1) ::kill(static_cast<pid_t>(pid), SIGTERM);
  }
  bool ready() const { return ready_; }
  const std::string& server() const { return server_; }

 private:
  TempFolder folder_;
  std::string socket_, server_;
  std::filesystem::path pid_file_;
  bool ready_ = false;
};

}  // namespace recorder_fixture
