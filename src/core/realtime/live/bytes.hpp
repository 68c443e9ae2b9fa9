#pragma once
// Little-endian fields of the live packets.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "core/base/uuid.hpp"

namespace realtime::live {

struct PointXY {
  float x = 0;
  float y = 0;
  bool operator==(const PointXY&) const = default;
};

class Writer {
 public:
  explicit Writer(std::size_t reserve) { out_.reserve(reserve); }
  void bytes(std::span<const std::uint8_t> data) {
    out_.insert(out_.end(), data.begin(), data.end());
  }
  void magic(const char (&text)[5]) { out_.insert(out_.end(), text, text + 4); }
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v) { le(v, 2); }
  void u32(std::uint32_t v) { le(v, 4); }
  void u64(std::uint64_t v) { le(v, 8); }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void uuid(const std::optional<base::Uuid>& id) {
    if (id)
      bytes(id->bytes);
    else
      out_.insert(out_.end(), 16, 0);
  }
  // The count byte, then x and y of each point.
  void points(const std::vector<PointXY>& points) {
    u8(static_cast<std::uint8_t>(points.size()));
    for (const PointXY& point : points) {
      f32(point.x);
      f32(point.y);
    }
  }
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  void le(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> out_;
};

// Reads fixed offsets of a buffer whose length the caller has checked.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  bool magic_is(const char (&text)[5]) const { return std::memcmp(in_.data(), text, 4) == 0; }
  std::uint8_t u8(std::size_t at) const { return in_[at]; }
  std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(le(at, 2)); }
  std::uint32_t u32(std::size_t at) const { return static_cast<std::uint32_t>(le(at, 4)); }
  std::uint64_t u64(std::size_t at) const { return le(at, 8); }
  float f32(std::size_t at) const { return std::bit_cast<float>(u32(at)); }
  base::Uuid uuid(std::size_t at) const {
    base::Uuid id;
    std::memcpy(id.bytes.data(), in_.data() + at, 16);
    return id;
  }
  // `count` points of x and y from `at` on.
  std::vector<PointXY> points(std::size_t at, std::size_t count) const {
    std::vector<PointXY> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back({f32(at + 8 * i), f32(at + 8 * i + 4)});
    return out;
  }
  // All-zero bytes read as none.
  std::optional<base::Uuid> optional_uuid(std::size_t at) const {
    base::Uuid id = uuid(at);
    if (id.is_nil()) return std::nullopt;
    return id;
  }

 private:
  std::uint64_t le(std::size_t at, int width) const {
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) v |= std::uint64_t{in_[at + i]} << (8 * i);
    return v;
  }
  std::span<const std::uint8_t> in_;
};

// |v| <= limit, NaN failing; infinities fail too since they exceed any limit.
inline bool within(float v, float limit) {
  return std::fabs(v) <= limit;
}
inline bool finite_within(float v, float limit) {
  return std::isfinite(v) && std::fabs(v) <= limit;
}

// Each x at most 1,000,000 in magnitude, each y finite and at most that.
inline bool points_valid(const std::vector<PointXY>& points) {
  if (points.empty() || points.size() > 100) return false;
  for (const PointXY& p : points)
    if (!within(p.x, 1'000'000.0f) || !finite_within(p.y, 1'000'000.0f)) return false;
  return true;
}

}  // namespace realtime::live
