#pragma once
// A call room on a Janus of this test (in the media namespace) with a second participant in it,
// sending synthetic camera and tone over the same engine, its host polled as the desktop polls
// its own for as long as the room lives. The program under test joins with the development
// credentials file that `environment` writes.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/rtc_auth/user_sig.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/host.hpp"
#include "desktop/native/call/webrtc/engine/webrtc_call_sdk.hpp"
#include "desktop/native/call/wexa_call.h"
#include "janus/janus_child.hpp"
#include "support/call/media_namespace.hpp"

namespace testing_support {

class TestRoom {
 public:
  TestRoom(std::string room, std::string pin) : room_(std::move(room)), pin_(std::move(pin)) {}
  TestRoom(const TestRoom&) = delete;
  TestRoom& operator=(const TestRoom&) = delete;
  ~TestRoom() {
    poller_ = {};
    if (peer_ != nullptr) wexa_rtc_destroy_host(peer_);
    janus_.stop();
  }

  // Janus and the room; no participant yet.
  bool start(std::string* why) {
    janus_child::Config config;
    config.address = kMediaAddress;
    config.interface_name = kMediaInterface;
    config.template_dir = JANUS_TEMPLATE_DIR;
    config.token_auth = false;  // the development signature, no token of this server
    return janus_.start(config, why) && janus_.create_room(room_, pin_, why);
  }

  // The second participant, "second", in the room before the program comes.
  void add_peer() {
    const std::string url = janus_.url();
    peer_ = native::call::create_host(
        1,
        [url] {
          return std::make_shared<native::call::webrtc::engine::WebRtcCallSdk>(
              native::call::webrtc::engine::Options{url});
        },
        base::system_clock());
    wexa_rtc_enter_room(peer_, 1, "second", "", room_.c_str(), pin_.c_str(), 1, 0, 1, 1);
    poller_ = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        const auto status = nlohmann::json::parse(wexa_rtc_status(peer_), nullptr, false);
        if (status.is_object()) {
          if (status.value("remotePresent", false))
            other_came_ = true;
          else if (other_came_)
            other_left_ = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }

  // The second participant saw someone come, and then saw them leave.
  bool other_left() const { return other_left_; }
  void forget_others() { other_came_ = other_left_ = false; }

  // The program's environment: its credentials file in `folder` (a short-lived signature made
  // here, so the file carries no secret key, and the room's pin), the room and its server.
  std::map<std::string, std::string> environment(const std::filesystem::path& folder,
                                                 const std::string& user) const {
    std::filesystem::create_directories(folder);
    const auto file = folder / "trtc.env";
    const std::string sig =
        rtc_auth::make_user_sig("test-room-secret-51e0ab", user, 1400000001,
                                static_cast<std::uint64_t>(std::time(nullptr)), 3600);
    std::ofstream(file) << "TRTC_SDK_APP_ID=1400000001\nTRTC_USER_ID=" << user
                        << "\nTRTC_USER_SIG=" << sig << "\nTRTC_PRIVATE_MAP_KEY=" << pin_ << "\n";
    return {{"WEXA_TRTC_ENV", file.string()},
            {"WEXA_RTC_TEST_ROOM", room_},
            {"WEXA_RTC_TEST_SIGNALLING", janus_.url()}};
  }

  janus_child::JanusServer& janus() { return janus_; }

 private:
  std::string room_, pin_;
  janus_child::JanusServer janus_;
  native::call::Host* peer_ = nullptr;
  std::atomic<bool> other_came_ = false, other_left_ = false;
  std::jthread poller_;
};

}  // namespace testing_support
