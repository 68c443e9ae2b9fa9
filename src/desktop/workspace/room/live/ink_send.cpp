/*
 * Turns the board's current gesture into at most one live packet per tick, and keeps repeating the
 * end of a stroke or eraser pass for a while after the gesture is gone. An eraser pass, running or
 * just ended, is served before any stroke. Both kinds draw on one rising sequence, which is the
 * order receivers check. What is outgoing lives in the members between ticks, so the end is
 * noticed by the gesture no longer being there.
 */
#include "desktop/workspace/room/live/ink_send.hpp"

#include <limits>

namespace workspace::room::live {

void LiveInkSend::reset_stroke() {
  stroke_active_ = false;
  stroke_ended_at_.reset();
}

std::uint64_t LiveInkSend::next_sequence() {
  // Stops at the maximum instead of wrapping to 0, which receivers would refuse as old.
  if (sequence_ < std::numeric_limits<std::uint64_t>::max()) ++sequence_;
  return sequence_;
}

std::optional<InkPacket> LiveInkSend::tick(const InkSendInput& in) {
  if (!in.can_write) {
    reset_stroke();
    return std::nullopt;
  }
  if (last_send_ && in.now - *last_send_ < kInkSendGate) return std::nullopt;
  // The gate closes even when this tick ends up sending nothing.
  last_send_ = in.now;

  bool ended = false;
  if (const auto* pass = std::get_if<LocalEraser>(&in.gesture)) {
    eraser_ = OutgoingEraser{pass->gesture_id, pass->width,
                             realtime::live::erase_live::tail_points(pass->path)};
    eraser_ended_at_.reset();
  } else if (eraser_) {
    // The time is set only on the first tick without the eraser, so the 750 ms run from there and
    // not from the latest resend.
    if (!eraser_ended_at_) eraser_ended_at_ = in.now;
    if (in.now - *eraser_ended_at_ > kEndResend)
      eraser_.reset();
    else
      ended = true;
  }
  // Without a valid version the eraser is passed over and the stroke code below still runs,
  // keeping its state current.
  if (eraser_ && in.version) {
    if (eraser_->tail.points.empty()) return std::nullopt;
    LiveErasePacket p;
    p.kind = ended ? 1 : 0;
    p.session_id = in.scope.session_id;
    p.media_epoch = in.scope.media_epoch;
    p.gesture_id = eraser_->gesture_id;
    p.sequence = next_sequence();
    p.author_version = *in.version;
    p.eraser_size = eraser_->width;
    p.first_point_index = eraser_->tail.first_point_index;
    p.points = eraser_->tail.points;
    return p;
  }

  if (const auto* stroke = std::get_if<LocalStroke>(&in.gesture)) {
    stroke_active_ = true;
    stroke_id_ = stroke->id;
    stroke_ended_at_.reset();
    return send_stroke(*stroke, 0, in);
  }
  if (!stroke_active_) return std::nullopt;
  if (!stroke_ended_at_) stroke_ended_at_ = in.now;
  if (in.now - *stroke_ended_at_ > kEndResend) {
    stroke_active_ = false;
    return std::nullopt;
  }
  // An empty std::function would throw when called, hence the test. Time spent waiting for the
  // committed object counts against the 750 ms.
  const auto committed = in.committed ? in.committed(stroke_id_) : std::nullopt;
  if (!committed) return std::nullopt;  // the next tick looks again
  return send_stroke(*committed, 1, in);
}

std::optional<InkPacket> LiveInkSend::send_stroke(const LocalStroke& stroke, std::uint8_t kind,
                                                  const InkSendInput& in) {
  if (!stroke.anchor) return std::nullopt;
  // The number is used up even if the packet is then refused; gaps do no harm, because receivers
  // only need it to rise.
  const std::uint64_t sequence = next_sequence();
  if (!in.version) return std::nullopt;
  LiveInkPacket p;
  p.kind = kind;
  p.session_id = in.scope.session_id;
  p.media_epoch = in.scope.media_epoch;
  p.stroke_id = stroke.id;
  p.sequence = sequence;
  p.author_version = *in.version;
  p.parent_id = stroke.anchor->parent_id;
  p.page_id = stroke.anchor->page_id;
  p.base_width = stroke.anchor->base_width;
  p.base_height = stroke.anchor->base_height;
  p.colour = stroke.colour;
  p.width = stroke.width;
  p.points = realtime::live::ink_live::resample(stroke.points, {0, 0});
  if (!realtime::live::ink_live::is_valid(p)) return std::nullopt;
  return p;
}

}  // namespace workspace::room::live
