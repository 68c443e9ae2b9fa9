#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/model/wire/front_end.hpp"

// The shared PDF view: its state, reading position and controller lease, and the board viewport.
namespace model::pdf_view {

struct Point : wire::Readable<Point> {
  double x = 0;
  double y = 0;

  static const wire::Schema& schema();
  bool operator==(const Point&) const = default;
  base::json::Json serialize() const;
};

// A reading position. Its viewport is a Point: a width or height inside it is skipped.
struct Anchor : wire::Readable<Anchor> {
  base::Uuid page_id;
  Point point;
  Point viewport;
  double zoom = 0;

  static const wire::Schema& schema();
  bool operator==(const Anchor&) const = default;
  base::json::Json serialize() const;
  // Field by field; floats as numbers (NaN equals nothing, 0 equals -0).
  static bool eq(const Anchor& a, const Anchor& b);
};

// A reading position the class may share: every number finite, the point within 0 to 1, the
// viewport within -128 to 129 and the zoom within 0.5 to 8 (bounds included); otherwise
// "PDF 视野锚点超出范围". The page id is not checked here.
std::expected<void, std::string> check_anchor(const Anchor& anchor);

// Who asks to lead a view, as the caller knows itself from its join.
struct LeaseIdentity {
  base::Uuid participant_id;
  base::Uuid connection_id;
  std::uint64_t participant_version = 0;
  std::uint64_t lease_term = 0;
  bool operator==(const LeaseIdentity&) const = default;
};

// An expiresAt text as Unix milliseconds (whole seconds times 1000 plus the fraction's whole
// milliseconds), or nothing when it is no RFC 3339 time or does not fit 64 bits.
std::optional<std::int64_t> expiry_ms(std::string_view expires_at);

// The lease of the participant who leads the view. expiresAt is kept as it came.
struct Controller : wire::Readable<Controller> {
  base::Uuid participant_id;
  std::uint64_t participant_version = 0;
  base::Uuid connection_id;
  std::uint64_t lease_term = 0;
  std::string expires_at;

  static const wire::Schema& schema();
  bool operator==(const Controller&) const = default;
  static bool eq(const Controller& a, const Controller& b);
  // True exactly when a controller names all four of `who` and `now` (milliseconds on the
  // service's clock) lies before its expiry; at the expiry millisecond the lease is over.
  static bool held_by(const std::optional<Controller>& controller, const LeaseIdentity& who,
                      std::int64_t now);
};

struct State : wire::Readable<State> {
  base::Uuid instance_id;
  base::Uuid asset_version_id;
  base::Uuid class_session_id;
  std::uint64_t revision = 0;
  std::uint64_t control_epoch = 0;
  std::uint64_t sequence = 0;
  Anchor anchor;
  std::optional<Controller> controller;  // nobody leads when absent

  static const wire::Schema& schema();
  bool operator==(const State&) const = default;
  static bool eq(const State& a, const State& b);
};

// The rectangle of the shared board that the teacher shows, in logical-board units.
struct Viewport : wire::Readable<Viewport> {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  static const wire::Schema& schema();
  bool operator==(const Viewport&) const = default;
  base::json::Json serialize() const;
};

}  // namespace model::pdf_view
