#pragma once
// A guest's entry into a quick class through the product window's join form, against the room
// join it makes, in the same run.
#include "desktop/gui/gui.hpp"
#include "local_service.hpp"

namespace product_bench {

// GOAL guest_entry_vs_join.
void guest_entries(gui::App& app, testing_support::LocalService& service);

}  // namespace product_bench
