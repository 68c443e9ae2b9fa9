#pragma once
// The classroom's shared board view: the one model per class between the shared document (the
// room client's state and the scene replica) and the board. The room view hands it every room
// state; it keeps the board in step, sends the replica's queued operation and loads the content
// of the materials on the board. UI thread only; background jobs get copies, never the scene.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/pdf_view/live_view_packet.hpp"
#include "core/control/pdf_view/sync.hpp"
#include "core/control/room/room_client.hpp"
#include "core/control/scene/materials.hpp"
#include "core/control/scene_replica/replica.hpp"
#include "core/literacy/upload.hpp"
#include "core/materials/progress.hpp"
#include "core/model/preparation.hpp"
#include "core/model/service/class_entry.hpp"
#include "core/realtime/live/ink_live.hpp"
#include "desktop/cloud_scene/board_objects/in_view.hpp"
#include "desktop/cloud_scene/board_objects/ink_projection.hpp"
#include "desktop/cloud_scene/board_objects/listing.hpp"
#include "desktop/cloud_scene/board_objects/loading.hpp"
#include "desktop/cloud_scene/board_objects/shown.hpp"
#include "desktop/cloud_scene/call_pictures.hpp"
#include "desktop/cloud_scene/clock_receipt.hpp"
#include "desktop/cloud_scene/courseware/control.hpp"
#include "desktop/cloud_scene/courseware/coursewares.hpp"
#include "desktop/cloud_scene/courseware/instance_row.hpp"
#include "desktop/cloud_scene/ink/sync.hpp"
#include "desktop/cloud_scene/ink/upload.hpp"
#include "desktop/cloud_scene/insert.hpp"
#include "desktop/cloud_scene/intake.hpp"
#include "desktop/cloud_scene/lesson.hpp"
#include "desktop/cloud_scene/marks_state.hpp"
#include "desktop/cloud_scene/material_load.hpp"
#include "desktop/cloud_scene/reading/reading.hpp"
#include "desktop/cloud_scene/reading/request.hpp"
#include "desktop/cloud_scene/room_rules.hpp"
#include "desktop/cloud_scene/snapshot_reader.hpp"
#include "desktop/cloud_scene/texts/texts.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/scene/board.hpp"

namespace cloud_scene {

using base::Uuid;
using base::json::Json;
using control::room::RoomHandle;
using control::scene_replica::ListedObject;
using control::scene_replica::SceneReplica;

inline constexpr std::chrono::milliseconds kPollInterval{150};
inline constexpr std::chrono::milliseconds kProgressTick{200};
using board_objects::kNearMaterials;

inline constexpr std::string_view kNoLayoutRight = "当前没有课件操作权限";
inline constexpr std::string_view kGestureRunning = "请先结束当前绘制或拖动";
inline constexpr std::string_view kLayoutRedone = "已在本机重做布局 · 正在同步";
inline constexpr std::string_view kLayoutUndone = "已在本机撤销布局 · 正在同步";

using ink::InkSync;

using courseware::CoursewareControl;

// A placeholder of a material being produced on this machine. Its job writes the progress text
// and reads the cancel flag; the views read the text when they draw.
struct PendingInsert {
  Uuid id;
  std::string label;
  std::shared_ptr<materials::ProgressText> progress;
  std::optional<std::string> failure;
  std::shared_ptr<materials::CancelFlag> cancel = std::make_shared<materials::CancelFlag>(false);
  // A local file's bytes taken by its upload, for the transfer list.
  std::shared_ptr<materials::TransferProgress> transfer =
      std::make_shared<materials::TransferProgress>();
  static PendingInsert make(const Uuid& id, std::string label, std::string_view progress);
  std::string progress_text() const { return progress ? progress->read() : std::string(); }
  bool operator==(const PendingInsert&) const = default;
};

// A new object still to be fitted to its content's aspect.
struct PendingFit {
  bool at_point = false;
  scene::Rect box;
  bool operator==(const PendingFit&) const = default;
};

using board_objects::MaterialPicture;

using board_objects::MaterialLoad;

using reading::ReadingProbe;
using reading::ReadingView;

// The scene operation in flight, with the connection that carried it.
struct OperationInFlight {
  std::string connection;
};

class CloudScene {
 public:
  using Cx = gui::Context<CloudScene>;

