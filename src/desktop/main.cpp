// peluclass: the desktop client.
#include <string>
#include <vector>

#include "desktop/app/entry.hpp"
#include "desktop/native/call/bridge.hpp"
#ifdef PELU_CALL_WEBRTC
#include "desktop/native/call/entries.hpp"
#include "desktop/native/call/webrtc/webrtc_call_sdk.hpp"
#include "desktop/native/call/webrtc/x11_capture.hpp"
#endif

int main(int argc, char** argv) {
  native::call::install_call_engine();
#ifdef PELU_CALL_WEBRTC
  // The engine sits above the call host, so the program puts the two together.
  native::call::webrtc::use_x11_capture("");  // screens and windows of $DISPLAY
  native::call::set_sdk_factory([]() -> std::shared_ptr<native::call::CallSdk> {
    if (!native::call::webrtc::WebRtcCallSdk::available()) return nullptr;
    return std::make_shared<native::call::webrtc::WebRtcCallSdk>(native::call::webrtc::Options{});
  });
#endif
  return app::main(std::vector<std::string>(argv, argv + argc));
}
