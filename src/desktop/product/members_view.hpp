#pragma once
// A course's members view over the product window. Until its roster screen comes it shows the
// course and a way back; closing it is its one event.
#include <string>

#include "core/control/account_data.hpp"
#include "core/control/control_client.hpp"
#include "desktop/gui/gui.hpp"

namespace product {

struct MembersViewClosed {};

class MembersView {
 public:
  using Cx = gui::Context<MembersView>;

  MembersView(control::ControlClient client, std::string studio, control::Course course)
      : client(std::move(client)), studio(std::move(studio)), course(std::move(course)) {}

  gui::AnyElement render(gui::Window& window, Cx& cx);
  void close(Cx& cx) { cx.emit(MembersViewClosed{}); }

  control::ControlClient client;
  std::string studio;
  control::Course course;
};

}  // namespace product
