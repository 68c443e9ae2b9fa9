/*
 * Decides from two flags in the board's page record, without asking the native page itself.
 */
#include "desktop/scene/embedded/page_quiet.hpp"

namespace scene::embedded {

bool page_hidden_and_silent(const Media& media, const Id& id) {
  const auto host = media.page_hosts.find(id);
  return host != media.page_hosts.end() && host->second.hidden_announced && !host->second.visible;
}

}  // namespace scene::embedded
