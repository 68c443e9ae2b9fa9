#pragma once
// Whether a web object's page window is out of sight and out of hearing, as the minimise check
// asks of a board.
#include "desktop/scene/embedded/embedded.hpp"

namespace scene::embedded {

// The object's page window was told it is hidden (which silences it) and is not visible; false
// without a page window for it. The user's own mute is not a hidden page.
bool page_hidden_and_silent(const Media& media, const Id& id);

}  // namespace scene::embedded
