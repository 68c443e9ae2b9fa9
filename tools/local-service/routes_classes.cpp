/*
 * Registers the account, course and class route groups in one call; the control and disconnect
 * groups join only with test controls on.
 */
#include "routes_classes.hpp"

namespace local_service {

void add_class_routes(Routes& routes, State& state, bool test_controls) {
  add_enrollment_routes(routes, state);
  add_check_routes(routes, state, test_controls);
  add_quick_routes(routes, state);
  add_menu_routes(routes, state);
  add_literacy_routes(routes, state);
  if (test_controls) {
    add_class_control_routes(routes, state);
    add_disconnect_routes(routes, state);
  }
}

}  // namespace local_service
