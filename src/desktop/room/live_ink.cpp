// The live-ink step of the pump: other writers' strokes and erasers onto the board as previews
// until their commit arrives, and the local gesture out on stream 0.
#include <algorithm>
#include <type_traits>

#include "core/control/scene_replica/replica.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/room/live_sync.hpp"
#include "desktop/workspace/room/live/writers.hpp"

namespace room {

namespace {

namespace live = workspace::room::live;
using scene::live::LiveEraser;
using scene::live::LiveStrokePreview;

// Strict on purpose of safety in types: a participant that is no object, a missing key or a value
// that is not a boolean all count as no right to write.
bool can_write_board(const Json& participant) {
  if (!participant.is_object()) return false;
  const auto found = participant.find("canWriteBoard");
  return found != participant.end() && found->is_boolean() && found->get<bool>();
}

// The offset moves points relative to an object onto the board: (3, 4) in an object at (10, 20)
// becomes (13, 24). Gesture points are passed with a zero offset.
std::vector<live::PointXY> to_points(std::span<const scene::Vec2> points, scene::Vec2 offset) {
  std::vector<live::PointXY> out;
  out.reserve(points.size());
  for (const auto& p : points) out.push_back({p.x + offset.x, p.y + offset.y});
  return out;
}

std::vector<scene::Vec2> to_vecs(std::span<const live::PointXY> points) {
  std::vector<scene::Vec2> out;
  out.reserve(points.size());
  for (const auto& p : points) out.push_back({p.x, p.y});
  return out;
}

// Where a stroke lies as the peers can name it: free, or its parent and the parent's page id.
// None while that page cannot be named (the stroke then waits for a later tick).
std::optional<live::StrokeAnchor> anchor_of(const std::optional<scene::Attachment>& attachment,
                                            const cloud_scene::CloudScene& shared) {
  if (!attachment) return live::StrokeAnchor{};
  // Whether there is a page is passed apart from its number, so an attachment without a page is
  // not mistaken for one on page 0.
  const auto page = shared.page_id_of(attachment->parent, attachment->page.has_value(),
                                      attachment->page.value_or(0));
  if (!page) return std::nullopt;
  return live::StrokeAnchor{attachment->parent, *page, attachment->base_size.x,
                            attachment->base_size.y};
}

// `path` holds the eraser's points the result refers to.
live::LocalGesture local_gesture(const scene::Gesture& gesture,
                                 const cloud_scene::CloudScene& shared,
                                 std::vector<live::PointXY>& path) {
  if (const auto* erase = std::get_if<scene::gesture::Erase>(&gesture)) {
    path = to_points(erase->pass.points, {0, 0});
    // The result refers to `path` instead of owning the points, so the caller must keep `path`
    // alive and unchanged for as long as it uses the gesture.
    return live::LocalEraser{erase->pass.id, erase->pass.width, path};
  }
  // An ink gesture with a rectangle start falls through to the empty result, as does any gesture
  // other than erasing or ink, so it is not offered as a local stroke.
  if (const auto* ink = std::get_if<scene::gesture::Ink>(&gesture); ink && !ink->rectangle_start)
    return live::LocalStroke{ink->id, to_points(ink->points, {0, 0}),
                             anchor_of(ink->attachment, shared), ink->color, ink->width};
  return std::monostate{};
}

}  // namespace

void LiveSync::record_ink_preview_dropped(const LiveRoom& at, std::string_view reason,
                                          std::string_view detail, live::TimePoint now) {
  // Drops beyond what the shared limiter admits are left out of the record, so a peer sending bad
  // packets cannot flood it.
  if (!streams.drops.admit(now)) return;
  at.record("ink-preview-dropped", Json{{"reason", reason}, {"detail", detail}});
}

// Runs in a fixed order: take in the peers' packets, bring the board's previews up to date, then
// send at most one packet for the local gesture. Returning early in the last part therefore does
// not affect what the peers' strokes look like here.
void LiveSync::sync_ink(const LiveRoom& at, gui::App& app) {
  const live::TimePoint now = app.foreground().now();
  const auto board = at.board;
  const auto channel = this->channel(realtime::MessageKind::LiveInk, at, app);
  if (!channel) {
    ink.strokes.clear();
    ink.erasers.clear();
    ink.send.drop_eraser();
    ink.send.reset_stroke();
    // The board holds its own copy of the previews, so clearing the kept state alone would leave
    // the last ones on screen.
    app.update(board, [](scene::Board& b, scene::Board::Cx& bcx) {
      b.live().set_strokes({}, bcx);
      b.live().set_erasers(b, {}, bcx);
    });
    return;
  }
  // Strokes and erasers received under another class session or media epoch are dropped before
  // anything of the new scope is read.
  if (ink.scope != channel->scope) {
    ink.strokes.clear();
    ink.erasers.clear();
    ink.send.reset_stroke();
    ink.scope = channel->scope;
  }
  ++ink.polls;
  const Json& document = at.state.document_value();
  const live::Writers& writers =
      streams.writers.get(at.state.document, channel->local_vendor_user_id);
  // Pruned against the current writers before new packets come in, so the loop below adds to a
  // list already brought up to date.
  ink.strokes.prune(writers, now);
  ink.erasers.prune(writers, now);

  // Up to 32 packets per pump, which bounds the time spent here when many peers draw at once.
  for (int i = 0; i < 32; ++i) {
    auto message = channel->transport->receive(realtime::MessageKind::LiveInk);
    if (!message) break;
    // A packet ends up in one of three ways: recorded as dropped, given to the erasers or given to
    // the strokes. Only strokes that are accepted raise the counter.
    const auto receipt =
        live::check_ink_message(message->sender, message->payload, writers, channel->scope);
    if (const auto* dropped = std::get_if<live::Dropped>(&receipt))
      record_ink_preview_dropped(at, dropped->reason, dropped->detail, now);
    else if (const auto* erase = std::get_if<live::LiveErasePacket>(&receipt))
      ink.erasers.accept(message->sender, *erase, now);
    else if (const auto* stroke = std::get_if<live::LiveInkPacket>(&receipt))
      ink.received += ink.strokes.accept(message->sender, *stroke, now) ? 1 : 0;
  }

  // The ids of the ink a sender's eraser may affect, looked up by author id and teacher role. A
  // sender who is not in the document, or a student without a readable id, gets an empty set, so
  // that eraser affects nothing. A teacher is looked up even without an id.
  const auto erasable_of = [&](const std::string& sender) {
    const Json* author = live::participant_for_vendor_user(document, sender);
    std::optional<base::Uuid> id;
    bool teacher = false;
    if (author) {
      teacher = base::json::member_or_null(*author, "role") == "teacher";
      const Json& found = base::json::member_or_null(*author, "id");
      if (found.is_string()) id = base::Uuid::parse(found.get_ref<const std::string&>());
    }
    scene::IdSet out;
    if (!teacher && !id) return out;
    for (const auto& object : app.read(at.document).ink_ids_by_author(id, teacher))
      out.insert(object);
    return out;
  };
  // Versions must be equal, not just recent: a packet made under version 4 is not shown once the
  // writer stands at 5, nor before the document here has reached the packet's version.
  const auto current = [&](const std::string& sender, std::uint64_t version) {
    const auto found = writers.find(sender);
    return found != writers.end() && found->second == version;
  };

  const cloud_scene::CloudScene& shared = app.read(at.document);
  app.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
    std::vector<std::pair<std::string, base::Uuid>> committed;
    // A stroke whose id is already in the board's document has been committed, so its preview must
    // go or it would be drawn twice. The ids are gathered first because commit works on the same
    // collection this loop walks.
    for (const auto& [sender, entry] : ink.strokes.strokes())
      if (b.model.doc.get(entry.stroke.stroke_id))
        committed.emplace_back(sender, entry.stroke.stroke_id);
    for (const auto& [sender, id] : committed) ink.strokes.commit(sender, id);

    std::vector<LiveStrokePreview> previews;
    for (const auto& [sender, entry] : ink.strokes.strokes()) {
      const live::LiveInkPacket& p = entry.stroke;
      if (!current(sender, p.author_version)) continue;
      // Kept, unshown, while this board does not show the stroke's parent or page.
      const auto anchor = shared.live_stroke_placement(b.model.doc, p);
      if (!anchor) continue;
      previews.push_back(LiveStrokePreview{p.stroke_id,
                                           p.parent_id,
                                           to_vecs(p.points),
                                           *anchor,
                                           {p.base_width, p.base_height},
                                           p.colour,
                                           p.width});
    }
    b.live().set_strokes(std::move(previews), bcx);

    std::vector<LiveEraser> erasers;
    for (const auto& [sender, entry] : ink.erasers.erasers()) {
      // An eraser from another version of its author is left out of the board but not removed from
      // the kept list here.
      if (!current(sender, entry.version)) continue;
      erasers.push_back(LiveEraser{entry.gesture_id, to_vecs(entry.points), entry.width,
                                   static_cast<std::uint8_t>(entry.ended ? 1 : 0),
                                   erasable_of(sender)});
    }
    // The erasers have to be on the board before it is asked which of them are finished, as that
    // answer is about the ones it holds. Those named are then committed, again from a gathered
    // list, so the loop does not change what it walks.
    b.live().set_erasers(b, erasers, bcx);
    const auto finished = b.live().finished_erasers(b);
    std::vector<std::pair<std::string, base::Uuid>> done;
    for (const auto& [sender, entry] : ink.erasers.erasers())
      if (std::ranges::find(finished, entry.gesture_id) != finished.end())
        done.emplace_back(sender, entry.gesture_id);
    for (const auto& [sender, id] : done) ink.erasers.commit(sender, id);
  });

  live::InkSendInput in;
  in.now = now;
  in.can_write = can_write_board(at.state.participant);
  in.version = own_live_version(at.state.participant);
  in.scope = channel->scope;
  const scene::Board& b = app.read(board);
  // Declared out here because an eraser gesture refers to these points. It must live until the
  // tick below has built its packet.
  std::vector<live::PointXY> eraser_path;
  in.gesture = local_gesture(b.model.gesture, shared, eraser_path);
  // Lets the sender find a stroke again by id once the gesture has become an object of the
  // document. The points are moved by the object's position, so they are in the same board
  // coordinates as those of the gesture. An id that is unknown, is not ink or has no points gives
  // none.
  in.committed = [&b, &shared](const base::Uuid& id) -> std::optional<live::LocalStroke> {
    const scene::SceneObject* object = b.model.doc.get(id);
    const auto* ink = object ? object->as<scene::InkContent>() : nullptr;
    if (!ink || !ink->points) return std::nullopt;
    return live::LocalStroke{id, to_points(*ink->points, object->frame.position),
                             anchor_of(object->attachment, shared), ink->color, ink->width};
  };
  // Nothing while the pen is down: the peers see the stroke only once it is durable.
  if (std::holds_alternative<scene::gesture::Ink>(b.model.gesture) &&
      PELU_FAULT("live_ink_only_durable"))
    return;
  const auto packet = ink.send.tick(in);
  if (!packet) return;
  // The packet's type picks its encoder, and both kinds go out on the same stream. An encoder that
  // gives no bytes ends the step before any budget is used.
  const auto bytes = std::visit(
      [](const auto& p) -> std::optional<std::vector<std::uint8_t>> {
        if constexpr (std::is_same_v<std::decay_t<decltype(p)>, live::LiveInkPacket>)
          return realtime::live::ink_live::encode_packet(p);
        else
          return realtime::live::erase_live::encode_packet(p);
      },
      *packet);
  if (!bytes || !streams.budget.take(now, channel->room_messages)) return;
  (void)channel->transport->send(realtime::MessageKind::LiveInk, false, *bytes);
}

}  // namespace room
