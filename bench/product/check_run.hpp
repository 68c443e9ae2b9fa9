#pragma once
// The product window's check, steps 0 to 22 with the picture fixture, against the time its own
// tasks take; one settle poll with the library open on 500 materials.
#include "desktop/gui/gui.hpp"
#include "local_service.hpp"

namespace product_bench {

// GOAL product_check_vs_tasks and GOAL settle_poll_ms. Leaves the service's studio empty.
void check_run(gui::App& app, testing_support::LocalService& service);

}  // namespace product_bench
