#pragma once
// A teacher and a student in one class of the local classroom service, each with a shared board
// view over its own board window, joined over the loopback pair; the turn of a room view.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/checks/live_parts.hpp"
#include "core/control/room/room_client.hpp"
#include "local_service.hpp"
#include "scene_window.hpp"

namespace cloud_bench {

struct ClassSide : SceneWindow {
  std::optional<control::room::RoomClient> room;
};

class ClassPair {
 public:
  // None when the class could not be set up.
  static std::unique_ptr<ClassPair> open();
  ~ClassPair();
  // Pump both rooms, hand the states over, let 20 ms pass.
  void turn();
  // Turns until `done` holds, at most 3000.
  bool until(const std::function<bool()>& done);

  testing_support::LocalService service{std::vector<std::string>{}};
  std::optional<control::ControlClient> teacher, student;
  gui::App app{{.manual_clock = true}};
  checks::LiveParts live = checks::loopback_parts();
  checks::LinkedRooms linked;
  ClassSide teach, learn;
};

}  // namespace cloud_bench
