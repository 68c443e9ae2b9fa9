#pragma once
// The live eraser-preview packet "WER1": the latest points of an eraser pass, sent to peers
// who replay the pass on their own boards.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/scene/eraser.hpp"
#include "core/scene/types.hpp"

namespace scene::eraser_preview {

inline constexpr std::size_t kHeaderSize = 70;
inline constexpr std::size_t kMaxPoints = 100;
inline constexpr float kMaxRadius = 1000.0f;
inline constexpr float kMaxCoordinate = 1'000'000.0f;

struct EraserPreview {
  bool flag = false;
  std::array<std::uint8_t, 16> scope_id{};
  std::uint64_t scope_number = 0;
  std::array<std::uint8_t, 16> second_id{};
  std::uint64_t second_number = 0;
  std::uint64_t author_version = 0;
  float radius = 0;
  std::array<std::uint8_t, 4> extra{};
  std::vector<Vec2> points;  // 1 to 100
  friend bool operator==(const EraserPreview&, const EraserPreview&) = default;
};

// At most the last 100 points of a pass: (index of the first point taken, those points).
std::pair<std::size_t, std::vector<Vec2>> tail(std::span<const Vec2> points);

// None when a field breaks its rule.
std::optional<std::string> encode(const EraserPreview& preview);
// None when the bytes are not a valid packet.
std::optional<EraserPreview> decode(std::span<const std::uint8_t> bytes);
std::optional<EraserPreview> decode(std::string_view bytes);

// A peer's eraser replayed on this board from its previews; never committed. The board draws
// the touched strokes through pass->visible_pieces.
class Replay {
 public:
  // True when the kept parts of some stroke changed. Points that extend those already
  // replayed are added; anything else starts the pass again.
  bool apply(const SceneDocument& doc, float radius, std::span<const Vec2> points,
             const Erasable& erasable);
  const std::optional<EraserPass>& pass() const { return pass_; }

 private:
  std::optional<EraserPass> pass_;
};

}  // namespace scene::eraser_preview
