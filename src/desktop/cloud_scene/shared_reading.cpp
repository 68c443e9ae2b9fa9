// The shared reading position of the class's PDFs: local changes numbered under the lease and
// published after a 250 ms pause, the teacher's claims, renewals before a lease runs out, one
// request at a time, and what the self-checks read of it.
#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "desktop/cloud_scene/cloud_scene.hpp"

namespace cloud_scene {

namespace {

constexpr std::int64_t kPublishPauseMs = 250;
constexpr std::int64_t kRenewBeforeMs = 12'000;

std::optional<Uuid> file_version(const model::board::Material& m) {
  const auto* file = std::get_if<model::board::Source::File>(&m.source.value);
  if (!file) return std::nullopt;
  return file->asset_version_id;
}

gui::Task<void> reading_task(gui::WeakEntity<CloudScene> weak, gui::App& app, RoomHandle room,
                             Uuid material, reading::ReadingRequest request,
                             std::optional<scene::PdfView> captured) {
  gui::Task<reading::RequestResult> job = app.background().spawn(
      [room, material, request] { return reading::control_request_task(room, material, request); });
  auto result = co_await job;
  (void)weak.update(app, [&](CloudScene& s, CloudScene::Cx& cx) {
    s.apply_reading_answer(std::move(result.refetched), std::move(result.answer), room.connectionId,
                           material, std::move(captured), cx);
  });
}

}  // namespace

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

void CloudScene::record_local_reading(const Uuid& material, const scene::PdfView& view, Cx& cx) {
  const auto anchor = reading_anchor(material, view);
  if (!anchor) return;
  const auto sync = pdf_views.find(material);
  if (sync == pdf_views.end()) return;
  const auto now = lease_clock();
  if (now && lease_identity &&
      control::pdf_view::Controller::held_by(sync->second.state.controller, *lease_identity,
                                             *now)) {
    auto step = sync->second.next_update(*anchor, *lease_identity, *now);
    if (step)
      pending_readings.insert_or_assign(material, time->steady_ms());
    else
      reading_failure = std::move(step.error());
  }
  cx.notify();
}

void CloudScene::sync_shared_reading(Cx& cx) {
  const auto now = lease_clock();
  if (!now || !lease_identity) return;
  std::erase_if(pending_readings, [&](const auto& entry) {
    const auto sync = pdf_views.find(entry.first);
    return sync == pdf_views.end() ||
           !control::pdf_view::state_held_by(sync->second, *lease_identity, *now);
  });
  push_reading_to_board(cx);
  if (reading_busy || !reading_failure.empty() || !room) return;
  claim_reading_control(cx);
  if (reading_busy) return;
  const std::int64_t steady = time->steady_ms();
  for (const auto& [material, changed] : pending_readings) {
    if (steady - changed < kPublishPauseMs) continue;
    if (auto step =
            control::pdf_view::state_held_by(pdf_views.at(material), *lease_identity, *now)) {
      publish_reading_state(material, reading::Update{*step}, cx);
      return;
    }
  }
  for (const auto& [material, sync] : pdf_views) {
    if (!control::pdf_view::Controller::held_by(sync.state.controller, *lease_identity, *now))
      continue;
    const auto expires = model::pdf_view::expiry_ms(sync.state.controller->expires_at);
    if (expires && *expires - *now < kRenewBeforeMs) {
      publish_reading_state(material, reading::renewal(sync.state), cx);
      return;
    }
  }
}

void CloudScene::claim_reading_control(Cx& cx) {
  if (!teacher || reading_busy || !reading_failure.empty() || !lease_identity || pdf_pages.empty())
    return;
  const auto now = lease_clock();
  for (const auto& [id, object] : replica.objects) {
    const auto version = file_version(object);
    if (!version || !pdf_pages.contains(*version)) continue;
    const auto sync = pdf_views.find(id);
    std::uint64_t epoch = 0;
    if (sync != pdf_views.end()) {
      if (!reading::should_claim(sync->second.state.controller, *lease_identity, now)) continue;
      epoch = sync->second.state.control_epoch;
    }
    publish_reading_state(id, reading::Claim{epoch, lease_identity->participant_id}, cx);
    return;
  }
}

void CloudScene::publish_reading_state(const Uuid& material, reading::ReadingRequest request,
                                       Cx& cx) {
  if (!room || reading_busy) return;
  std::optional<scene::PdfView> captured;
  if (const auto* claim = std::get_if<reading::Claim>(&request);
      claim && lease_identity && claim->owner == lease_identity->participant_id) {
    const auto& views = cx.read(board).model.doc.pdf_views;
    if (const auto found = views.find(material); found != views.end()) captured = found->second;
  }
  reading_busy = true;
  cx.spawn([room = *room, material, request = std::move(request), captured](
               gui::WeakEntity<CloudScene> weak, gui::App& app) {
      return reading_task(weak, app, room, material, request, captured);
    }).detach();
  cx.notify();
}

void CloudScene::retry_shared_reading(Cx& cx) {
  reading_failure.clear();
  sync_shared_reading(cx);
  cx.notify();
}

std::string CloudScene::reading_debug_text() const {
  std::string views;
  for (const auto& [id, sync] : pdf_views) {
    if (!views.empty()) views += ", ";
    const auto& c = sync.state.controller;
    views += fmt::format("({}, {})", sync.state.control_epoch,
                         c ? "Some(" + c->participant_id.to_string() + ")" : std::string("None"));
  }
  return fmt::format("teacher={} busy={} error={} identity={} clock={} views=[{}]", teacher,
                     reading_busy, reading_failure, lease_identity.has_value(),
                     lease_clock().has_value(), views);
}

ReadingProbe CloudScene::reading_probe(Cx& cx) const {
  ReadingProbe probe;
  if (pdf_views.empty()) return probe;
  const auto& [material, sync] = *pdf_views.begin();
  const std::int64_t now = lease_clock().value_or(std::numeric_limits<std::int64_t>::max());
  probe.lease_held = lease_identity && control::pdf_view::Controller::held_by(sync.state.controller,
                                                                              *lease_identity, now);
  probe.control_epoch = sync.state.control_epoch;
  probe.sequence = sync.state.sequence;
  const auto& views = cx.read(board).model.doc.pdf_views;
  const auto shown = views.find(material);
  const auto on_board =
      shown == views.end() ? std::nullopt : reading_anchor(material, shown->second);
  if (!on_board) return probe;
  using model::pdf_view::Anchor;
  const Anchor remote = sync.remote_or_local(now);
  probe.board_shows_remote =
      !Anchor::eq(remote, sync.state.anchor) && Anchor::eq(*on_board, remote);
  probe.board_shows_state = Anchor::eq(*on_board, sync.state.anchor);
  return probe;
}

std::vector<ReadingView> CloudScene::board_reading_views(Cx& cx) const {
  std::vector<ReadingView> out;
  for (const auto& [id, view] : cx.read(board).model.doc.pdf_views)
    out.push_back({id, view.page, view.point, view.viewport, view.zoom});
  std::ranges::sort(out, {}, &ReadingView::object);
  return out;
}

}  // namespace cloud_scene