  // Subscribes to the board's events and starts the 150 ms refresh.
  static CloudScene make(gui::Entity<scene::Board> board, std::string course_id, Cx& cx);

  // --- the room state (snapshot.cpp)
  void apply_snapshot(std::optional<RoomHandle> handle, bool is_teacher, const Json& participant,
                      const Json& participants, const Json& media_plan, const Json& snapshot,
                      Cx& cx);
  // What the room view calls with each room state: an identical state (same revision, same
  // handle) is skipped, since room states are new copies every time.
  void apply_room_state(const control::room::RoomState& state, std::optional<RoomHandle> handle,
                        Cx& cx);
  // Service milliseconds now, from the last receipt; none before one.
  std::optional<double> server_now() const;

  // --- inserting (insert.cpp, call_pictures.cpp)
  // Only the teacher with a class connection; otherwise the notice says why.
  bool ensure_can_insert(Cx& cx);
  // The content is dropped when the guard refuses. A point is the drop box's top-left corner.
  void insert_object(ClassMaterial content, std::optional<scene::Vec2> point, Cx& cx);
  // Stacks the new object on top and hands it to the replica; its fresh id.
  Uuid add_to_replica(const ClassMaterial& content, const scene::Rect& box, Cx& cx);
  void finish_web_page(const Uuid& id, std::expected<ClassMaterial, std::string> result,
                       std::optional<scene::Vec2> point, Cx& cx);
  void finish_local_file(const Uuid& id, std::expected<SharedLocalFile, std::string> result,
                         bool is_folder, std::optional<scene::Vec2> point, Cx& cx);
  // A web page by its address: nothing, or the text for the address box (a refused address, no
  // connection); the placeholder shows the rest.
  std::optional<std::string> insert_web_page(std::string_view address,
                                             std::optional<scene::Vec2> point, Cx& cx);
  // A file or folder of this machine; a refusal goes to the notice.
  void send_local_file(const std::filesystem::path& path, std::optional<scene::Vec2> point, Cx& cx);
  // A participant's call picture dropped at a point of the board (board units).
  void place_call_picture(const std::string& provider_room, const std::string& vendor_user,
                          std::optional<scene::Vec2> point, Cx& cx);

  // --- the lesson's stage and preparation (lesson.hpp; its requests in stage.cpp)
  // From now on the stage is followed, and read at once.
  void refresh_stage(Cx& cx);
  void set_stage(model::preparation::LessonStage next, Cx& cx);
  // The course's preparations, for the teacher, and the one pinned to insert from.
  void load_lesson_preparation(Cx& cx);
  void pin_preparation_version(std::string id, Cx& cx);
  // How the lesson's requests reach the class from here; each answer goes back to `lesson`.
  std::unique_ptr<LessonRequests> lesson_requests(Cx& cx) const;

  // --- the shared PDF reading (shared_reading.cpp)
  std::optional<model::pdf_view::Anchor> reading_anchor(const Uuid& material,
                                                        const scene::PdfView& view) const;
  void publish_reading_state(const Uuid& material, reading::ReadingRequest request, Cx& cx);
  void retry_shared_reading(Cx& cx);
  std::string reading_debug_text() const;
  ReadingProbe reading_probe(Cx& cx) const;
  // The board's reading views, by material id.
  std::vector<ReadingView> board_reading_views(Cx& cx) const;

  // --- the literacy marks recorded here, uploaded in the background (marks_upload.cpp)
  void start_marks_upload(Cx& cx);
  // Once per view, with a class: starts the upload when the file holds this tenant's marks.
  void scan_pending_marks(Cx& cx);
  // A mark a courseware page recorded: kept only from the controller's page with a class.
  void record_literacy_mark(const Uuid& object, const Json& data, Cx& cx);
  void finish_literacy_record(std::expected<std::size_t, std::string> pending, Cx& cx);
  // (again, pending): whether a start came meanwhile, and whether marks still wait.
  std::pair<bool, bool> finish_marks_upload(const literacy::UploadSummary& result, Cx& cx);

