/*
 * Turns board actions into service calls for a joined class. Object changes are built as a path
 * plus a JSON body that names the revision the caller last saw, and they all leave through submit
 * on the realtime connection. Scene and ink are read over that same connection, while the class
 * stage goes through the control client as GET or POST requests. No state is kept here: failures
 * come back as the error text of the call that failed.
 */
#include "core/control/scene/objects.hpp"

#include "core/control/service_address.hpp"

namespace control::scene {
namespace {

// Joins collection, id and verb, so a material's placement becomes "materials/{id}/placement".
// Every kind other than material lands under "live-videos/".
std::string object_path(ObjectKind kind, const base::Uuid& id, std::string_view verb) {
  return std::string(kind == ObjectKind::material ? "materials/" : "live-videos/") +
         id.to_string() + "/" + std::string(verb);
}

// Common start of each object change; callers add their own fields to it. The revision stays a
// JSON string, so its text reaches the service unaltered.
Json revision_body(std::string_view expected_revision) {
  Json body = Json::object();
  body["expectedObjectRevision"] = std::string(expected_revision);
  return body;
}

// Building the path can itself fail, so both stage calls return that error before any request is
// made.
std::expected<std::string, std::string> stage_path(const room::RoomHandle& handle) {
  return tenant_path(handle.tenant, "sessions/" + path_segment(handle.session_id) + "/stage");
}

}  // namespace

Outcome submit(const room::RoomHandle& handle, std::string_view path, Json body) {
  return handle.realtime->submit(path, std::move(body));
}

Outcome set_placement(const room::RoomHandle& handle, ObjectKind kind, const base::Uuid& id,
                      std::string_view expected_revision, Json placement) {
  Json body = revision_body(expected_revision);
  body["placement"] = std::move(placement);
  return submit(handle, object_path(kind, id, "placement"), std::move(body));
}

Outcome remove_object(const room::RoomHandle& handle, ObjectKind kind, const base::Uuid& id,
                      std::string_view expected_revision) {
  return submit(handle, object_path(kind, id, "remove"), revision_body(expected_revision));
}

Outcome minimize_material(const room::RoomHandle& handle, const base::Uuid& id,
                          std::string_view expected_revision, bool minimized) {
  Json body = revision_body(expected_revision);
  body["minimized"] = minimized;
  return submit(handle, object_path(ObjectKind::material, id, "minimize"), std::move(body));
}

// State and position travel together, so a pause also carries the position, in milliseconds, at
// which it happened.
Outcome set_playback(const room::RoomHandle& handle, const base::Uuid& id,
                     std::string_view expected_revision, bool playing, std::uint64_t position_ms) {
  Json body = revision_body(expected_revision);
  body["playing"] = playing;
  body["positionMs"] = position_ms;
  return submit(handle, object_path(ObjectKind::material, id, "playback"), std::move(body));
}

std::expected<Json, std::string> read_scene(const room::RoomHandle& handle) {
  return handle.realtime->read_resource("scene");
}

std::expected<Json, std::string> read_ink(const room::RoomHandle& handle, const base::Uuid& id) {
  return handle.realtime->read_resource("ink/" + id.to_string());
}

std::expected<model::service::ClassStage, std::string> fetch_stage(const room::RoomHandle& handle) {
  auto path = stage_path(handle);
  if (!path) return std::unexpected(path.error());
  return handle.control.request<model::service::ClassStage>("GET", *path);
}

std::expected<model::service::ClassStage, std::string> set_stage(
    const room::RoomHandle& handle, model::preparation::LessonStage stage) {
  auto path = stage_path(handle);
  if (!path) return std::unexpected(path.error());
  // The stage is sent as its text form from as_str, not as the enum's number.
  Json body = Json::object();
  body["stage"] = model::preparation::as_str(stage);
  return handle.control.request<model::service::ClassStage>("POST", *path, body);
}

}  // namespace control::scene
