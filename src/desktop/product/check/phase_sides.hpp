#pragma once
// The live-class check's comparison of a teacher's and a student's board after a scenario phase:
// what each side shows, recorded once per poll, and whether the two agree in every respect the
// phase touches. Pure: the recording is made elsewhere, inside one window update.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/control/scene_replica/replica.hpp"
#include "core/scene/object.hpp"
#include "core/scene/types.hpp"
#include "desktop/cloud_scene/courseware/instance_row.hpp"

namespace product::check::phase {

using base::Uuid;
using base::json::Json;

struct VideoState {
  double position = 0;  // seconds
  bool playing = false;
  bool seeking = false;
};

struct PageState {
  std::uint64_t frames = 0;
  bool nonblank = false;
  bool interactive = false;
  std::string title;
};

// One PDF object's view: its page and the five numbers of the page view, compared bit for bit.
struct PdfView {
  Uuid id;
  std::uint64_t page = 0;
  std::array<float, 5> view{};
  bool operator==(const PdfView&) const = default;
};

struct InkStroke {
  Uuid id;
  std::optional<scene::Attachment> attachment;
  scene::Rect frame;
  bool operator==(const InkStroke&) const = default;
};

// What one side's room shows after both rooms were drawn; lists in their sorted order.
struct Side {
  std::uint64_t applied_sequence = 0;
  std::vector<control::scene_replica::ListedObject> listed;  // replica order
  std::map<Uuid, VideoState> videos;
  std::map<Uuid, PageState> pages;
  std::vector<PdfView> pdf_views;
  std::vector<cloud_scene::courseware::InstanceRow> courseware;  // its shown text is its state
  std::vector<std::pair<Uuid, Json>> courseware_states;
  std::pair<std::uint64_t, std::uint64_t> pictures;  // listed, loaded
  std::vector<std::pair<Uuid, std::uint64_t>> pdf_pages;
  std::vector<InkStroke> ink;
  std::uint64_t web_sync_passes = 0;
  // What keeps the room's board from having applied the class's revision; empty once it has.
  std::string_view unsettled;
  scene::Rect content_rect;  // the board's content rectangle with 28 and 32
};

// What the driver knows of the phase it just handed to the teacher's room.
struct Phase {
  std::uint64_t code = 0;
  bool pptx_fixture = false;  // the fitted courseware is 16:9, else 4:3
  std::uint64_t picture_baseline = 0;
  std::optional<std::uint64_t> sequence_baseline;  // phase 30 only
};

inline constexpr double kVideoDrift = 0.5;
inline constexpr double kSeekReached = 6.8;
inline constexpr const char* kPageDoneTitle = "网页交互完成";

// What still keeps the two sides from agreeing after `phase`, empty once they do: a name for
// the log beside a phase that never converged.
std::string phase_difference(const Side& teacher, const Side& student, const Phase& phase);
// Whether the student's side shows the teacher's after `phase`; false only means "not yet".
bool phase_converged(const Side& teacher, const Side& student, const Phase& phase);

}  // namespace product::check::phase
