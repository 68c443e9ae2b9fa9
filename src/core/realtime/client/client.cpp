/*
 * Joins a class's event stream and stands between its callers and the worker that owns the
 * document. open() makes one starting document from the join answer, the cloud checkpoint and the
 * local recovery point, fills a worker with it and publishes it, then starts two threads or keeps
 * the worker for step_worker(). From then on submits and commands travel as messages on the input
 * queue, while reads take the published document or the state. Closing sets a shared flag, marks
 * the state and queues a Close message for the worker.
 */
#include "core/realtime/client/client.hpp"

#include <cmath>
#include <thread>

#include "core/base/json_packed.hpp"
#include "core/courseware/state.hpp"
#include "core/realtime/checks.hpp"
#include "core/realtime/client/checkpoints.hpp"
#include "core/realtime/client/identity.hpp"
#include "core/realtime/client/journal.hpp"
#include "core/realtime/client/worker.hpp"
#include "core/realtime/document/edit.hpp"
#include "core/realtime/document/pdf_view.hpp"
#include "core/realtime/document/queries.hpp"
#include "core/realtime/lookups.hpp"
#include "core/realtime/recovery.hpp"

namespace realtime::client {
namespace {

using base::json::Json;
using base::json::member;
using base::json::member_or_null;
using base::json::text_at;

std::unexpected<std::string> fail(std::string_view text) {
  return std::unexpected(std::string(text));
}

// Cuts at each slash and keeps empty pieces: "materials/7/view" gives three parts and an empty
// path gives one empty part, so parts[0] can be read without a check. The parts are views into the
// path and must not outlive it.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    parts.push_back(path.substr(start, slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

// The starting document: the join snapshot, replaced by a valid cloud checkpoint, replaced in
// turn by a valid local recovery point that is not older. Gives the cloud checkpoint's sequence.
std::expected<std::uint64_t, std::string> choose_start(Json& doc, const Json& checkpoint,
                                                       const std::filesystem::path& recovery) {
  // A copy, because doc may be replaced below: both candidates are checked against the room of the
  // join snapshot.
  const Json room = doc["room"];
  std::uint64_t cloud_sequence = 0;
  if (!checkpoint.is_null()) {
    // An invalid checkpoint stops the opening, while an invalid local point is merely passed over.
    if (!is_valid_document(checkpoint, room))
      return fail("云端课堂恢复点无效，请勿创建空白课堂覆盖");
    doc = checkpoint;
    cloud_sequence = document::sequence(doc);
  }
  if (auto local = read_recovery_point(recovery); local && is_valid_document(*local, room)) {
    // The teacher's commits since its last whole point follow in the journal beside it.
    replay_journal(*local, read_journal(recovery));
    // A tie goes to the local point. With the cloud at 40 and a local point at 38 whose journal
    // reaches 41, the local document wins, yet 40 is returned.
    if (document::sequence(*local) >= document::sequence(doc)) doc = std::move(*local);
  }
  return cloud_sequence;
}

}  // namespace

void close_client(const ClientCore& core) {
  // The exchange lets a single caller through, so the revision rises once and one Close is sent,
  // even when several threads close together.
  if (core.closed->exchange(true)) return;
  std::lock_guard lock(core.state->mutex);
  core.state->value.is_open = false;
  core.state->value.is_closed = true;
  core.state->value.revision += 1;
  base::Channel<RealtimeInput> queue = core.input;
  queue.try_send(input::Close{});
}

void check_board_viewport(const ClientCore& core, const model::pdf_view::Viewport& viewport) {
  const auto within = [](float value, float low, float high) {
    return std::isfinite(value) && value >= low && value <= high;
  };
  // An infinite x fails the magnitude test, but NaN compares false with everything and needs its
  // own test.
  if (std::isnan(viewport.x) || std::fabs(viewport.x) > 1'000'000.0F) return;
  if (!within(viewport.y, -1000.0F, 20000.0F) || !within(viewport.width, 1.0F, 100000.0F) ||
      !within(viewport.height, 1.0F, 100000.0F))
    return;
  bool is_teacher = false;
  {
    // The role is read in its own scope, so the state's mutex is released before the viewport's is
    // taken and the two are never held together here.
    std::lock_guard lock(core.state->mutex);
    is_teacher = document::is_text(member(core.state->value.participant, "role"), "teacher");
  }
  if (!is_teacher) return;
  std::lock_guard lock(core.board_viewport->mutex);
  // The slot holds one viewport: a newer one replaces one not yet sent.
  core.board_viewport->value = viewport;
}

// Defined here because the unique_ptr member needs the full RealtimeWorker type, which the header
// only declares.
RealtimeClient::RealtimeClient() = default;

// Sends the body with a one-shot reply slot and blocks on that slot. A timeout withdraws nothing,
// so the operation may still be committed afterwards. With manual options another thread must turn
// the worker meanwhile, or the wait runs its full 60 s.
SubmitReply RealtimeClient::submit(std::string_view path, Json body) const {
  base::OneShot<SubmitReply> slot;
  base::Channel<RealtimeInput> queue = core_.input;
  input::Submit message{std::string(path), std::move(body), slot.sender()};
  if (!queue.try_send(std::move(message))) return fail("同步队列繁忙");
  if (auto reply = slot.wait(std::chrono::seconds(60))) return std::move(*reply);
  return fail("操作尚未确认，请核对同步状态");
}

// Success means only that the message entered the queue; a full queue is refused at once.
std::expected<void, std::string> RealtimeClient::send_command(std::string_view name,
                                                              Json body) const {
  base::Channel<RealtimeInput> queue = core_.input;
  input::Command message{"control/" + std::string(name), std::move(body)};
  if (!queue.try_send(std::move(message))) return fail("同步队列繁忙");
  return {};
}

void RealtimeClient::viewport(const model::pdf_view::Viewport& viewport) const {
  check_board_viewport(core_, viewport);
}

std::expected<RealtimeClient, std::string> RealtimeClient::open(
    const control::ControlClient& control, std::string_view tenant, std::string_view session_path,
    const Json& answer, const Json& checkpoint, const OpenOptions& options) {
  const base::Clock& clock = options.clock != nullptr ? *options.clock : base::system_clock();
  auto identity = check_identity(answer, clock);
  if (!identity) return std::unexpected(identity.error());
  const Json& snapshot = member_or_null(answer, "snapshot");
  Json doc = document::from_snapshot(snapshot).value();
  const std::string* room = text_at(doc, {"room"});
  if (room == nullptr) return fail("课堂编号无效");
  const Json& payload = identity->payload;
  const std::string* participant_id = text_at(payload, {"participant", "id"});
  const std::string* connection_id = text_at(payload, {"connection", "id"});
  const std::string* lease_term = text_at(payload, {"connection", "leaseTerm"});
  if (participant_id == nullptr || connection_id == nullptr || lease_term == nullptr)
    return fail("同步身份无效");
  // Copied out because room points into doc, which choose_start() may replace.
  const std::string room_id = *room;
  // The path depends on address, tenant, room and participant, so two users of one machine are
  // given separate recovery points.
  const std::filesystem::path recovery =
      options.recovery_folder
          ? recovery_point_path(*options.recovery_folder, control.address_text(), tenant, room_id,
                                *participant_id)
          : recovery_point_path(control.address_text(), tenant, room_id, *participant_id);
  auto cloud_sequence = choose_start(doc, checkpoint, recovery);
  if (!cloud_sequence) return std::unexpected(cloud_sequence.error());
  const bool teacher =
      document::is_text(member(member_or_null(payload, "participant"), "role"), "teacher");
  // The chosen document may come from a checkpoint or recovery point that does not list this
  // participant, so the one from the identity is added.
  if (document::participant(doc, *participant_id) == nullptr)
    document::upsert(doc["participants"], member_or_null(payload, "participant"), "id");

  RealtimeClient client;
  client.clock_ = &clock;
  client.pump_.last_send = clock.steady_ms();
  {
    // Filled without the mutex: no other thread has a handle on this core yet.
    RealtimeState& state = client.core_.state->value;
    state.connection_id = *connection_id;
    state.lease_term = *lease_term;
    state.snapshot = std::make_shared<const Json>(snapshot);
    state.participant = member_or_null(payload, "participant");
  }
  auto worker = std::make_unique<RealtimeWorker>();
  // Copied handles: the worker and the client share one queue, state and published document.
  worker->core = client.core_;
  worker->outgoing = client.pump_.outgoing;
  worker->clock = &clock;
  worker->lease.identity_key = identity->key;
  worker->lease.epoch = identity->epoch;
  worker->recovery_path = recovery;
  worker->lease.participant_id = *participant_id;
  worker->lease.teacher = teacher;
  // A student's term is 0; a teacher's is the number parsed from the lease text.
  worker->lease.term = teacher ? base::json::counter_or_zero(*lease_term) : 0;
  worker->document_term = worker->lease.term;
  // A teacher who starts ahead of the cloud has commits to store. A local start at 41 over a
  // checkpoint at 40 is dirty; with no checkpoint, any sequence above 0 is.
  worker->checkpoint_dirty = teacher && document::sequence(doc) > *cloud_sequence;
  worker->lease.identity = payload;
  worker->lease.proof = member_or_null(answer, "identity");
  worker->connections = Json::object();
  worker->connections[*participant_id] = member_or_null(payload, "connection");
  const std::int64_t now = clock.steady_ms();
  // Dated back, so ten seconds already count as passed since the last hello, and below one second
  // since the last viewport.
  worker->last_hello = now - 10'000;
  worker->end.noted_at = now;
  worker->last_viewport_sent = now - 1'000;
  // A teacher starts in step with its own document; a student does not.
  worker->synced = teacher;
  // Moves doc away, so everything read from it, such as its sequence, has to come earlier.
  worker->document = document::Document(std::move(doc));
  worker->publish();

  // No thread will drain the checkpoint queue, so it is closed, and the latch starts at 0 so that
  // waiting on it returns at once.
  if (options.manual) {
    worker->checkpoint_queue.close();
    client.threads_done_ = std::make_shared<std::latch>(0);
    client.manual_worker_ = std::move(worker);
    return client;
  }
  client.threads_done_ = std::make_shared<std::latch>(2);
  CheckpointTask task{control,      std::string(session_path), Json::object(), {},
                      client.core_, worker->checkpoint_queue,  &clock};
  task.base_body["connectionId"] = *connection_id;
  task.base_body["leaseTerm"] = *lease_term;
  task.device_id = options.device_id;
  // A handle kept aside, since the worker moves into its thread's closure and the failure path
  // below still has to close this queue.
  auto checkpoint_queue = worker->checkpoint_queue;
  try {
    std::thread([task = std::move(task), done = client.threads_done_]() mutable {
      run_checkpoints(std::move(task));
      done->count_down();
    }).detach();
  } catch (const std::system_error&) {
    return fail("无法启动课堂同步");
  }
  try {
    std::thread([worker = std::move(worker), done = client.threads_done_]() mutable {
      worker->run();
      // The worker is destroyed before the count, so whoever waits on the latch may then drop the
      // clock it pointed to.
      worker.reset();
      done->count_down();
    }).detach();
  } catch (const std::system_error&) {
    checkpoint_queue.close();  // the checkpoint thread ends with it
    // Makes the destructor skip release(), as there is no worker left to tell.
    client.live_ = false;
    return fail("无法启动课堂同步");
  }
  // Moving into the result clears live_ on the local client, so its destructor does not close the
  // class just opened.
  return client;
}

// The core is handles shared by copies: the moved-from client keeps working ones.
RealtimeClient::RealtimeClient(RealtimeClient&& other) noexcept
    : core_(other.clone_core()),
      pump_(std::move(other.pump_)),
      clock_(other.clock_),
      threads_done_(std::move(other.threads_done_)),
      manual_worker_(std::move(other.manual_worker_)),
      live_(std::exchange(other.live_, false)) {}

// Closes the class held so far before taking over the other's. Without the self check, a self-move
// would close its own client.
RealtimeClient& RealtimeClient::operator=(RealtimeClient&& other) noexcept {
  if (this != &other) {
    release();
    core_ = other.core_;
    pump_ = std::move(other.pump_);
    clock_ = other.clock_;
    threads_done_ = std::move(other.threads_done_);
    manual_worker_ = std::move(other.manual_worker_);
    live_ = std::exchange(other.live_, false);
  }
  return *this;
}

RealtimeClient::~RealtimeClient() {
  release();
}

void RealtimeClient::release() {
  // A moved-from client still shares its core with the new owner, so closing here would shut down
  // the live one.
  if (!live_) return;
  live_ = false;
  close();
  // The pump is gone with this client: a worker that still moves frames ends at once.
  pump_.outgoing.close();
  if (manual_worker_) {
    // No thread turns a manual worker, so its remaining turns run here until step() reports the
    // shutdown. close() must come first, as it queues the message that asks for it.
    while (manual_worker_->step(std::chrono::milliseconds(0))) {
    }
    manual_worker_.reset();
  }
}

void RealtimeClient::close() {
  close_client(core_);
}

Json PublishedScene::to_json() const {
  Json scene;
  const Json* removed = nullptr;
  if (version_) {
    const document::Version* held = version_->object("scene");
    scene = held != nullptr ? held->to_json() : version_->member("scene");
    removed = &version_->member("removed");
  }
  // Static, so the conditional below can bind to a null value without copying the removed objects.
  static const Json none;
  Json out = document::add_receipt_times(std::move(scene), removed != nullptr ? *removed : none,
                                         receipt_ms_);
  out["_serverAtReceiptMs"] = server_at_ms_;
  return out;
}

bool PublishedScene::same_as(const PublishedScene& other) const {
  if (receipt_ms_ != other.receipt_ms_ || server_at_ms_ != other.server_at_ms_) return false;
  // Also covers two scenes without a version; one with and one without are different.
  if (version_ == other.version_) return true;
  return version_ && other.version_ && version_->shares(*other.version_, "scene") &&
         version_->shares(*other.version_, "removed");
}

// The copy is made before the lock is released, so its fields belong together.
RealtimeState RealtimeClient::state() const {
  std::lock_guard lock(core_.state->mutex);
  return core_.state->value;
}

bool RealtimeClient::step_worker(std::chrono::milliseconds wait) {
  return manual_worker_ != nullptr && manual_worker_->step(wait);
}

std::expected<Json, std::string> RealtimeClient::read_resource(std::string_view path) const {
  // Stays the answer when no branch below matches the path.
  std::expected<Json, std::string> result = fail("未知同步资源");
  const std::vector<std::string_view> parts = split(path);
  // The whole answer is built from one version, so a stroke's head and points cannot come from
  // different ones.
  const bool read = core_.document->with([&](ClientCore::Published& version) {
    const document::Version* scene = version ? version->object("scene") : nullptr;
    // An element of a scene list by its id.
    const auto in_scene = [&](std::string_view list) -> const Json* {
      if (scene == nullptr) return nullptr;
      for (const Json* element : scene->elements(list))
        if (document::is_text(member(*element, "id"), parts[1])) return element;
      return nullptr;
    };
    // Call this only for paths of two or more parts, since the lookup reads parts[1].
    const auto material = [&] { return in_scene("materials"); };
    if (parts.size() == 1 && parts[0] == "scene") {
      PublishedScene published;
      {
        // The document is held here already, which keeps the lock order. Only the handle is copied
        // under the state's mutex; the JSON is made after it is released.
        std::lock_guard lock(core_.state->mutex);
        published = core_.state->value.scene;
      }
      result = published.to_json();
    } else if (parts.size() == 2 && parts[0] == "materials") {
      const Json* found = material();
      result = found != nullptr ? std::expected<Json, std::string>(*found) : fail("素材已移除");
    } else if (parts.size() == 2 && parts[0] == "ink") {
      const Json* stroke = in_scene("ink");
      if (stroke == nullptr) {
        result = fail("笔迹已删除");
      } else {
        Json answer = Json::object();
        answer["head"] = *stroke;
        // Points are kept apart from the scene, packed; a stroke without an entry there answers
        // with null points.
        const Json* points = version ? version->entry("inkContent", parts[1]) : nullptr;
        answer["points"] = points != nullptr ? base::json::unpacked(*points) : Json();
        result = std::move(answer);
      }
    } else if (parts.size() == 3 && parts[0] == "materials" && parts[2] == "courseware") {
      const Json* found = material();
      result = found != nullptr
                   ? std::expected<Json, std::string>(courseware::states_from_snapshot(*found))
                   : fail("课件已移除");
    } else if (parts.size() == 3 && parts[0] == "materials" && parts[2] == "view") {
      const Json* found = material();
      result = found != nullptr ? std::expected<Json, std::string>(document::pdf_view(*found))
                                : fail("PDF 已移除");
    }
  });
  if (!read) return fail("同步状态不可用");
  return result;
}

}  // namespace realtime::client
