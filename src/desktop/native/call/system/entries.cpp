// The host-free entries: the keep-awake switch and the alert beep.
#include "desktop/native/call/system/beep.hpp"
#include "desktop/native/call/system/keep_awake.hpp"
#include "desktop/native/call/wexa_call.h"

extern "C" {

void wexa_keep_awake(int on) {
  native::call::system::keep_awake(on != 0);
}

void wexa_beep(int kind) {
  native::call::system::beep(kind);
}

}  // extern "C"
