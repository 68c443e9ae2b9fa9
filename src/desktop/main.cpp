// peluclass: the desktop client.
#include <memory>
#include <string>
#include <vector>

#include "desktop/app/entry.hpp"
#include "desktop/app/root_view.hpp"
#include "desktop/native/call/entries.hpp"
#include "desktop/native/wexa.h"
#include "desktop/scene/text/text_ui_check.hpp"
#ifdef PELU_CALL_WEBRTC
#include "desktop/native/call/webrtc/webrtc_call_sdk.hpp"
#include "desktop/native/call/webrtc/x11_capture.hpp"
#endif

int main(int argc, char** argv) {
  app::set_board_check_starter(&scene::text::start_board_check);
  // The call hosts' engine (a host without one reports "SDK_MISSING") and their window probe.
  native::call::set_window_probe(
      [](std::intptr_t window) { return wexa_window_is_visible(window) == 1; });
#ifdef PELU_CALL_WEBRTC
  // The engine sits above the call host, so the program puts the two together.
  native::call::webrtc::use_x11_capture("");  // screens and windows of $DISPLAY
  native::call::set_sdk_factory([]() -> std::shared_ptr<native::call::CallSdk> {
    if (!native::call::webrtc::WebRtcCallSdk::available()) return nullptr;
    return std::make_shared<native::call::webrtc::WebRtcCallSdk>(
        native::call::webrtc::Options{});
  });
#endif
  return app::main(std::vector<std::string>(argv, argv + argc));
}
