// The class recorder is not part of this build: starts are refused and the status says so, in
// the form the recorder's own status takes.
#include "desktop/native/wexa.h"

namespace {
constexpr char kNotAvailable[] =
    R"({"active":false,"appAudioMs":0,"error":"录制功能不可用","frames":0,"lines":0,"micAudioMs":0,"restarts":0})";
}

extern "C" {
int wexa_recording_start(std::intptr_t, const char*, double, double, double, double, int) {
  return 0;
}
const char* wexa_recording_status() {
  return kNotAvailable;
}
void wexa_recording_set_crop(double, double, double, double) {}
void wexa_recording_stop() {}
}
