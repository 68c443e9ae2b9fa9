#pragma once
// The live-room self-checks' board script: one numbered board action through the operations a
// user triggers on the shared board view, with what must already show on this board before the
// service answers. A failed assertion ends the run (`check_support::CheckFailure`); the step runs
// inside an update of the view, so callers catch it there.
#include <cstdint>
#include <optional>
#include <string>

#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_scene_checks {

void courseware_fixture_step(cloud_scene::CloudScene& s, std::uint64_t step,
                             cloud_scene::CloudScene::Cx& cx);

// The own-stroke history steps 37 to 40: undo and redo through the board's own entry, and an
// edit (an enlargement or a delete) of the stroke the newest undo step names. An error text, or
// none.
std::optional<std::string> ink_history(cloud_scene::CloudScene& s, int step,
                                       cloud_scene::CloudScene::Cx& cx);

}  // namespace cloud_scene_checks
