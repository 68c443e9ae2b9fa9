// The shared reading position of the class's PDFs: local changes numbered under the lease and
// published after a 250 ms pause, the teacher's claims, renewals before a lease runs out, one
// request at a time, and what the self-checks read of it.
#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_scene {

namespace {

// Measured on the steady clock from the latest local change: one made at 1000 ms is published by
// the first pass at 1250 ms or later.
constexpr std::int64_t kPublishPauseMs = 250;
// Measured on the lease clock: a lease that expires at 100000 ms is renewed from 88001 ms on,
// since exactly 12000 ms left is not yet less than the limit.
constexpr std::int64_t kRenewBeforeMs = 12'000;

std::optional<Uuid> file_version(const model::board::Material& m) {
  const auto* file = std::get_if<model::board::Source::File>(&m.source.value);
  if (!file) return std::nullopt;
  return file->asset_version_id;
}

// The parameters are taken by value because they must live in the coroutine's frame across the
// co_await. If the scene has gone by then, the weak update does not run and the answer is dropped.
gui::Task<void> reading_task(gui::WeakEntity<CloudScene> weak, gui::App& app, RoomHandle room,
                             Uuid material, reading::ReadingRequest request,
                             std::optional<scene::PdfView> captured) {
  gui::Task<reading::RequestResult> job = app.background().spawn(
      [room, material, request] { return reading::control_request_task(room, material, request); });
  auto result = co_await job;
  (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    // The connection id is that of the handle the request was sent with, which may no longer be
    // the scene's current one when the answer arrives.
    s.apply_reading_answer(std::move(result.refetched), std::move(result.answer), room.connectionId,
                           material, std::move(captured), cx);
  });
}

}  // namespace

// Translates a board view, which counts pages by index, into an anchor that names the page by id.
// It gives nothing when the object is unknown or not a file, when its version's page list is not
// loaded, or when the index lies past the list's end.
std::optional<model::pdf_view::Anchor> CloudScene::reading_anchor(
    const Uuid& material, const scene::PdfView& view) const {
  const auto object = replica.objects.find(material);
  if (object == replica.objects.end() || pdf_pages.empty()) return std::nullopt;
  const auto version = file_version(object->second);
  if (!version) return std::nullopt;
  const auto pages = pdf_pages.find(*version);
  if (pages == pdf_pages.end() || view.page >= pages->second.size()) return std::nullopt;
  model::pdf_view::Anchor anchor;
  anchor.page_id = pages->second[view.page];
  anchor.point.x = view.point.x;
  anchor.point.y = view.point.y;
  anchor.viewport.x = view.viewport.x;
  anchor.viewport.y = view.viewport.y;
  anchor.zoom = view.zoom;
  return anchor;
}

// Only the holder of the control lease numbers and queues a change; for anyone else the move stays
// local and just redraws. Each new change overwrites the time in pending, which restarts the
// publish pause, so continuous scrolling is sent after it settles.
void CloudScene::record_local_reading(const Uuid& material, const scene::PdfView& view, Cx& cx) {
  const auto anchor = reading_anchor(material, view);
  if (!anchor) return;
  const auto sync = reading.views.find(material);
  if (sync == reading.views.end()) return;
  const auto now = lease_clock();
  if (now && reading.lease &&
      control::pdf_view::Controller::held_by(sync->second.state.controller, *reading.lease, *now)) {
    auto step = sync->second.next_update(*anchor, *reading.lease, *now);
    if (step) {
      reading.pending.insert_or_assign(material, time->steady_ms());
      reading.read_at.insert_or_assign(material, time->steady_ms());
    } else
      reading.failure = std::move(step.error());
  }
  cx.notify();
}

// One pass of the sync: drop stale changes, bring the board up to date, then start at most one
// request, trying a claim first, then a paused local change, then a renewal. Without a clock or a
// lease identity nothing can be judged, so the pass ends at once.
void CloudScene::sync_shared_reading(Cx& cx) {
  const auto now = lease_clock();
  if (!now || !reading.lease) return;
  // A change is worth sending only while its view exists, its material is not being removed here
  // and the lease is still held. This also backs the views.at() in the publish loop below.
  std::erase_if(reading.pending, [&](const auto& entry) {
    const auto sync = reading.views.find(entry.first);
    return sync == reading.views.end() || removal_desired(entry.first) ||
           !control::pdf_view::state_held_by(sync->second, *reading.lease, *now);
  });
  // Done before the checks for busy and failure, so the board is still updated while a request is
  // out or an error waits for a retry.
  push_reading_to_board(cx);
  if (reading.busy || !reading.failure.empty() || !room) return;
  claim_reading_control(cx);
  if (reading.busy) return;
  const std::int64_t steady = time->steady_ms();
  for (const auto& [material, changed] : reading.pending) {
    // The pause runs on the steady clock and the leases on the lease clock; the two values must
    // not be compared with each other.
    if (steady - changed < kPublishPauseMs) continue;
    if (auto step =
            control::pdf_view::state_held_by(reading.views.at(material), *reading.lease, *now)) {
      publish_reading_state(material, reading::Update{*step}, cx);
      // The request just started has set busy, so a further one would be turned away; the other
      // changes stay in pending for a later pass.
      return;
    }
  }
  for (const auto& [material, sync] : reading.views) {
    if (!control::pdf_view::Controller::held_by(sync.state.controller, *reading.lease, *now) ||
        removal_desired(material))
      continue;
    const auto expires = model::pdf_view::expiry_ms(sync.state.controller->expires_at);
    if (expires && *expires - *now < kRenewBeforeMs) {
      publish_reading_state(material, reading::renewal(sync.state), cx);
      return;
    }
  }
}

