#pragma once
// A class with 4,096 shared strokes of 200 points: one committed batch of 16 new strokes from
// the room state to the board, against the same state built into a fresh scene and board, and
// the board's first frame after it. The class and its document serve the other benches here.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/cloud_scene/cloud_scene.hpp"
#include "scene_window.hpp"

namespace cloud_bench {

void run_ink_commit();

// The benches' ids: kind and number in one readable UUID text.
std::string id_text(int kind, int n);

// The document as the service holds it: heads in the scene, points in their own parts.
struct ClassInk {
  std::vector<base::json::Json> heads;
  std::map<base::Uuid, base::json::Json> contents;
};
ClassInk make_class(int strokes);
// The room state as the room link hands it, with the first `strokes` heads.
control::room::RoomState state_of(const ClassInk& c, int strokes, std::uint64_t revision);
// The document's answers from memory: what is measured is the client's work.
cloud_scene::ink::Submitter from_memory(std::shared_ptr<const ClassInk> ink);
// Hands the state over and reads every stroke's points, as the flush and the completion do,
// with the read itself (the network's part) done here between them; the UI thread's CPU time
// of the scene's work in milliseconds.
double apply_until_read(gui::App& app, SceneWindow& s, const control::room::RoomState& state,
                        const cloud_scene::ink::Submitter& document);
// One frame drawn; its UI-thread CPU milliseconds.
double frame_ms(gui::App& app, SceneWindow& s);

}  // namespace cloud_bench
