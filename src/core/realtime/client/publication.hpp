#pragma once
// What a worker last handed to its callers: the document version and generation, the versions
// readers dropped (freed on the worker's thread), and what the media plan's bindings were made
// from.
#include <cstdint>
#include <memory>
#include <optional>

#include "core/base/json.hpp"
#include "core/realtime/document/release_queue.hpp"
#include "core/realtime/document/version.hpp"

namespace realtime::client {

struct Publication {
  std::uint64_t generation = 0;                      // the document generation last published
  std::shared_ptr<const document::Version> version;  // the version last published
  document::ReleaseQueue<document::Version> releases;
  std::optional<std::uint64_t> bound_peers_revision;
  base::json::Json bound_identity;
};

}  // namespace realtime::client
