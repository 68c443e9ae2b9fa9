/*
 * Joins the document's media bindings to its participants by id, to find who may write and which
 * record belongs to a vendor user. WritersCache keeps the last result and repeats the join only
 * for another document pointer or local id.
 */
#include "desktop/workspace/room/live/writers.hpp"

#include "core/control/scene_replica/replica.hpp"

namespace workspace::room::live {

using base::json::Json;
using base::json::member_or_null;

namespace {

// A null id finds nobody; otherwise a binding without an id would match a participant without one.
const Json* participant_with_id(const Json& document, const Json& id) {
  const Json& participants = member_or_null(document, "participants");
  if (!participants.is_array() || id.is_null()) return nullptr;
  for (const Json& p : participants)
    if (member_or_null(p, "id") == id) return &p;
  return nullptr;
}

}  // namespace

Writers live_writers(const Json& document, std::string_view local_vendor_user_id) {
  Writers out;
  const Json& bindings = member_or_null(member_or_null(document, "mediaPlan"), "bindings");
  if (!bindings.is_array()) return out;
  for (const Json& binding : bindings) {
    const Json& vendor = member_or_null(binding, "vendorUserId");
    if (!vendor.is_string()) continue;
    const auto& name = vendor.get_ref<const std::string&>();
    // The first binding that yields a writer wins. One that fails a later check adds nothing, so
    // another binding of the same name may still succeed.
    if (name.empty() || name == local_vendor_user_id || out.contains(name)) continue;
    const Json* p = participant_with_id(document, member_or_null(binding, "participantId"));
    if (!p || member_or_null(*p, "status") != "present" ||
        member_or_null(*p, "canWriteBoard") != true)
      continue;
    const Json& version = member_or_null(*p, "version");
    if (!version.is_string()) continue;
    const auto value = control::scene_replica::read_revision(version.get_ref<const std::string&>());
    if (value) out.emplace(name, *value);
  }
  return out;
}

const Writers& WritersCache::get(const std::shared_ptr<const Json>& document,
                                 std::string_view local_vendor_user_id) {
  // Documents are compared by pointer, so a change made in place would go unnoticed. The returned
  // reference shows new contents after the next reread.
  if (reads_ > 0 && document == document_ && local_vendor_user_id == local_) return writers_;
  document_ = document;
  local_ = local_vendor_user_id;
  writers_ = document ? live_writers(*document, local_vendor_user_id) : Writers{};
  ++reads_;
  return writers_;
}

const Json* participant_for_vendor_user(const Json& document, std::string_view vendor_user_id) {
  const Json& bindings = member_or_null(member_or_null(document, "mediaPlan"), "bindings");
  if (!bindings.is_array()) return nullptr;
  for (const Json& binding : bindings) {
    const Json& vendor = member_or_null(binding, "vendorUserId");
    // The first binding with this name decides, even if its participant is not found. Presence and
    // rights are not checked here.
    if (vendor.is_string() && vendor.get_ref<const std::string&>() == vendor_user_id)
      return participant_with_id(document, member_or_null(binding, "participantId"));
  }
  return nullptr;
}

}  // namespace workspace::room::live
