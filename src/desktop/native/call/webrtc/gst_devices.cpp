/*
 * Keeps a list of the attached cameras, microphones and speakers, and turns the current one of a
 * type into a GStreamer element. The device monitor feeds the list twice over: start and rescan
 * read what is attached, and bus messages bring later changes through add and remove. Each entry
 * in the list owns one reference to its device. The list and the choices are guarded by one lock,
 * which is released before the change callback runs, so the callback may ask for the devices
 * again.
 */
#include "desktop/native/call/webrtc/gst_devices.hpp"

#include <algorithm>
#include <cstring>

namespace native::call::webrtc {
namespace {

// The same class names serve as the monitor's filters and as the test that sorts a device into a
// type, so the two cannot drift apart.
constexpr const char* type_class(DeviceType type) {
  switch (type) {
    case DeviceType::camera:
      return "Video/Source";
    case DeviceType::microphone:
      return "Audio/Source";
    case DeviceType::speaker:
      return "Audio/Sink";
  }
  return "";
}

bool type_of(GstDevice* device, DeviceType& type) {
  for (DeviceType t : {DeviceType::camera, DeviceType::microphone, DeviceType::speaker}) {
    if (gst_device_has_classes(device, type_class(t))) {
      type = t;
      return true;
    }
  }
  return false;
}

std::string text_property(GstDevice* device, const char* name) {
  // Only some providers' devices have a given property, and g_object_get warns about an unknown
  // one, so its presence is checked first.
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), name) == nullptr) return {};
  gchar* value = nullptr;
  g_object_get(device, name, &value, nullptr);
  std::string text = value != nullptr ? value : "";
  g_free(value);
  return text;
}

// A stable id per provider: the sound server's own name of a source or sink, the V4L2 node's
// path, PipeWire's node name; the shown name as a last resort.
std::string id_of(GstDevice* device, const GstStructure* props) {
  std::string id = text_property(device, "internal-name");
  if (!id.empty()) return id;
  if (props != nullptr) {
    for (const char* key : {"device.path", "api.v4l2.path", "node.name", "object.path"}) {
      const gchar* v = gst_structure_get_string(props, key);
      if (v != nullptr && *v != '\0') return v;
    }
  }
  gchar* name = gst_device_get_display_name(device);
  std::string text = name != nullptr ? name : "";
  g_free(name);
  return text;
}

}  // namespace

GstDevices::GstDevices() = default;

