#pragma once
// A std::map that counts its writes, so that a reader who kept the count can tell in one
// comparison that nothing changed since it last looked. Every non-const access counts as a write
// (reading through one too); elements are reached for writing only through at() and operator[],
// and a reference taken that way is written before the count is next read. The count never goes
// back, not even when another map is assigned over this one.
#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

namespace control::scene_replica {

template <class Key, class Value>
class CountedMap {
 public:
  using map_type = std::map<Key, Value>;
  using key_type = Key;
  using mapped_type = Value;
  using value_type = typename map_type::value_type;
  using size_type = typename map_type::size_type;
  using const_iterator = typename map_type::const_iterator;
  using iterator = const_iterator;

  CountedMap() = default;
  CountedMap(const CountedMap&) = default;
  CountedMap(CountedMap&& other) noexcept : map_(std::move(other.map_)), writes_(other.writes_) {
    ++other.writes_;
  }
  CountedMap& operator=(const CountedMap& other) {
    map_ = other.map_;
    writes_ = std::max(writes_, other.writes_) + 1;
    return *this;
  }
  CountedMap& operator=(CountedMap&& other) noexcept {
    map_ = std::move(other.map_);
    writes_ = std::max(writes_, other.writes_) + 1;
    ++other.writes_;
    return *this;
  }
  CountedMap& operator=(map_type map) {
    map_ = std::move(map);
    ++writes_;
    return *this;
  }

  std::uint64_t writes() const { return writes_; }
  // Counts a write that left every value as it was.
  void touch() { ++writes_; }
  const map_type& map() const { return map_; }
  operator const map_type&() const { return map_; }  // NOLINT: reads as the map it wraps

  const_iterator begin() const { return map_.begin(); }
  const_iterator end() const { return map_.end(); }
  const_iterator cbegin() const { return map_.cbegin(); }
  const_iterator cend() const { return map_.cend(); }
  size_type size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  const_iterator find(const Key& key) const { return map_.find(key); }
  bool contains(const Key& key) const { return map_.contains(key); }
  const Value& at(const Key& key) const { return map_.at(key); }

  Value& at(const Key& key) {
    ++writes_;
    return map_.at(key);
  }
  Value& operator[](const Key& key) {
    ++writes_;
    return map_[key];
  }
  template <class... Args>
  auto emplace(Args&&... args) {
    ++writes_;
    return map_.emplace(std::forward<Args>(args)...);
  }
  template <class V>
  auto insert_or_assign(const Key& key, V&& value) {
    ++writes_;
    return map_.insert_or_assign(key, std::forward<V>(value));
  }
  size_type erase(const Key& key) {
    ++writes_;
    return map_.erase(key);
  }
  const_iterator erase(const_iterator at) {
    ++writes_;
    return map_.erase(at);
  }
  void clear() {
    ++writes_;
    map_.clear();
  }

  friend bool operator==(const CountedMap& a, const CountedMap& b) { return a.map_ == b.map_; }

 private:
  map_type map_;
  std::uint64_t writes_ = 0;
};

}  // namespace control::scene_replica
