#pragma once
// Board object operations of a joined class: each is one realtime submission that waits for the
// service's receipt, so callers run them in background tasks. Failures are the submission's texts.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/control/room/room_client.hpp"
#include "core/model/preparation.hpp"
#include "core/model/service/class_entry.hpp"

namespace control::scene {

using base::json::Json;
using Outcome = std::expected<Json, std::string>;

enum class ObjectKind { material, live_video };

// The revision is sent as the text read from the document, never as a number.
Outcome set_placement(const room::RoomHandle& handle, ObjectKind kind, const base::Uuid& id,
                      std::string_view expected_revision, Json placement);
Outcome remove_object(const room::RoomHandle& handle, ObjectKind kind, const base::Uuid& id,
                      std::string_view expected_revision);
Outcome minimize_material(const room::RoomHandle& handle, const base::Uuid& id,
                          std::string_view expected_revision, bool minimized);
Outcome set_playback(const room::RoomHandle& handle, const base::Uuid& id,
                     std::string_view expected_revision, bool playing, std::uint64_t position_ms);
// Any other board operation, path and body as the caller built them.
Outcome submit(const room::RoomHandle& handle, std::string_view path, Json body);

// Copies of the shared document's "scene" and "ink/{id}".
std::expected<Json, std::string> read_scene(const room::RoomHandle& handle);
std::expected<Json, std::string> read_ink(const room::RoomHandle& handle, const base::Uuid& id);

// GET and POST "sessions/{session}/stage".
std::expected<model::service::ClassStage, std::string> fetch_stage(const room::RoomHandle& handle);
std::expected<model::service::ClassStage, std::string> set_stage(
    const room::RoomHandle& handle, model::preparation::LessonStage stage);

}  // namespace control::scene