  // --- the refresh (refresh.cpp)
  void sync_from_document(Cx& cx);
  void sync_board_objects(Cx& cx);
  void finish_material_load(MaterialLoadResult result, const Uuid& asset_version,
                            const Uuid& object, Cx& cx);
  void fit_pending_objects(Cx& cx);
  void retry_material_loads(Cx& cx);
  // One turn of the progress tick: redraws while an insert's job or a material load runs; false
  // (and the tick stopped) once none does.
  bool progress_tick_step(Cx& cx);
  // The sync-problem panel's two buttons for a failed operation.
  void retry_scene(Cx& cx);
  void discard_scene(Cx& cx);

  // --- minimised windows (minimize.cpp)
  // Only a teacher who may edit materials; a restore also selects the window and raises it.
  void minimize_material(const Uuid& id, bool minimized, Cx& cx);
  // The class's minimised ids (with this side's intents) onto the board, hidden with their ink.
  void push_minimized(Cx& cx);

  // --- answers (answers.cpp)
  void apply_material_answer(std::expected<Json, std::string> answer, std::optional<Json> scene,
                             bool removal, const std::string& connection, Cx& cx);
  void apply_reading_answer(std::optional<control::pdf_view::State> refetched,
                            std::expected<control::pdf_view::State, std::string> answer,
                            const std::string& connection, const Uuid& material,
                            std::optional<scene::PdfView> view, Cx& cx);
  // Nothing, or the refusal's text.
  std::optional<std::string> apply_pdf_view_state(const control::pdf_view::State& state);

  // --- bookkeeping (bookkeeping.cpp)
  void sync_listed_objects(Cx& cx);
  void push_pdf_pages(Cx& cx);
  void push_reading_to_board(Cx& cx);
  // A live reading position from `sender`, the participant the transport names.
  bool accept_live_reading(const Uuid& material, const Uuid& asset_version,
                           const control::pdf_view::ViewUpdate& update,
                           const model::pdf_view::LeaseIdentity& sender, Cx& cx);
  // The same from the live channel: the packet's view instance, scope and lease must be the
  // view's (live_reading.cpp).
  bool accept_live_reading(const control::pdf_view::LiveViewPacket& packet,
                           const model::pdf_view::LeaseIdentity& sender,
                           const control::pdf_view::LiveChannel& scope, Cx& cx);
  // The controller's newest uncommitted step to send live; none unless we hold the lease.
  std::optional<control::pdf_view::LiveViewPacket> live_reading_to_publish(
      const control::pdf_view::LiveChannel& scope) const;
  // Live positions of others stop counting: the committed view shows again.
  void forget_live_readings(Cx& cx);
  void discard_unsaved_texts(Cx& cx);
  void dismiss_failed_insert(const Uuid& id, Cx& cx);
  std::optional<Uuid> object_author(const Uuid& id) const;
  // The upper bound of the service's time for lease decisions; none without a full receipt.
  std::optional<std::int64_t> lease_clock() const;

  // --- the steps of the refresh and the snapshot that the shared ink, texts, playback,
  // reading and courseware fill in (steps.cpp)
  void sync_texts(Cx& cx);
  void sync_video_playback(Cx& cx);
  void sync_shared_reading(Cx& cx);
  void flush_ink_uploads(Cx& cx);
  void sync_courseware_control(Cx& cx);
  void claim_reading_control(Cx& cx);
  // This side has removed the material and waits for the class to drop it.
  bool removal_desired(const Uuid& material) const;
  void place_call_pictures(Cx& cx);
  void apply_ink_snapshot(const Json& snapshot, Cx& cx);
  void load_text_objects(Cx& cx);
  void push_texts_to_board(const std::set<Uuid>& editable, Cx& cx);
  void record_local_reading(const Uuid& material, const scene::PdfView& view, Cx& cx);
  void record_local_playback(const Uuid& object, std::uint64_t position_ms, bool playing, Cx& cx);
  void undo_redo_layout(bool redo, Cx& cx);
  void undo_redo_ink(bool redo, Cx& cx);
  void on_board_changed(Cx& cx);
  // The board's ink edits into pending work, then the shared ink back onto the board.
  void capture_board_ink(Cx& cx);
  void record_board_layout(Cx& cx);
  void follow_courseware_page(const scene::CoursewarePageEvent& event, Cx& cx);

