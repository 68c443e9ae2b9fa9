/*
 * Creates a lesson on a blank board with one POST; when the studio path cannot be built, its error
 * is returned and nothing is sent.
 */
#include "core/control/free_board.hpp"

#include "core/control/studio_path.hpp"

namespace control {

std::expected<model::service::Lesson, std::string> create_free_board(const ControlClient& client,
                                                                     std::string_view tenant) {
  auto path = studio_path(tenant, "free-board");
  if (!path) return std::unexpected(path.error());
  return client.request<model::service::Lesson>("POST", *path, Json::object());
}

}  // namespace control
