#pragma once
// A PulseAudio server of this test alone, reached through PULSE_SERVER while it lives: one null
// sink "rec" (a speaker, "Desk") and one null source "mic" (a microphone, "Mic"); more can be
// plugged and unplugged with pactl.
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
        "XDG_RUNTIME_DIR='" + run.string() +
        "' pulseaudio -D -n --exit-idle-time=-1 "
        "--disallow-exit --use-pid-file=yes --load='module-native-protocol-unix "
        "auth-anonymous=1 socket=" +
        socket +
        "' --load='module-null-sink sink_name=rec "
        "rate=48000 sink_properties=device.description=Desk' --load='module-null-source "
        "source_name=mic description=Mic' --log-target=file:'" +
        (folder_ / "pulse.log").string() + "' >/dev/null 2>&1";
    server_ = "unix:" + socket;
    ::setenv("PULSE_SERVER", server_.c_str(), 1);
    if (std::system(command.c_str()) != 0) return;
    ready_ = wait_for([] { return pactl("info") == 0; });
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
  // "unix:{socket}": what a child process is given as PULSE_SERVER.
  const std::string& server() const { return server_; }

  // The server's playback streams, one line each ("pactl list sink-inputs").
  static std::string sink_inputs() { return pactl_output("list sink-inputs"); }

  // `pactl <args>` against this server: its exit status, or what it printed.
  static int pactl(const std::string& args) {
    return std::system(("pactl " + args + " >/dev/null 2>&1").c_str());
  }
  static std::string pactl_output(const std::string& args) {
    std::string text;
    if (FILE* out = ::popen(("pactl " + args + " 2>/dev/null").c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
      ::pclose(out);
    }
    return text;
  }

  // Ends the server as a crash would.
  void stop() {
    std::ifstream in(pid_file_);
    long pid = 0;
    if (in >> pid && pid > 1) {
      ::kill(static_cast<pid_t>(pid), SIGKILL);
      wait_for([pid] { return ::kill(static_cast<pid_t>(pid), 0) != 0; });
    }
    std::error_code ec;
    std::filesystem::remove(pid_file_, ec);
  }

 private:
  template <class F>
  static bool wait_for(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // an outside process
    }
    return false;
  }

  std::filesystem::path folder_;
  std::filesystem::path pid_file_;
  std::string server_;
  bool ready_ = false;
};

}  // namespace testing_support