  // --- courseware control (courseware_control.cpp, courseware_save.cpp): one participant leads
  // each courseware, the others' pages follow the document.
  bool is_courseware_object(const Uuid& id) const;
  bool is_courseware_controller() const;
  void save_courseware_state(Cx& cx);
  // `connection`: the class connection the save went out on; `sent`: the state it carried.
  void finish_courseware_save(const Uuid& id, const std::string& connection, Json sent,
                              const std::expected<Json, std::string>& outcome, Cx& cx);

  // --- the shared ink (ink_tasks.cpp)
  // The class's ink onto the board, with the participant's edit grants.
  void project_ink(Cx& cx);
  void hand_ink_grants(Cx& cx);
  // The completion of one ink task the flush started.
  void cloud_ink_main(ink::UploadResult result, ink::TaskStart start, Cx& cx);
  // The sync problem panel's "retry-ink" and "discard-ink".
  void retry_ink(Cx& cx);
  void discard_ink_changes(Cx& cx);
  std::set<Uuid> ink_ids_by_author(const std::optional<Uuid>& participant, bool all) const;
  std::optional<std::vector<Uuid>> page_ids_of_parent(const Uuid& parent) const;
  std::string ink_debug_line(Cx& cx) const;

  // --- the shared texts (text_saves.cpp): the board's texts queued as saves, one save at a time
  void queue_board_texts(Cx& cx);
  void finish_text_save(texts::SaveStart start, texts::SaveAnswer answer, Cx& cx);
  // The sync problem panel's "retry-text".
  void retry_texts(Cx& cx);
  std::optional<Json> text_record(const scene::SceneObject& object) const;
  texts::PageRef resolve_text_page(const Uuid& parent, std::optional<std::uint64_t> page) const;
  std::uint64_t object_revision(const Uuid& id) const;
  Json text_status_json() const;
  // Where another participant's live stroke or text on `parent` and `page` lies on a board
  // holding `doc`: the page's index and the parent's (or page's) area, (0, 0, 1, 1) when free;
  // none when the parent or page is not shown there or the page does not name itself back.
  struct LiveAnchor {
    std::optional<std::uint64_t> page;
    scene::Rect area;
  };
  std::optional<LiveAnchor> live_anchor(const scene::SceneDocument& doc,
                                        const std::optional<Uuid>& parent,
                                        const std::optional<Uuid>& page) const;
  // Where another participant's live text goes on a board holding `doc`: none once the board
  // holds the saved text, or when its parent or page is not there.
  std::optional<scene::Rect> live_text_frame(const scene::SceneDocument& doc, const Uuid& id,
                                             const std::optional<Uuid>& parent,
                                             const std::optional<Uuid>& page) const;
  // The page id a live stroke or text on `parent` carries (none for a parent without pages), or
  // unresolved while the peers could not name it back.
  texts::PageRef page_id_of(const Uuid& parent, bool on_page, std::uint64_t page_index) const {
    return resolve_text_page(parent, on_page ? std::optional(page_index) : std::nullopt);
  }
  // Where another participant's live stroke is anchored on a board holding `doc`: its parent's
  // (or parent page's) area, (0, 0, 1, 1) when free; none once the board holds the committed
  // ink, or when the parent or page is not shown here.
  std::optional<scene::Rect> live_stroke_placement(
      const scene::SceneDocument& doc,
      const realtime::live::ink_live::LiveInkPacket& stroke) const {
    return live_text_frame(doc, stroke.stroke_id, stroke.parent_id, stroke.page_id);
  }

