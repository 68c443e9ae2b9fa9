/*
 * Holds lists of same-keyed records of fractions as one byte block inside a JSON binary value, and
 * turns them back into plain lists. PackedBuilder writes the block in a fixed order: begin() puts
 * down the header, add() appends one double at a time, finish() hands over the value.
 * PackedRecords::of() checks header and size once and keeps offsets, on which key() and at() rely
 * without testing their arguments. packed() and unpacked() convert whole values through these two
 * classes.
 */
#include "core/base/json_packed.hpp"

#include <cstring>

namespace base::json {
namespace {

// Layout: the key count, each key as its length and bytes, then the values, every record's in
// key order, as the host's doubles.
bool plain_key(std::string_view key) {
  if (key.empty() || key.size() > kMaxPackedKeyBytes) return false;
  for (const char c : key) {
    const auto b = static_cast<unsigned char>(c);
    // Refuses the bytes that JSON text must escape, and non-ASCII, so that a key's bytes can stand
    // in the text unchanged.
    if (b < 0x20 || b >= 0x80 || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

std::optional<PackedRecords> PackedRecords::of(const Json& value) {
  if (!value.is_binary()) return std::nullopt;
  const auto& bytes = value.get_binary();
  if (!bytes.has_subtype() || bytes.subtype() != kPackedRecordsSubtype || bytes.empty())
    return std::nullopt;
  PackedRecords view;
  // The view borrows these bytes: it must not outlive the value or a change to it.
  view.bytes_ = bytes.data();
  view.keys_ = bytes[0];
  if (view.keys_ == 0 || view.keys_ > kMaxPackedKeys) return std::nullopt;
  std::size_t at = 1;
  for (std::size_t k = 0; k < view.keys_; ++k) {
    if (at >= bytes.size()) return std::nullopt;
    view.key_at_[k] = at;
    at += 1 + bytes[at];
  }
  // A last key running past the end is caught first, since the unsigned subtraction would wrap.
  // Keys x and y give a header of 1 + 2 + 2 = 5 bytes, so a block of 53 bytes holds (53 - 5) / 16
  // = 3 records.
  if (at > bytes.size() || (bytes.size() - at) % (8 * view.keys_) != 0) return std::nullopt;
  view.values_ = at;
  view.count_ = (bytes.size() - at) / (8 * view.keys_);
  if (view.count_ == 0) return std::nullopt;
  return view;
}

std::string_view PackedRecords::key(std::size_t field) const {
  const std::size_t at = key_at_[field];
  return {reinterpret_cast<const char*>(bytes_ + at + 1), bytes_[at]};
}

std::size_t PackedRecords::field(std::string_view name) const {
  for (std::size_t k = 0; k < keys_; ++k)
    if (key(k) == name) return k;
  return keys_;
}

double PackedRecords::at(std::size_t record, std::size_t field) const {
  double value;
  // The header's length varies, so a value may be unaligned for a double and is copied out. With a
  // 5-byte header and two keys, record 2, field 1 lies at 5 + 8 * (2 * 2 + 1) = 45.
  std::memcpy(&value, bytes_ + values_ + 8 * (record * keys_ + field), sizeof value);
  return value;
}

bool PackedBuilder::begin(std::span<const std::string_view> keys, std::size_t records) {
  if (keys.empty() || keys.size() > kMaxPackedKeys) return false;
  std::size_t header = 1;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (!plain_key(keys[k])) return false;
    for (std::size_t j = 0; j < k; ++j)
      if (keys[j] == keys[k]) return false;
    header += 1 + keys[k].size();
  }
  // Nothing is touched until all keys have passed, so a refused begin() leaves the builder as it
  // was.
  bytes_.clear();
  bytes_.reserve(header + 8 * keys.size() * records);
  bytes_.push_back(static_cast<std::uint8_t>(keys.size()));
  for (const std::string_view key : keys) {
    bytes_.push_back(static_cast<std::uint8_t>(key.size()));
    bytes_.insert(bytes_.end(), key.begin(), key.end());
  }
  return true;
}

void PackedBuilder::add(double value) {
  std::uint8_t raw[sizeof value];
  std::memcpy(raw, &value, sizeof value);
  bytes_.insert(bytes_.end(), raw, raw + sizeof raw);
}

Json PackedBuilder::finish() && {
  return Json::binary(std::move(static_cast<Json::binary_t::container_type&>(bytes_)),
                      kPackedRecordsSubtype);
}

bool is_packed(const Json& value) {
  return PackedRecords::of(value).has_value();
}

std::optional<Json> packed(const Json& list) {
  if (!list.is_array() || list.empty() || !list[0].is_object()) return std::nullopt;
  std::string_view keys[kMaxPackedKeys];
  const auto& first = list[0].get_ref<const Json::object_t&>();
  // Must precede the loop, which fills an array of kMaxPackedKeys. An empty first record passes
  // here and is refused by begin().
  if (first.size() > kMaxPackedKeys) return std::nullopt;
  std::size_t width = 0;
  for (const auto& [key, value] : first) keys[width++] = key;
  PackedBuilder builder;
  if (!builder.begin(std::span(keys, width), list.size())) return std::nullopt;
  for (const Json& record : list) {
    if (!record.is_object() || record.size() != width) return std::nullopt;
    std::size_t k = 0;
    for (const auto& [key, value] : record.get_ref<const Json::object_t&>()) {
      if (key != keys[k++] || !value.is_number_float()) return std::nullopt;
      builder.add(value.get<double>());
    }
  }
  return std::move(builder).finish();
}

Json unpacked(const Json& value) {
  if (const auto view = PackedRecords::of(value)) {
    Json list = Json::array();
    auto& records = list.get_ref<Json::array_t&>();
    records.reserve(view->size());
    for (std::size_t r = 0; r < view->size(); ++r) {
      Json& record = records.emplace_back(Json::value_t::object);
      // Appending to the underlying vector avoids the ordered map's search for an equal key on
      // each insert.
      auto& members = static_cast<Json::object_t::Container&>(record.get_ref<Json::object_t&>());
      members.reserve(view->width());
      for (std::size_t k = 0; k < view->width(); ++k)
        members.emplace_back(std::string(view->key(k)), view->at(r, k));
    }
    return list;
  }
  if (value.is_array()) {
    Json list = Json::array();
    for (const Json& element : value) list.push_back(unpacked(element));
    return list;
  }
  if (value.is_object()) {
    Json object = Json::object();
    auto& members = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
    for (const auto& [key, member] : value.get_ref<const Json::object_t&>())
      members.emplace_back(key, unpacked(member));
    return object;
  }
  return value;
}

}  // namespace base::json
