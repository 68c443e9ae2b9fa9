#pragma once
// Which history entries concern a set of objects, for a caller that trims the history itself.
#include "core/scene/document.hpp"

namespace scene {

// Whether the entry adds, removes or changes one of `ids` or an object attached to one.
bool edit_touches(const SceneEdit& entry, const IdSet& ids);

}  // namespace scene