  // --- what is unsaved and whether the board has come to rest (status.cpp, settled.cpp)
  // The data of the room's "leave-blocked" event.
  Json status_json() const;
  // For the self-checks: ends the run (`check_support::fail`) on a stored failure rather than
  // answer false for a board that can no longer settle.
  bool is_settled(Cx& cx) const;
  // What the board still waits for, empty once it is at rest; the same failures end the run.
  std::string_view unsettled(Cx& cx) const;
  std::vector<std::string> courseware_failures() const;
  bool courseware_shown(const Uuid& id) const;
  // Every courseware instance's row, by id (courseware_summary.cpp).
  std::vector<courseware::InstanceRow> courseware_revisions() const;
  // Every instance's sync record as one line, joined by "; "; empty without courseware.
  std::string courseware_sync_summary() const;
  bool board_materials_loaded(const scene::Board& board) const;
  // --- fields
  gui::Entity<scene::Board> board;
  std::optional<RoomHandle> room;
  std::string course_id;
  SceneReplica replica;
  std::optional<OperationInFlight> operation;
  InkSync ink;
  texts::Texts texts;
  reading::Reading reading;
  courseware::Coursewares courseware;
  // A page that connected before the room listed its courseware (the own insert's page can load
  // faster than the room answers): its connect, taken up once the record comes.
  std::map<Uuid, scene::CoursewareConnect> unclaimed_connects;
  MarksState marks;
  Lesson lesson;
  // board materials
  std::map<Uuid, std::shared_ptr<const std::string>> videos;
  std::map<Uuid, scene::SharedWebSource> web_pages;
  std::map<Uuid, PendingFit> pending_fits;
  CallPictures call_pictures;
  std::vector<ListedObject> listed_objects;
  VideoBindings video_bindings;
  std::string status_text;
  std::map<Uuid, MaterialPicture> images;
  std::map<Uuid, std::vector<Uuid>> pdf_pages;
  std::map<Uuid, std::string> load_failures;
  std::vector<PendingInsert> pending_inserts;
  std::map<Uuid, std::string> local_files;
  // Where packages shared from this machine are unpacked for its own board.
  std::filesystem::path courseware_cache;
  board_objects::Loading loading;
  // The one job that loads a material's content; part of the scene so that it can be replaced.
  MaterialLoader load_board_material = unavailable_loader();
  // How ink tasks reach the shared document; replaceable so that tests can script its answers.
  std::function<ink::Submitter(const RoomHandle&)> ink_submitter = &ink::Submitter::of;
  // plain
  ClockReceipt clock;
  bool teacher = false;
  bool can_edit_materials = false;
  const base::Clock* time = &base::system_clock();
  // How often each push reached the board, for the checks that an idle pass hands nothing over.
  struct Pushes {
    std::uint64_t objects = 0;
    std::uint64_t pictures = 0;
  } pushes;

 private:
  CloudScene(gui::Entity<scene::Board> board, std::string course_id)
      : board(std::move(board)), course_id(std::move(course_id)) {}
  void start_material_load(const Uuid& object, const Uuid& asset_version, bool near, Cx& cx);
  void start_scene_operation(control::scene_replica::Job job, Cx& cx);
  void start_progress_tick(Cx& cx);
  void apply_materials_pass(const RoomSnapshot& snapshot, const Json& participants);
  void apply_courseware_pass(const RoomSnapshot& snapshot, Cx& cx);
  bool is_listed_material(const Uuid& asset_version) const;
  std::vector<gui::Subscription> subscriptions_;
  gui::Task<void> poll_;
  gui::Task<void> marks_task_;  // the same for a marks retry
  Intake intake_;
  // What the board was last handed, each with what it was made of (board_objects/).
  board_objects::Listing listing_;
  board_objects::InView in_view_;
  board_objects::Shown shown_;
  board_objects::InkProjection ink_projection_;
};

// The labels of the kinds of shared board work not saved yet, in their fixed order.
std::vector<std::string> unsaved_work_labels(const CloudScene& scene);

}  // namespace cloud_scene
