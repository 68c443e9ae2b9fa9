#pragma once
// The courseware check ("--courseware-check <folder>"): the folder's package as one courseware
// object on a bare board; the page connects through the page bridge, is selected by a click and
// clicked as the controller while every state it reports is validated; as follower it must stay
// still; every state it reported is restored (fresh and not fresh) and must come back exactly;
// its network probe must say "blocked". One result line (or the FAILED line and its reasons) on
// standard error; the check ends the process with status 0 or 1.
#include <filesystem>

#include "desktop/check_support/failure.hpp"
#include "desktop/gui/gui.hpp"

namespace scene::courseware_check {

gui::AnyView start_courseware_check(gui::Window& window, gui::App& app,
                                    std::filesystem::path folder, check_support::Ending end);

}  // namespace scene::courseware_check
