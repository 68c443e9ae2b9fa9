#pragma once
// A PulseAudio server of this test alone, with one null sink "rec", reached through
// PULSE_SERVER while it lives.
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace testing_support {

class SoundServer {
 public:
  SoundServer() {
    char pattern[] = "/tmp/pelu-sound-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    folder_ = pattern;
    const auto run = folder_ / "run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    const std::string socket = (folder_ / "native").string();
    pid_file_ = run / "pulse" / "pid";
    const std::string command =
        "XDG_RUNTIME_DIR='" + run.string() + "' pulseaudio -D -n --exit-idle-time=-1 "
        "--disallow-exit --use-pid-file=yes --load='module-native-protocol-unix "
        "auth-anonymous=1 socket=" + socket + "' --load='module-null-sink sink_name=rec "
        "rate=48000' --log-target=file:'" + (folder_ / "pulse.log").string() + "' >/dev/null 2>&1";
    server_ = "unix:" + socket;
    ::setenv("PULSE_SERVER", server_.c_str(), 1);
    if (std::system(command.c_str()) != 0) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (std::system("pactl info >/dev/null 2>&1") == 0) {
        ready_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the server's start-up
    }
  }
  ~SoundServer() {
    ::unsetenv("PULSE_SERVER");
    std::ifstream in(pid_file_);
    long pid = 0;
    if (in >> pid && pid > 1) ::kill(static_cast<pid_t>(pid), SIGTERM);
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  bool ready() const { return ready_; }

  // The server's playback streams, one line each ("pactl list sink-inputs").
  static std::string sink_inputs() {
    std::string text;
    if (FILE* out = ::popen("pactl list sink-inputs 2>/dev/null", "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
      ::pclose(out);
    }
    return text;
  }

 private:
  std::filesystem::path folder_;
  std::filesystem::path pid_file_;
  std::string server_;
  bool ready_ = false;
};

}  // namespace testing_support
