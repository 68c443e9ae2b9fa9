#include "desktop/workspace/room/live/writers.hpp"

#include "core/control/scene_replica/replica.hpp"

namespace workspace::room::live {

using base::json::Json;

namespace {

const Json& member(const Json& value, std::string_view key) {
  static const Json kNull;
  if (!value.is_object()) return kNull;
  const auto found = value.find(key);
  return found == value.end() ? kNull : *found;
}

const Json* participant_with_id(const Json& document, const Json& id) {
  const Json& participants = member(document, "participants");
  if (!participants.is_array() || id.is_null()) return nullptr;
  for (const Json& p : participants)
    if (member(p, "id") == id) return &p;
  return nullptr;
}

}  // namespace

Writers live_writers(const Json& document, std::string_view local_vendor_user_id) {
  Writers out;
  const Json& bindings = member(member(document, "mediaPlan"), "bindings");
  if (!bindings.is_array()) return out;
  for (const Json& binding : bindings) {
    const Json& vendor = member(binding, "vendorUserId");
    if (!vendor.is_string()) continue;
    const auto& name = vendor.get_ref<const std::string&>();
    if (name.empty() || name == local_vendor_user_id || out.contains(name)) continue;
    const Json* p = participant_with_id(document, member(binding, "participantId"));
    if (!p || member(*p, "status") != "present" || member(*p, "canWriteBoard") != true) continue;
    const Json& version = member(*p, "version");
    if (!version.is_string()) continue;
    const auto value = control::scene_replica::read_revision(version.get_ref<const std::string&>());
    if (value) out.emplace(name, *value);
  }
  return out;
}

const Json* participant_for_vendor_user(const Json& document, std::string_view vendor_user_id) {
  const Json& bindings = member(member(document, "mediaPlan"), "bindings");
  if (!bindings.is_array()) return nullptr;
  for (const Json& binding : bindings) {
    const Json& vendor = member(binding, "vendorUserId");
    if (vendor.is_string() && vendor.get_ref<const std::string&>() == vendor_user_id)
      return participant_with_id(document, member(binding, "participantId"));
  }
  return nullptr;
}

}  // namespace workspace::room::live
