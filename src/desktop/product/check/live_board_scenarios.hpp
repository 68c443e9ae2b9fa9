#pragma once
// The media check's scenarios of the live board: what a peer sees before it is saved (a text
// being typed, the shared PDF's reading position, ink while the pen is down), each as a body of
// the scenario chain.
#include "desktop/check_support/waits.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/product/check/media_check.hpp"

namespace product::check {

gui::Task<void> text_live_scenario(gui::App& app, check_support::Waits& waits,
                                   const MediaCheckParts& parts);
gui::Task<void> ink_live_scenario(gui::App& app, check_support::Waits& waits,
                                  const MediaCheckParts& parts);

}  // namespace product::check
