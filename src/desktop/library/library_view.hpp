#pragma once
// LibraryView: the materials library screen of one course. It holds the course's materials and
// preparations, the preparation open in the editor, the thumbnails, the inputs and the status
// line, and runs every piece of service work as one background task at a time whose single
// outcome it applies on the UI thread.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "desktop/gui/app/app.hpp"
#include "desktop/gui/elements/div.hpp"
#include "desktop/gui/elements/lists.hpp"
#include "desktop/gui/input/focus.hpp"
#include "desktop/gui/window/image.hpp"
#include "desktop/library/operations.hpp"
#include "desktop/library/viewer.hpp"
#include "desktop/workspace/input/text_input.hpp"

namespace library {

using workspace::input::TextInput;

inline constexpr std::size_t kMaxItems = 200;
inline constexpr float kWideWindow = 1150;

// The view asks its owner to close it; no data.
struct CloseLibrary {};

namespace dialog {
struct Link {};
struct Rename {
  Asset asset;
};
struct Delete {
  Asset asset;
};
}  // namespace dialog
using Dialog = std::variant<dialog::Link, dialog::Rename, dialog::Delete>;

// What a drag carries: a material card, or an item of the open preparation (its id).
struct AssetDrag {
  Asset asset;
};
struct PrepDrag {
  std::string id;
};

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

  // --- queries shared by the screen's parts
  std::optional<Preparation> edited_draft(const gui::App& app) const;
  bool dirty(const gui::App& app) const;
  std::vector<Asset> visible_assets(const gui::App& app) const;
  // The same as positions in `library->assets`, which the grid reads without copying.
  std::vector<std::size_t> visible_indices(const gui::App& app) const;
  std::optional<Asset> neighbour_asset(const std::optional<std::string>& id, int step,
                                       const gui::App& app) const;
  const Asset* find_asset(std::string_view id) const;

  // --- the task runner and its starters
  void run_task(std::string running_text, Work work, Cx& cx);
  void finish_task(LibraryOutcome outcome, Cx& cx);
  void reload_library(Cx& cx);
  void delete_asset(const Asset& asset, Cx& cx);
  void rename_asset(const Asset& asset, Cx& cx);
  void choose_preparation(std::optional<std::string> id, Cx& cx);
  void save_preparation(Cx& cx);
  void close_library(Cx& cx);
  void add_asset_to_stage(const Asset& asset, LessonStage stage, Cx& cx);
  void upload_paths(std::vector<std::string> paths, Cx& cx);
  void save_web_link(Cx& cx);
  void publish_preparation(Cx& cx);
  void load_thumbnails(Cx& cx);

  // --- adding materials and the card menu
  void pick_files(gui::Window* window, Cx& cx);
  void pick_courseware_folder(gui::Window* window, Cx& cx);
  void open_link_dialog(Cx& cx);
  void start_rename(const Asset& asset, gui::Window& window, Cx& cx);
  void request_delete(const Asset& asset, Cx& cx);

  // --- the material viewer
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
  // Gives an image back to the image cache and forgets it.
  void hand_back(gui::Image& image, gui::App& app);
  // Whether nothing is under way any more; a failure shown is the check's failure.
  std::expected<bool, std::string> is_settled(const gui::App& app) const;

  // --- the library's own self-check (fixture_check.cpp)
  // Runs step 0 to 9 of the material fixture, the previous step having settled, and returns
  // once the step has started its work; the failed check's text otherwise. Any other step is
  // an internal error.
  std::expected<void, std::string> run_fixture_check(unsigned step, gui::Window& window, Cx& cx);
  // "busy={} thumbs={} web=[{}]": what a check that timed out was waiting for.
  std::string check_state_text(const gui::App& app) const;

  // --- editing the open preparation (each folds the pending input texts in first)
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

  // --- keys: the screen's map and the viewer's; true when the key was taken
  bool screen_key(const std::string& key, gui::Window& window, Cx& cx);
  bool viewer_key(const std::string& key, Cx& cx);

  // --- state (the screen's parts read and change it on the UI thread)
  Course course;
  std::string course_title;
  std::optional<CourseLibrary> library;
  std::optional<Preparation> draft;
  std::string saved;
  std::string status;
  bool status_error = false;
  bool busy = false;
  std::shared_ptr<materials::ProgressText> progress;
  std::shared_ptr<materials::CancelFlag> upload_cancel;
  gui::Task<void> progress_relay;  // held, so the relay still waiting goes with the view
  std::optional<Dialog> dialog;
  std::optional<Viewer> viewer;
  DrawnPicture viewer_drawn;
  std::optional<std::string> selected;
  std::optional<std::string> card_menu;
  bool add_menu_open = false;
  std::optional<std::string> kind_filter;
  LessonStage active_stage = LessonStage::teach;
  std::optional<LessonStage> editing_goal;
  std::optional<std::string> editing_note;
  // By asset version id; a null image means the version was tried and has none.
  std::unordered_map<std::string, gui::Image> thumbnails;
  bool thumbnails_loading = false;
  gui::FocusHandle grid_focus;
  gui::ListScrollHandle grid_scroll;
  // The open preparation's rows (stage heads, items, stage ends) as a measured list; the heights
  // start over when the rows stop being the ones they were measured as.
  std::shared_ptr<gui::ListHeights> preparation_heights = std::make_shared<gui::ListHeights>(60);
  std::vector<std::string> preparation_rows;
  gui::FocusHandle viewer_focus;
  gui::Entity<TextInput> search;
  gui::Entity<TextInput> title;
  gui::Entity<TextInput> note;
  gui::Entity<TextInput> goal;
  gui::Entity<TextInput> link_name;
  gui::Entity<TextInput> link_url;
  gui::Entity<TextInput> asset_name;
  // Images handed back to the image cache (replaced, stale or closed).
  std::uint64_t images_handed_back = 0;
  // Pictures drawn from a quick resample of their source while their copy was being made.
  std::uint64_t quick_resamples = 0;
  // The time its tasks took, each from its start to its outcome applied.
  std::chrono::steady_clock::duration task_time{};
  // How an upload waits for the service's processing (tests move a clock of their own).
  Waiting waiting;

 private:
  void refuse(std::string message, Cx& cx);
  void fold_inputs(Cx& cx);
  void set_editor_inputs_enabled(bool enabled, Cx& cx);
  void apply_library(std::expected<CourseLibrary, std::string> loaded);
  void set_library(CourseLibrary loaded);
  // The names lowered once per load, for the search run at every render.
  std::vector<std::string> lowered_names_;
  gui::Subscription search_observation_;
};

}  // namespace library
