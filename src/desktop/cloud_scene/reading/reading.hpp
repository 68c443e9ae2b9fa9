#pragma once
// The shared PDF reading part of the board view: each PDF material's reading record, the own
// changes not yet saved, the one request in flight and its failure, with what the board was last
// handed, so that a refresh that changes nothing hands nothing over. UI thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/uuid.hpp"
#include "core/control/pdf_view/sync.hpp"
#include "core/model/pdf_view.hpp"
#include "core/scene/types.hpp"

namespace cloud_scene::reading {

using base::Uuid;

// A shared reading position as the board is to show it.
struct ReadingView {
  Uuid object;
  std::uint64_t page = 0;
  scene::Vec2 point;
  scene::Vec2 viewport;
  float zoom = 1;
  bool operator==(const ReadingView&) const = default;
};

// What the self-checks read of the first shared reading position.
struct ReadingProbe {
  bool lease_held = false;
  std::uint64_t control_epoch = 0;
  std::uint64_t sequence = 0;
  // The board shows the live position another controller sent, while it differs from the State's.
  bool board_shows_remote = false;
  bool board_shows_state = false;
  bool operator==(const ReadingProbe&) const = default;
};

struct Reading {
  std::uint64_t revision = 0;  // the snapshot the materials' reading records were last read from
  // Who this client is when it holds a reading lease; none without a class connection.
  std::optional<model::pdf_view::LeaseIdentity> lease;
  std::string failure;
  std::map<Uuid, control::pdf_view::PdfViewSync> views;  // by material
  std::map<Uuid, std::int64_t> pending;                  // material -> monotonic ms of the change
  // material -> monotonic ms it was last turned here, or came: the newest is the one being read.
  std::map<Uuid, std::int64_t> read_at;
  bool busy = false;
  // What the board was last handed: each shared PDF's page, and the reading positions.
  std::optional<std::map<Uuid, std::uint64_t>> shown_pages;
  std::optional<std::vector<ReadingView>> shown_views;
};

}  // namespace cloud_scene::reading
