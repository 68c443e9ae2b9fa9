#pragma once
// The computer's cameras, microphones and speakers as GStreamer's device monitor sees them
// (V4L2 cameras; PulseAudio sources and sinks, which PipeWire also serves), kept current by the
// monitor's hot-plug messages, and the engine's choice of device per type.
#include <gst/gst.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/native/call/sdk.hpp"

namespace native::call::webrtc {

class GstDevices final : public DeviceManager {
 public:
  // Called on the monitor's own thread after a device came or went.
  using Changed = std::function<void(DeviceType type, bool added, const DeviceInfo& device)>;

  GstDevices();
  ~GstDevices() override;
  GstDevices(const GstDevices&) = delete;
  GstDevices& operator=(const GstDevices&) = delete;

  // Starts watching; false when no device provider could start (the lists then stay empty).
  bool start(Changed changed = {});

  std::vector<DeviceInfo> devices(DeviceType type) override;
  // The chosen device while it is attached; otherwise the system's default for audio and the
  // camera with the lowest id, or the empty text when the type has no device.
  std::string current_device(DeviceType type) override;
  // -1 for an id that is not attached; the choice is then unchanged.
  int set_current_device(DeviceType type, std::string_view id) override;
  void follow_system_default(DeviceType type, bool follow) override;

  // A new, floating source or sink element for the current device of the type; null when the
  // type has no device.
  GstElement* make_element(DeviceType type);

  // Probes every provider again: a sound server that died leaves its devices listed until then,
  // and one that came back is seen only then.
  void rescan();

  // Grows with every device that comes or goes.
  std::uint64_t generation() const { return generation_.load(); }

 private:
  struct Entry {
    DeviceType type;
    DeviceInfo info;
    bool is_default = false;
    GstDevice* device = nullptr;  // owned
  };
  static GstBusSyncReply on_message(GstBus* bus, GstMessage* message, gpointer self);
  // The entry for a device (holding a reference), false for one that is not listed.
  static bool describe(GstDevice* device, Entry& entry);
  void add(GstDevice* device);
  void remove(GstDevice* device);
  const Entry* current_locked(DeviceType type) const;

  GstDeviceMonitor* monitor_ = nullptr;
  Changed changed_;
  std::mutex lock_;
  std::vector<Entry> entries_;  // in the order the monitor reported them
  std::string chosen_[3];
  bool follow_default_[3] = {true, true, true};
  std::atomic<std::uint64_t> generation_{0};
};

}  // namespace native::call::webrtc
