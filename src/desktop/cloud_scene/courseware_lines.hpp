#pragma once
// What the classroom's courseware window reads of the class and asks of it: who operates the
// courseware, its status, and the reload that applies the shared state afresh.
#include <optional>
#include <string>
#include <utility>

#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_scene {

// (control text, status text) of a courseware page on the board: "老师已授权你操作", "跟随老师",
// "{who}已授权操作" or empty, and the courseware's error. None when the board shows no courseware
// page for the object or the class has no courseware record of it.
std::optional<std::pair<std::string, std::string>> courseware_status(const CloudScene& scene,
                                                                     const gui::App& app,
                                                                     const Uuid& object);

// Forgets the courseware's status, its connection and its mismatch count, and has the board
// reload its page.
void reload_courseware(CloudScene& scene, const Uuid& object, CloudScene::Cx& cx);

// The page number a courseware page reports in its state: "page" when an integer of at least 1.
std::optional<std::uint64_t> courseware_page_number(const Json& data);

}  // namespace cloud_scene
