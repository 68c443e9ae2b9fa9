#pragma once
// A free board: an ad-hoc class on a blank board, made by the service as a lesson of its own.
#include <expected>
#include <string>
#include <string_view>

#include "core/control/control_client.hpp"
#include "core/model/service/course.hpp"

namespace control {

// POST "free-board" of the studio with an empty object; the lesson the service made.
std::expected<model::service::Lesson, std::string> create_free_board(const ControlClient& client,
                                                                     std::string_view tenant);

}  // namespace control
