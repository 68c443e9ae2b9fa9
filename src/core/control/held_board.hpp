#pragma once
// A held lesson's board as its class left it: the class's last saved document, read from the
// service without joining anything. A blocking call for background threads.
#include <expected>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "core/control/control_client.hpp"

namespace control {

struct HeldBoard {
  std::string session_id;
  base::json::Json document;  // the shared document, an object
};

// GET "lessons/{lesson}/held-board"; the service's text when it refuses, or when there is no
// saved board.
std::expected<HeldBoard, std::string> fetch_held_board(const ControlClient& client,
                                                       std::string_view tenant,
                                                       std::string_view lesson_id);

}  // namespace control
