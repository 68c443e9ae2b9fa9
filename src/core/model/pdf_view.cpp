/*
 * Holds the reading tables, JSON output, comparisons and checks for a shared PDF view. A State
 * combines an anchor, which says what is in view, with counters and an optional controller, whose
 * lease expires. Reading a record does not apply the anchor's ranges or the lease's expiry in
 * these tables; check_anchor and Controller::held_by do that as separate calls.
 */
#include "core/model/pdf_view.hpp"

#include <cmath>

#include "core/base/rfc3339.hpp"

namespace model::pdf_view {
namespace {

using wire::FieldDesc;
using wire::Uint63;

// JSON has no form for NaN or infinity, so these become null. The schemas mark the coordinates and
// zoom as required numbers, so such output is not a usable anchor.
base::json::Json f64_value(double v) {
  if (!std::isfinite(v)) return nullptr;
  return v;
}

bool in(double v, double low, double high) {
  return std::isfinite(v) && v >= low && v <= high;
}

}  // namespace

std::expected<void, std::string> check_anchor(const Anchor& a) {
  // Both ends of a range count as inside, and NaN or infinity fails. The point stays within 0 to
  // 1, while the viewport may lie up to 128 beyond either end of that span: 0 - 128 = -128 and 1 +
  // 128 = 129.
  if (in(a.point.x, 0, 1) && in(a.point.y, 0, 1) && in(a.viewport.x, -128, 129) &&
      in(a.viewport.y, -128, 129) && in(a.zoom, 0.5, 8)) {
    return {};
  }
  return std::unexpected(std::string("PDF 视野锚点超出范围"));
}

const wire::Schema& Point::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Point::x>("x"),
      wire::required<&Point::y>("y"),
  };
  static constexpr wire::Schema schema{"struct Point", fields};
  return schema;
}

base::json::Json Point::serialize() const {
  base::json::Json out = base::json::Json::object();
  out["x"] = f64_value(x);
  out["y"] = f64_value(y);
  return out;
}

const wire::Schema& Anchor::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Anchor::page_id>("pageId"),
      wire::required<&Anchor::point>("point"),
      wire::required<&Anchor::viewport>("viewport"),
      wire::required<&Anchor::zoom>("zoom"),
  };
  static constexpr wire::Schema schema{"struct Anchor", fields};
  return schema;
}

base::json::Json Anchor::serialize() const {
  base::json::Json out = base::json::Json::object();
  out["pageId"] = page_id.to_string();
  out["point"] = point.serialize();
  out["viewport"] = viewport.serialize();
  out["zoom"] = f64_value(zoom);
  return out;
}

// Coordinates are compared exactly, without a tolerance. An anchor holding NaN is therefore not
// even equal to itself, while 0.0 and -0.0 are equal.
bool Anchor::eq(const Anchor& a, const Anchor& b) {
  return a.page_id == b.page_id && a.point.x == b.point.x && a.point.y == b.point.y &&
         a.viewport.x == b.viewport.x && a.viewport.y == b.viewport.y && a.zoom == b.zoom;
}

std::optional<std::int64_t> expiry_ms(std::string_view expires_at) {
  const auto time = base::rfc3339::parse(expires_at);
  if (!time) return std::nullopt;
  std::int64_t ms = 0;
  // Nanoseconds are cut to whole milliseconds: 10 seconds and 250,999,999 nanoseconds give 10,250.
  // A time too large for 64-bit milliseconds gives nothing instead of wrapping.
  if (__builtin_mul_overflow(time->seconds, std::int64_t{1000}, &ms) ||
      __builtin_add_overflow(ms, static_cast<std::int64_t>(time->nanos / 1'000'000), &ms))
    return std::nullopt;
  return ms;
}

// The lease belongs to one connection in one term, so the same participant on another connection,
// or with an older version or term, does not hold it. The time now must be in the milliseconds
// that expiry_ms returns.
bool Controller::held_by(const std::optional<Controller>& c, const LeaseIdentity& who,
                         std::int64_t now) {
  if (!c) return false;
  if (c->participant_id != who.participant_id ||
      c->participant_version != who.participant_version || c->connection_id != who.connection_id ||
      c->lease_term != who.lease_term)
    return false;
  const auto expires = expiry_ms(c->expires_at);
  // The lease ends at the expiry instant itself: with an expiry of 5,000 it is held at 4,999 and
  // no longer at 5,000. An expiry that cannot be parsed counts as not held.
  return expires && now < *expires;
}

const wire::Schema& Controller::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Controller::participant_id>("participantId"),
      wire::required<&Controller::participant_version, Uint63>("participantVersion"),
      wire::required<&Controller::connection_id>("connectionId"),
      wire::required<&Controller::lease_term, Uint63>("leaseTerm"),
      wire::required<&Controller::expires_at>("expiresAt"),
  };
  static constexpr wire::Schema schema{"struct Controller", fields};
  return schema;
}

// The expiry is compared as text, so one instant written with "Z" and with "+00:00" makes two
// controllers unequal, although held_by would treat them alike.
bool Controller::eq(const Controller& a, const Controller& b) {
  return a.participant_id == b.participant_id && a.participant_version == b.participant_version &&
         a.connection_id == b.connection_id && a.lease_term == b.lease_term &&
         a.expires_at == b.expires_at;
}

const wire::Schema& State::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&State::instance_id>("instanceId"),
      wire::required<&State::asset_version_id>("assetVersionId"),
      wire::required<&State::class_session_id>("classSessionId"),
      wire::required<&State::revision, Uint63>("revision"),
      wire::required<&State::control_epoch, Uint63>("controlEpoch"),
      wire::required<&State::sequence, Uint63>("sequence"),
      wire::required<&State::anchor>("anchor"),
      wire::optional_trailing<&State::controller>("controller"),
  };
  static constexpr wire::Schema schema{"struct State", fields};
  return schema;
}

bool State::eq(const State& a, const State& b) {
  // Once both sides are known to agree on having a controller, testing a alone is enough to
  // dereference both. Two states without one go on to the other fields.
  if (a.controller.has_value() != b.controller.has_value()) return false;
  if (a.controller && !Controller::eq(*a.controller, *b.controller)) return false;
  return a.revision == b.revision && a.control_epoch == b.control_epoch &&
         a.sequence == b.sequence && a.instance_id == b.instance_id &&
         a.asset_version_id == b.asset_version_id && a.class_session_id == b.class_session_id &&
         Anchor::eq(a.anchor, b.anchor);
}

const wire::Schema& Viewport::schema() {
  static constexpr FieldDesc fields[] = {
      wire::required<&Viewport::x>("x"),
      wire::required<&Viewport::y>("y"),
      wire::required<&Viewport::width>("width"),
      wire::required<&Viewport::height>("height"),
  };
  static constexpr wire::Schema schema{"struct Viewport", fields};
  return schema;
}

// These members go through the 32-bit helper, unlike the anchor's values, which f64_value writes
// as doubles.
base::json::Json Viewport::serialize() const {
  base::json::Json out = base::json::Json::object();
  out["x"] = base::json::f32_value(x);
  out["y"] = base::json::f32_value(y);
  out["width"] = base::json::f32_value(width);
  out["height"] = base::json::f32_value(height);
  return out;
}

}  // namespace model::pdf_view
