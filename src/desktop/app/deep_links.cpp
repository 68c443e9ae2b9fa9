/*
 * Gathers class links from several sources in one list under a mutex, letting in only texts that
 * pass is_deep_link.
 */
#include "desktop/app/deep_links.hpp"

#include <mutex>

#include "desktop/app/arguments.hpp"
#include "desktop/native/boundary.hpp"
#include "desktop/native/single_instance.hpp"
#include "desktop/native/wexa.h"

namespace app {

namespace {
std::mutex links_mutex;
std::vector<std::string> pending_deep_links;  // guarded by links_mutex
}  // namespace

void queue_deep_link(const std::optional<std::string>& link) {
  if (!link || !is_deep_link(*link)) return;
  std::lock_guard lock(links_mutex);
  pending_deep_links.push_back(*link);
}

void queue_opened_urls(const std::vector<std::string>& links) {
  std::lock_guard lock(links_mutex);
  for (const auto& link : links)
    if (is_deep_link(link)) pending_deep_links.push_back(link);
}

std::vector<std::string> take_pending_deep_links() {
  std::lock_guard lock(links_mutex);
  // Emptied in the same locked step, so a link queued meanwhile goes to this caller or the next,
  // never to both or neither.
  return std::exchange(pending_deep_links, {});
}

std::vector<std::string> take_pending_join_links() {
  std::string buffer(native::kMaxDeepLinkBytes, '\0');
  const int n = wexa_take_deep_link(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
  if (n > 0) {
    buffer.resize(static_cast<std::size_t>(n));
    buffer.push_back('\0');
    queue_deep_link(native::owned_text(buffer.c_str()));
  }
  // links_mutex is not recursive and both calls here lock it themselves, so this function must not
  // hold it.
  return take_pending_deep_links();
}

}  // namespace app
