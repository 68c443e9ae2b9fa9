#pragma once
// LibraryView: the materials library screen of one course. Its parts hold the course's materials
// as the grid shows them, the preparation open in the editor, the viewer, the dialogs and the
// task line; the view runs every piece of service work as one background task at a time whose
// single outcome it applies on the UI thread, and renders the screen from its parts.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/gui/app/app.hpp"
#include "desktop/gui/elements/div.hpp"
#include "desktop/library/additions.hpp"
#include "desktop/library/catalogue.hpp"
#include "desktop/library/material_preview.hpp"
#include "desktop/library/operations.hpp"
#include "desktop/library/preparation_editor.hpp"
#include "desktop/library/task_state.hpp"

namespace library {

inline constexpr std::size_t kMaxItems = 200;
inline constexpr float kWideWindow = 1150;

// The view asks its owner to close it; no data.
struct CloseLibrary {};

// What a drag carries: a material card, or an item of the open preparation (its id).
struct AssetDrag {
  Asset asset;
};
struct PrepDrag {
  std::string id;
};

class LibraryView;
// The library's own ten-step self-check, over the view's public parts (fixture_check.cpp).
std::expected<void, std::string> run_library_fixture_step(LibraryView& view, unsigned step,
                                                          gui::Context<LibraryView>& cx);

// One background piece of work: it owns its captures and gives one outcome.
using Work = std::function<LibraryOutcome()>;

class LibraryView {
 public:
  using Cx = gui::Context<LibraryView>;

  // Starts the first load and the progress relay once the entity is in place.
  static LibraryView make(ControlClient client, std::string tenant, std::string course_id,
                          std::string course_title, Cx& cx);
  LibraryView(Course course, std::string title)
      : course(std::move(course)), course_title(std::move(title)) {}
  LibraryView(LibraryView&&) = default;
  LibraryView& operator=(LibraryView&&) = default;
  // A running upload stops after its current entry.
  ~LibraryView();

  gui::AnyElement render(gui::Window& window, Cx& cx);

  // --- the task runner (library_view.cpp)
  void run_task(std::string running_text, Work work, Cx& cx);
  void finish_task(LibraryOutcome outcome, Cx& cx);
  void reload_library(Cx& cx);
  void load_thumbnails(Cx& cx);

  // --- adding and changing materials, the card menu (adding.cpp)
  void pick_files(gui::Window* window, Cx& cx);
  void pick_courseware_folder(gui::Window* window, Cx& cx);
  void upload_paths(std::vector<std::string> paths, Cx& cx);
  void open_link_dialog(Cx& cx);
  void save_web_link(Cx& cx);
  void start_rename(const Asset& asset, gui::Window& window, Cx& cx);
  void rename_asset(const Asset& asset, Cx& cx);
  void request_delete(const Asset& asset, Cx& cx);
  void delete_asset(const Asset& asset, Cx& cx);

  // --- the open preparation's tasks (editing.cpp)
  void choose_preparation(std::optional<std::string> id, Cx& cx);
  void save_preparation(Cx& cx);
  void close_library(Cx& cx);
  void add_asset_to_stage(const Asset& asset, LessonStage stage, Cx& cx);
  void publish_preparation(Cx& cx);

  // --- the material viewer (viewer.cpp)
  void open_viewer(const Asset& asset, Cx& cx);
  void step_viewer(int delta, Cx& cx);
  void turn_viewer_page(int delta, Cx& cx);
  void close_viewer(Cx& cx);
  void apply_viewer_material(const std::string& id,
                             std::expected<LoadedMaterial, std::string> result, Cx& cx);
  // `drawn`: the page already scaled to the size it is drawn at, when known.
  void apply_viewer_page(const std::string& id, std::uint32_t page,
                         std::expected<gui::Image, std::string> result, Cx& cx,
                         gui::Image drawn = nullptr);
  // Paints the shown picture or page at `at` from its copy at that device size once made,
  // asking for the copy when the size is new; until it comes, a quick resample of the source.
  void paint_viewer_picture(const gui::Image& source, gui::Bounds at, gui::Window& window, Cx& cx);
  void apply_drawn_picture(std::uint64_t source, int width, int height, gui::Image scaled, Cx& cx);
  // Whether nothing is under way any more; a failure shown is the check's failure.
  std::expected<bool, std::string> is_settled(const gui::App& app) const;

  // --- the library's own self-check
  // Runs step 0 to 9 of the material fixture, the previous step having settled, and returns
  // once the step has started its work; the failed check's text otherwise. Any other step is
  // an internal error.
  std::expected<void, std::string> run_fixture_check(unsigned step, gui::Window&, Cx& cx) {
    return run_library_fixture_step(*this, step, cx);
  }
  // "busy={} thumbs={} web=[{}]": what a check that timed out was waiting for.
  std::string check_state_text(const gui::App& app) const;

  // --- editing the open preparation, each folding the pending input texts in first (editing.cpp)
  void move_item(const std::string& id, LessonStage stage, const std::optional<std::string>& before,
                 Cx& cx);
  void move_item_step(const std::string& id, bool up, Cx& cx);
  void edit_goal(LessonStage stage, Cx& cx);
  void select_note_item(const std::string& id, const std::string& note, Cx& cx);
  void remove_preparation_item(const std::string& id, Cx& cx);
  // "−" (-1) and "＋" (+1): the stage's minutes kept within 1 to 240.
  void change_minutes(LessonStage stage, int delta, Cx& cx);
  void finish_goal(Cx& cx);
  void finish_note(Cx& cx);

  // --- keys: the screen's map and the viewer's; true when the key was taken (screen.cpp)
  bool screen_key(const std::string& key, gui::Window& window, Cx& cx);
  bool viewer_key(const std::string& key, Cx& cx);

  // --- the parts (the screen's files read and change them on the UI thread)
  Course course;
  std::string course_title;
  TaskState task;
  Catalogue catalogue;
  PreparationEditor editor;
  MaterialPreview preview;
  Additions adding;
};

}  // namespace library
