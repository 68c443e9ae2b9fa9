#pragma once
// Adding preparation items and live videos to the board, and reading the content of a board
// material through the class session. Blocking calls for background tasks.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.hpp"
#include "core/base/uuid.hpp"
#include "core/control/room/room_client.hpp"
#include "core/control/scene/objects.hpp"
#include "core/model/board.hpp"

namespace control::scene {

// Written by the download, read by the view that shows how far it has come.
struct Progress {
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> total{0};
};

struct Rendition {
  std::string id;
  std::uint64_t bytes = 0;
  std::string sha256;  // lower-case hexadecimal
};

// The materials calls these operations build on: read grants and downloads, the original
// rendition of a manifest, the check of bytes against it and the unpacked courseware cache.
class MaterialFiles {
 public:
  virtual ~MaterialFiles() = default;
  // Asks for a read grant of the original rendition from `grant_source`, downloads it and
  // checks its size and SHA-256.
  virtual std::expected<std::vector<std::uint8_t>, std::string> image_read_grant(
      const ControlClient& control, std::string_view tenant, const Json& manifest,
      const Json& grant_source, Progress& progress) = 0;
  virtual std::expected<Rendition, std::string> original_rendition(const Json& manifest) = 0;
  virtual std::expected<void, std::string> check_rendition(const Json& manifest,
                                                           std::span<const std::uint8_t> bytes) = 0;
  virtual std::optional<std::filesystem::path> cached_folder(std::string_view manifest_id,
                                                             std::string_view sha256) = 0;
};

struct MaterialContent {
  Json manifest;
  std::vector<std::uint8_t> bytes;  // empty for a web link
};

inline constexpr std::string_view kBadSourceText = "素材来源无效";
inline constexpr std::string_view kOtherVersionText = "素材版本不一致";
inline constexpr std::string_view kUnreadableFileText = "无法读取本机文件";
inline constexpr std::string_view kBadSizeText = "素材大小无效";

// A live video is one submission; a prepared material first asks the session for its manifest
// and item, which the submission carries.
Outcome add_from_preparation(const room::RoomHandle& handle, const model::board::Source& source,
                             const base::Uuid& instance_id, Json placement,
                             std::string_view expected_scene_revision);

std::expected<MaterialContent, std::string> material_content(const room::RoomHandle& handle,
                                                             MaterialFiles& files,
                                                             std::string_view material_id,
                                                             Progress& progress);
std::expected<std::vector<std::uint8_t>, std::string> material_bytes(const room::RoomHandle& handle,
                                                                     MaterialFiles& files,
                                                                     std::string_view material_id,
                                                                     Progress& progress);
// The unpacked folder of a board courseware package, when this machine has it.
std::optional<std::filesystem::path> read_material(const room::RoomHandle& handle,
                                                   MaterialFiles& files,
                                                   std::string_view material_id);
// The content from a local copy of the original file, checked against the board's manifest.
std::expected<MaterialContent, std::string> material_manifest(const room::RoomHandle& handle,
                                                              MaterialFiles& files,
                                                              std::string_view material_id,
                                                              const std::filesystem::path& file);

}  // namespace control::scene
