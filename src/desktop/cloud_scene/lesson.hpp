#pragma once
// The lesson part of the board view: the class's stage (read from the service, changed here at
// once and corrected by the answers) and the course's preparations with the version the teacher
// pinned to insert from. It decides; the class sync sends what it asks for and hands each
// answer back. UI thread only.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/base/clock.hpp"
#include "core/control/materials/library.hpp"
#include "core/model/preparation.hpp"
#include "desktop/cloud_scene/insert.hpp"
#include "desktop/cloud_scene/stages/tasks.hpp"

namespace cloud_scene {

// A published version of a preparation as the board inserts from it.
struct PinnedVersion {
  std::vector<ClassMaterial> items;
  std::vector<model::preparation::Stage> stages;
};

using LibraryAnswer = std::expected<control::materials::CourseLibrary, std::string>;
using PinAnswer = std::expected<PinnedVersion, std::string>;

// When a stage read was asked: after how many stage changes sent, and whether one was still
// unanswered then. A read asked before a change, or beside one, may hold the stage before it.
struct StageReadAsked {
  std::uint64_t changes_sent = 0;
  bool during_change = false;
};

// The requests the lesson asks of the service; each answer comes back to the lesson.
class LessonRequests {
 public:
  virtual ~LessonRequests() = default;
  // Whether the class can be reached: without it nothing is asked.
  virtual bool connected() const = 0;
  // `asked` goes back with the answer to `Lesson::stage_read`.
  virtual void fetch_stage(StageReadAsked asked) = 0;
  virtual void change_stage(model::preparation::LessonStage stage) = 0;
  virtual void load_preparations() = 0;
  virtual void pin(std::string id, std::string title) = 0;
};

// The preparation pinned by itself: the latest updated that is not the class import.
std::optional<std::string> newest_preparation(const std::vector<control::materials::Summary>& list);

class Lesson {
 public:
  // The stage, once the service told one or this view chose one.
  model::preparation::LessonStage stage = model::preparation::LessonStage::teach;
  std::optional<std::int64_t> stage_since;  // monotonic ms the stage began
  std::string stage_error;
  bool stage_tracking = false;
  std::vector<control::materials::Summary> preparations;
  std::string preparation_error;
  bool preparation_busy = false;
  std::vector<ClassMaterial> pinned_items;
  std::string pinned_title;
  std::vector<model::preparation::Stage> pinned_stages;
  bool auto_pin_done = false;
  std::uint64_t stage_changes_sent = 0;
  std::uint64_t stage_changes_open = 0;  // sent and not answered yet

  // From now on the stage is followed: read at once where the class can be reached.
  void refresh_stage(LessonRequests& requests);
  // The picked stage shows at once and is sent; false when nothing changed (not followed, no
  // class, or the stage already shown).
  bool set_stage(model::preparation::LessonStage next, std::int64_t now_ms,
                 LessonRequests& requests);
  // A read that may have crossed a change of this view's is dropped: the change's own answer
  // tells the stage, and an older one would put the stage before it back.
  void stage_read(stages::StageAnswer answer, StageReadAsked asked, const base::Clock& time);
  StageReadAsked stage_read_asked() const;
  // Only the answer for the stage still shown moves it; a refusal reads the service's back.
  void stage_changed(stages::StageAnswer answer, const base::Clock& time, LessonRequests& requests);

  // The course's preparations, for the teacher only, one request at a time. `status` is the
  // board's status line; false when nothing was asked.
  bool load_preparations(bool teacher, std::string& status, LessonRequests& requests);
  void preparations_loaded(LibraryAnswer answer, std::string& status, LessonRequests& requests);
  bool pin(std::string id, std::string& status, LessonRequests& requests);
  void pinned(std::string title, PinAnswer answer, std::string& status);

 private:
  // The newest preparation pinned once, when the stages are followed and none is pinned yet.
  void auto_pin(std::string& status, LessonRequests& requests);
};

}  // namespace cloud_scene
