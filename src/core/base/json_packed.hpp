#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/base/json.hpp"

// Packed record lists: a JSON list of many small objects that all have the same keys in the same
// order and only fractions as values (a stroke's pen positions) held as one byte block instead
// of a tree of nodes. The block is a value of the library's binary kind with our own subtype;
// the writer writes it as the list it stands for, byte for byte, so that a document holding it
// reads, writes and measures as the plain list. Readers that need the plain list take unpacked().
namespace base::json {

inline constexpr std::uint8_t kPackedRecordsSubtype = 0x70;
// Records wider than this, or keys longer than this, are not packed.
inline constexpr std::size_t kMaxPackedKeys = 8;
inline constexpr std::size_t kMaxPackedKeyBytes = 32;

// A read view of a packed list; nothing when the value is not one.
class PackedRecords {
 public:
  static std::optional<PackedRecords> of(const Json& value);

  std::size_t size() const { return count_; }
  std::size_t width() const { return keys_; }
  std::string_view key(std::size_t field) const;
  // The field's position among the keys, or width() when absent.
  std::size_t field(std::string_view key) const;
  double at(std::size_t record, std::size_t field) const;

 private:
  const std::uint8_t* bytes_ = nullptr;
  std::size_t keys_ = 0;
  std::size_t key_at_[kMaxPackedKeys] = {};
  std::size_t values_ = 0;  // offset of the first value
  std::size_t count_ = 0;
};

// Builds a packed block record by record: keys first, then the values of each record in key
// order.
class PackedBuilder {
 public:
  // False when the keys cannot be packed (too many, too long, repeated, or not plain text).
  bool begin(std::span<const std::string_view> keys, std::size_t records);
  void add(double value);
  Json finish() &&;

 private:
  Json::binary_t bytes_;
};

bool is_packed(const Json& value);
// A packed copy of a list of at least one record whose records all have the same plain-text keys
// in the same order and only fractions as values; nothing for any other value.
std::optional<Json> packed(const Json& list);
// The value with every packed list inside it made plain again.
Json unpacked(const Json& value);

}  // namespace base::json
