// The class recorder is not part of this build: every start is refused, and its reason becomes
// the last status, as a failed start of the recorder leaves it. Before any start the status is
// the recorder's initial one.
#include <mutex>
#include <string>

#include "desktop/native/wexa.h"

namespace {

constexpr char kNoWindowOrPath[] = "no window or path";
constexpr char kNotAvailable[] = "录制功能不可用";

std::mutex status_lock;
std::string last_error;  // guarded by status_lock; set by each refused start

// The status with "active" false and every count 0, keys in byte order. The error texts are
// our own constants, which need no JSON escaping.
std::string idle_status(const std::string& error) {
  return R"({"active":false,"appAudioMs":0,"error":")" + error +
         R"(","frames":0,"lines":0,"micAudioMs":0,"restarts":0})";
}

}  // namespace

extern "C" {
int wexa_recording_start(std::intptr_t window, const char* path, double, double, double, double,
                         int) {
  const bool usable = window != 0 && path != nullptr && *path != '\0';
  const std::lock_guard lock(status_lock);
  last_error = usable ? kNotAvailable : kNoWindowOrPath;
  return 0;
}

const char* wexa_recording_status() {
  thread_local std::string text;  // valid until this thread's next call
  const std::lock_guard lock(status_lock);
  text = idle_status(last_error);
  return text.c_str();
}

void wexa_recording_set_crop(double, double, double, double) {}
void wexa_recording_stop() {}
}
