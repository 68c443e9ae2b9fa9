#pragma once
// The materials self-check: a teacher and a student of one process, against a test classroom
// service, prove uploads, preparations and the shared classroom scene end to end.
#include <expected>
#include <string>

#include "core/checks/live_parts.hpp"

namespace checks {

inline constexpr const char* kSceneReconnectOk =
    "SCENE_RECONNECT_OK unchanged_event_lease=true recovered_placement=true";
inline constexpr const char* kSceneSmokeOk =
    "SCENE_SMOKE_OK two_vorn_clients=true event_transport=true pinned_image=true "
    "private_notes_excluded=true placement=true removal=true";
inline constexpr const char* kMaterialSmokeOk =
    "MATERIAL_SMOKE_OK actual_postgresql=true actual_worker=true upload=true "
    "sha256_readback=true preparation=true reorder=true private_notes=true conflict=true "
    "snapshot=true authorization=true";

// Reads WEXA_CLASSROOM_URL, WEXA_MATERIAL_FIXTURE and, when its step comes,
// WEXA_CONTROL_DISCONNECT_TEST ("1" only). Prints its result lines on standard output.
std::expected<void, std::string> run_material_smoke(const LiveParts& live);

}  // namespace checks
