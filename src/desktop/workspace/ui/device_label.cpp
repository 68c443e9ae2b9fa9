/*
 * Chooses the text of a device row in three steps: the name the status lists for the selected
 * device, else the stored name, else a generic default ending in the kind's noun. Each kind reads
 * its own pair of status keys, and absent or wrongly typed JSON leads on to the next step instead
 * of failing.
 */
#include "desktop/workspace/ui/device_label.hpp"

namespace workspace::ui {
namespace {

struct KindKeys {
  const char* selected;
  const char* list;
  const char* noun;
};

KindKeys keys(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::camera:
      return {"cameraSelectedId", "cameraDevices", "摄像头"};
    case DeviceKind::microphone:
      return {"micSelectedId", "micDevices", "麦克风"};
    // Leaves the switch for the shared return below, so a value outside the enum also gets the
    // speaker keys.
    case DeviceKind::speaker:
      break;
  }
  return {"speakerSelectedId", "speakerDevices", "扬声器"};
}

}  // namespace

std::string device_label(const nlohmann::ordered_json& status, DeviceKind kind,
                         std::string_view chosen_id, std::string_view stored_name) {
  const KindKeys k = keys(kind);
  std::string selected;
  if (status.is_object()) {
    const auto it = status.find(k.selected);
    if (it != status.end() && it->is_string()) selected = it->get<std::string>();
    const auto list = status.find(k.list);
    if (list != status.end() && list->is_array()) {
      for (const auto& device : *list) {
        if (!device.is_object()) continue;
        const auto id = device.find("id");
        if (id == device.end() || !id->is_string() ||
            id->get_ref<const std::string&>() != selected) {
          continue;
        }
        const auto name = device.find("name");
        // The selected device was found but has no usable name, so the search ends and the stored
        // name is tried.
        if (name == device.end() || !name->is_string()) break;
        const std::string& n = name->get_ref<const std::string&>();
        // A microphone "X" with no chosen id reads "X（系统默认）"; a camera never gets this suffix.
        if (kind != DeviceKind::camera && chosen_id.empty()) return n + "（系统默认）";
        return n;
      }
    }
  }
  if (!stored_name.empty()) return std::string(stored_name);
  return std::string("系统默认") + k.noun;
}

}  // namespace workspace::ui
