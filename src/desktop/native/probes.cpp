// Probes of components this build does not carry yet (the call layer): they answer honestly that
// the component is missing.
#include "desktop/native/wexa.h"

extern "C" {
int wexa_rtc_probe_sdk() {
  return 0;
}
}
