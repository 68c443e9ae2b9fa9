#pragma once
// A private PulseAudio for the call's device tests, reached through PULSE_SERVER: one null sink
// (a speaker) and one null source (a microphone); more can be plugged and unplugged with pactl.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/control/temp_folder.hpp"

namespace testing_support {

class SoundServer {
 public:
  SoundServer() {
    const auto run = folder_.path() / "run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    const std::string socket = (folder_.path() / "native").string();
    pid_file_ = run / "pulse" / "pid";
    server_ = "unix:" + socket;
    ::setenv("PULSE_SERVER", server_.c_str(), 1);
    const std::string command =
        "XDG_RUNTIME_DIR='" + run.string() + "' pulseaudio -D -n --exit-idle-time=-1 "
        "--disallow-exit --use-pid-file=yes --load='module-native-protocol-unix "
        "auth-anonymous=1 socket=" + socket + "' --load='module-null-sink sink_name=desk "
        "sink_properties=device.description=Desk' --load='module-null-source "
        "source_name=mic description=Mic' --log-target=file:'" +
        (folder_.path() / "pulse.log").string() + "' >/dev/null 2>&1";
    ready_ = std::system(command.c_str()) == 0 && wait_for([] { return pactl("info") == 0; });
  }
  ~SoundServer() {
    stop();
    ::unsetenv("PULSE_SERVER");
  }
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  bool ready() const { return ready_; }

  // `pactl <args>` against this server; its exit status.
  static int pactl(const std::string& args) {
    return std::system(("pactl " + args + " >/dev/null 2>&1").c_str());
  }
  // Output of `pactl <args>`.
  static std::string pactl_output(const std::string& args) {
    std::string out;
    if (FILE* f = ::popen(("pactl " + args + " 2>/dev/null").c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, f) != nullptr) out += buffer;
      ::pclose(f);
    }
    return out;
  }

  // Ends the server as a crash would.
  void stop() {
    std::ifstream in(pid_file_);
    long pid = 0;
    if (in >> pid && pid > 1) {
      ::kill(static_cast<pid_t>(pid), SIGKILL);
      wait_for([pid] { return ::kill(static_cast<pid_t>(pid), 0) != 0; });
    }
    std::filesystem::remove(pid_file_);
  }

 private:
  template <class F>
  static bool wait_for(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling an outside process
    }
    return false;
  }

  TempFolder folder_;
  std::filesystem::path pid_file_;
  std::string server_;
  bool ready_ = false;
};

}  // namespace testing_support