// An entry without a value is the local wish to remove the material; no entry at all means no
// local wish, and so no removal.
bool CloudScene::removal_desired(const Uuid& material) const {
  const auto desired = replica.local_placements.find(material);
  return desired != replica.local_placements.end() && !desired->second;
}

// The teacher's client claims the first PDF on the board that has loaded pages, is not being
// removed and may be claimed; the rest wait for later calls. A material with no reading state yet
// is claimed from epoch 0, otherwise from the epoch last seen.
void CloudScene::claim_reading_control(Cx& cx) {
  if (!teacher || reading.busy || !reading.failure.empty() || !reading.lease || pdf_pages.empty())
    return;
  const auto now = lease_clock();
  for (const auto& [id, object] : replica.objects) {
    const auto version = file_version(object);
    if (!version || !pdf_pages.contains(*version) || removal_desired(id)) continue;
    const auto sync = reading.views.find(id);
    std::uint64_t epoch = 0;
    if (sync != reading.views.end()) {
      if (!reading::should_claim(sync->second.state.controller, *reading.lease, now)) continue;
      epoch = sync->second.state.control_epoch;
    }
    publish_reading_state(id, reading::Claim{epoch, reading.lease->participant_id}, cx);
    return;
  }
}

void CloudScene::publish_reading_state(const Uuid& material, reading::ReadingRequest request,
                                       Cx& cx) {
  if (!room || reading.busy) return;
  std::optional<scene::PdfView> captured;
  // For a claim of our own, the view the board shows now is kept and travels with the request,
  // since the board may have moved on by the time the answer is applied.
  if (const auto* claim = std::get_if<reading::Claim>(&request);
      claim && reading.lease && claim->owner == reading.lease->participant_id) {
    const auto& views = cx.read(board).model.doc.pdf_views;
    if (const auto found = views.find(material); found != views.end()) captured = found->second;
  }
  // Set before the task is spawned, so that a second call in the same pass finds it and returns.
  reading.busy = true;
  cx.spawn([room = *room, material, request = std::move(request), captured](
               gui::WeakEntity<CloudScene> weak, gui::App& app) {
      return reading_task(weak, app, room, material, request, captured);
    }).detach();
  cx.notify();
}

void CloudScene::retry_shared_reading(Cx& cx) {
  // Must be cleared first: while a failure stands, the sync starts no claim, publication or
  // renewal.
  reading.failure.clear();
  sync_shared_reading(cx);
  cx.notify();
}

std::string CloudScene::reading_debug_text() const {
  std::string views;
  for (const auto& [id, sync] : reading.views) {
    if (!views.empty()) views += ", ";
    const auto& c = sync.state.controller;
    views += fmt::format("({}, {})", sync.state.control_epoch,
                         c ? "Some(" + c->participant_id.to_string() + ")" : std::string("None"));
  }
  return fmt::format("teacher={} busy={} error={} identity={} clock={} views=[{}]", teacher,
                     reading.busy, reading.failure, reading.lease.has_value(),
                     lease_clock().has_value(), views);
}

// Looks at the first reading view only. The two board flags keep their defaults when the board
// shows no view of that material or the view gives no anchor.
ReadingProbe CloudScene::reading_probe(Cx& cx) const {
  ReadingProbe probe;
  if (reading.views.empty()) return probe;
  const auto& [material, sync] = *reading.views.begin();
  // Without a clock the largest time is used, so that expiry is judged as late as possible and not
  // as if the time were zero.
  const std::int64_t now = lease_clock().value_or(std::numeric_limits<std::int64_t>::max());
  probe.lease_held = reading.lease && control::pdf_view::Controller::held_by(sync.state.controller,
                                                                             *reading.lease, now);
  probe.control_epoch = sync.state.control_epoch;
  probe.sequence = sync.state.sequence;
  const auto& views = cx.read(board).model.doc.pdf_views;
  const auto shown = views.find(material);
  const auto on_board =
      shown == views.end() ? std::nullopt : reading_anchor(material, shown->second);
  if (!on_board) return probe;
  using model::pdf_view::Anchor;
  const Anchor remote = sync.remote_or_local(now);
  // The remote position must differ from the stored state to count; otherwise a board that simply
  // shows the state would pass as following a remote move.
  probe.board_shows_remote =
      !Anchor::eq(remote, sync.state.anchor) && Anchor::eq(*on_board, remote);
  probe.board_shows_state = Anchor::eq(*on_board, sync.state.anchor);
  return probe;
}

std::vector<ReadingView> CloudScene::board_reading_views(Cx& cx) const {
  std::vector<ReadingView> out;
  for (const auto& [id, view] : cx.read(board).model.doc.pdf_views)
    out.push_back({id, view.page, view.point, view.viewport, view.zoom});
  // Sorted by object id so that the result does not depend on the order of the board's container.
  std::ranges::sort(out, {}, &ReadingView::object);
  return out;
}

}  // namespace cloud_scene
