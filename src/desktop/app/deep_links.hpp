#pragma once
// The process-wide list of class links waiting for the product window.
#include <optional>
#include <string>
#include <vector>

namespace app {

// Each appends only texts that are deep links.
void queue_deep_link(const std::optional<std::string>& link);
void queue_opened_urls(const std::vector<std::string>& links);
// The whole list, leaving it empty.
std::vector<std::string> take_pending_deep_links();
// Moves a link that a later start handed over into the list, then takes the list.
std::vector<std::string> take_pending_join_links();

}  // namespace app