// The sync handler holds a bare pointer to this object, so it is taken off the bus before the
// monitor and the entries are let go.
GstDevices::~GstDevices() {
  if (monitor_ != nullptr) {
    gst_device_monitor_stop(monitor_);
    GstBus* bus = gst_device_monitor_get_bus(monitor_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(monitor_);
  }
  for (Entry& e : entries_) gst_object_unref(e.device);
}

bool GstDevices::start(Changed changed) {
  if (monitor_ != nullptr) return true;
  // Set before the handler is installed, because add and remove read the callback without the
  // lock.
  changed_ = std::move(changed);
  monitor_ = gst_device_monitor_new();
  for (DeviceType t : {DeviceType::camera, DeviceType::microphone, DeviceType::speaker}) {
    gst_device_monitor_add_filter(monitor_, type_class(t), nullptr);
  }
  GstBus* bus = gst_device_monitor_get_bus(monitor_);
  // Installed before the monitor starts, so a device plugged in between the start and the listing
  // is not missed. One that arrives both ways is entered once, as add skips duplicates.
  gst_bus_set_sync_handler(bus, &GstDevices::on_message, this, nullptr);
  gst_object_unref(bus);
  if (!gst_device_monitor_start(monitor_)) return false;
  // What was attached before the start; the hot-plug messages bring the rest.
  GList* list = gst_device_monitor_get_devices(monitor_);
  for (GList* l = list; l != nullptr; l = l->next) add(GST_DEVICE(l->data));
  g_list_free_full(list, gst_object_unref);
  return true;
}

// Restarts the monitor so that the providers look afresh, then reports only the difference: with A
// and B before and B and C after, A is reported removed, C added, and B not at all. If the restart
// fails, the new list is empty and the old devices are reported as removed.
void GstDevices::rescan() {
  if (monitor_ == nullptr) return;
  gst_device_monitor_stop(monitor_);
  // Readers keep the old list until the new one is complete.
  std::vector<Entry> now;
  if (gst_device_monitor_start(monitor_)) {
    GList* list = gst_device_monitor_get_devices(monitor_);
    for (GList* l = list; l != nullptr; l = l->next) {
      Entry e;
      if (describe(GST_DEVICE(l->data), e)) now.push_back(e);
    }
    g_list_free_full(list, gst_object_unref);
  }
  const auto same = [](const Entry& a, const Entry& b) {
    return a.type == b.type && a.info.id == b.info.id;
  };
  std::vector<Entry> before;
  std::vector<Entry> after;
  {
    const std::lock_guard guard(lock_);
    before.swap(entries_);
    for (Entry& e : now) {
      if (std::any_of(entries_.begin(), entries_.end(),
                      [&](const Entry& o) { return same(o, e); })) {
        // A device listed twice keeps its first entry; the reference that describe took for the
        // second has to be given back.
        gst_object_unref(e.device);
      } else {
        entries_.push_back(e);
      }
    }
    // A plain copy for the comparison after the lock is released. The references stay with
    // entries_, so nothing is released through this one.
    after = entries_;
  }
  generation_.fetch_add(1);
  if (changed_) {
    for (const Entry& e : before) {
      if (std::none_of(after.begin(), after.end(), [&](const Entry& n) { return same(n, e); })) {
        changed_(e.type, false, e.info);
      }
    }
    for (const Entry& e : after) {
      if (std::none_of(before.begin(), before.end(), [&](const Entry& b) { return same(b, e); })) {
        changed_(e.type, true, e.info);
      }
    }
  }
  for (Entry& e : before) gst_object_unref(e.device);
}

// Runs on whichever thread posts the message, not on a main loop. A handler that answers
// GST_BUS_DROP has to release the message itself, and the parse calls return references of their
// own, so the devices are released here too.
GstBusSyncReply GstDevices::on_message(GstBus*, GstMessage* message, gpointer self) {
  auto* devices = static_cast<GstDevices*>(self);
  GstDevice* device = nullptr;
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_DEVICE_ADDED:
      gst_message_parse_device_added(message, &device);
      devices->add(device);
      break;
    case GST_MESSAGE_DEVICE_REMOVED:
      gst_message_parse_device_removed(message, &device);
      devices->remove(device);
      break;
    // A changed device is treated as the old one leaving and the new one arriving, so listeners
    // hear a removal and then an addition.
    case GST_MESSAGE_DEVICE_CHANGED: {
      GstDevice* old = nullptr;
      gst_message_parse_device_changed(message, &device, &old);
      if (old != nullptr) {
        devices->remove(old);
        gst_object_unref(old);
      }
      devices->add(device);
      break;
    }
    default:
      break;
  }
  if (device != nullptr) gst_object_unref(device);
  gst_message_unref(message);
  return GST_BUS_DROP;
}

// On true the entry holds a new reference to the device, which the caller must release or store.
// On false none was taken.
bool GstDevices::describe(GstDevice* device, Entry& entry) {
  if (device == nullptr || !type_of(device, entry.type)) return false;
  GstStructure* props = gst_device_get_properties(device);
  if (props != nullptr) {
    const gchar* cls = gst_structure_get_string(props, "device.class");
    // A sink's monitor is no microphone.
    if (entry.type == DeviceType::microphone && cls != nullptr &&
        std::strcmp(cls, "monitor") == 0) {
      gst_structure_free(props);
      return false;
    }
    gboolean is_default = FALSE;
    if (gst_structure_get_boolean(props, "is-default", &is_default)) entry.is_default = is_default;
  }
  entry.info.id = id_of(device, props);
  if (props != nullptr) gst_structure_free(props);
  gchar* name = gst_device_get_display_name(device);
  entry.info.name = name != nullptr ? name : "";
  g_free(name);
  entry.device = GST_DEVICE(gst_object_ref(device));
  return true;
}

