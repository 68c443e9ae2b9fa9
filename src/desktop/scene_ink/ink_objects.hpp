#pragma once
// The ink among a list of board objects, for the classroom's ink check and the live room's
// summary of the ink on a PDF page.
#include <span>
#include <vector>

#include "core/scene/object.hpp"

namespace scene_ink {

// The objects whose content is ink, in their order; they point into `objects`.
std::vector<const scene::SceneObject*> ink_objects(std::span<const scene::SceneObject> objects);

}  // namespace scene_ink
