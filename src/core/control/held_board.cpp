/*
 * Fetches a lesson's saved board and checks the answer's shape before handing it on. Path and
 * request errors pass through unchanged, while an answer of the wrong shape gives one fixed text.
 */
#include "core/control/held_board.hpp"

#include "core/control/service_address.hpp"

namespace control {

inline constexpr std::string_view kNoBoardText = "这节课的板书无法读取";

std::expected<HeldBoard, std::string> fetch_held_board(const ControlClient& client,
                                                       std::string_view tenant,
                                                       std::string_view lesson_id) {
  auto path = tenant_path(tenant, "lessons/" + path_segment(lesson_id) + "/held-board");
  if (!path) return std::unexpected(path.error());
  auto answer = client.request<base::json::Json>("GET", *path);
  if (!answer) return std::unexpected(answer.error());
  if (!answer->is_object()) return std::unexpected(std::string(kNoBoardText));
  const auto session = answer->find("sessionId");
  const auto document = answer->find("document");
  // Each end() check must come before the type check, which dereferences the iterator. Only the
  // outer shape is checked; the document's own fields are left to the caller.
  if (session == answer->end() || !session->is_string() || document == answer->end() ||
      !document->is_object())
    return std::unexpected(std::string(kNoBoardText));
  return HeldBoard{session->get<std::string>(), *document};
}

}  // namespace control