void GstDevices::add(GstDevice* device) {
  Entry entry;
  if (!describe(device, entry)) return;
  // The reference from describe is dropped at once, so the return for a duplicate below has
  // nothing to clean up. The one the list owns is taken just before the entry is stored.
  gst_object_unref(entry.device);
  entry.device = nullptr;
  {
    const std::lock_guard guard(lock_);
    for (const Entry& e : entries_) {
      if (e.device == device || (e.type == entry.type && e.info.id == entry.info.id)) return;
    }
    // A type has one default at a time here, so a newcomer marked as default takes the mark from
    // the others.
    if (entry.is_default) {
      for (Entry& e : entries_) {
        if (e.type == entry.type) e.is_default = false;
      }
    }
    entry.device = GST_DEVICE(gst_object_ref(device));
    entries_.push_back(entry);
  }
  generation_.fetch_add(1);
  if (changed_) changed_(entry.type, true, entry.info);
}

void GstDevices::remove(GstDevice* device) {
  Entry gone;
  {
    const std::lock_guard guard(lock_);
    // Found by the device object itself, not by id. A device that add turned away, such as a
    // sink's monitor, is not in the list, so its removal passes silently.
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& e) { return e.device == device; });
    if (it == entries_.end()) return;
    gone = *it;
    entries_.erase(it);
  }
  generation_.fetch_add(1);
  // The copy took over the erased entry's reference, which is released here, outside the lock.
  gst_object_unref(gone.device);
  if (changed_) changed_(gone.type, false, gone.info);
}

std::vector<DeviceInfo> GstDevices::devices(DeviceType type) {
  const std::lock_guard guard(lock_);
  std::vector<DeviceInfo> out;
  for (const Entry& e : entries_) {
    if (e.type == type) out.push_back(e.info);
  }
  return out;
}

// Call with lock_ held; the pointer is good only until the lock is released. The chosen device
// wins while attached, for audio only when the system default is not followed. If it is unplugged,
// the fallback steps in, and the choice applies again when it returns. Camera ids compare as text,
// so "/dev/video0" comes before "/dev/video2", but so does "/dev/video10".
const GstDevices::Entry* GstDevices::current_locked(DeviceType type) const {
  const auto t = static_cast<int>(type);
  const Entry* fallback = nullptr;
  for (const Entry& e : entries_) {
    if (e.type != type) continue;
    if (!chosen_[t].empty() && e.info.id == chosen_[t] &&
        (type == DeviceType::camera || !follow_default_[t])) {
      return &e;
    }
    // Audio: the server's default, else the first; cameras: the lowest id.
    if (fallback == nullptr) {
      fallback = &e;
    } else if (type == DeviceType::camera ? e.info.id < fallback->info.id
                                          : e.is_default && !fallback->is_default) {
      fallback = &e;
    }
  }
  return fallback;
}

std::string GstDevices::current_device(DeviceType type) {
  const std::lock_guard guard(lock_);
  const Entry* e = current_locked(type);
  return e != nullptr ? e->info.id : std::string();
}

// Only an attached device can be chosen; otherwise the answer is -1 and the earlier choice stands.
// A choice made while audio follows the default is kept and takes effect once following ends.
int GstDevices::set_current_device(DeviceType type, std::string_view id) {
  const std::lock_guard guard(lock_);
  const bool attached = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.type == type && e.info.id == id;
  });
  if (!attached) return -1;
  chosen_[static_cast<int>(type)] = std::string(id);
  return 0;
}

void GstDevices::follow_system_default(DeviceType type, bool follow) {
  if (type == DeviceType::camera) return;
  const std::lock_guard guard(lock_);
  follow_default_[static_cast<int>(type)] = follow;
}

// The extra reference keeps the device alive if it is unplugged after the lock is released, and
// lets the element be made without holding up readers of the list. Null when no device of the type
// is attached.
GstElement* GstDevices::make_element(DeviceType type) {
  GstDevice* device = nullptr;
  {
    const std::lock_guard guard(lock_);
    if (const Entry* e = current_locked(type)) device = GST_DEVICE(gst_object_ref(e->device));
  }
  if (device == nullptr) return nullptr;
  GstElement* element = gst_device_create_element(device, nullptr);
  gst_object_unref(device);
  return element;
}

}  // namespace native::call::webrtc
