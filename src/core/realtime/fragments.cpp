#include "core/realtime/fragments.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json_reader.hpp"

namespace realtime {
namespace {

using base::json::Json;

constexpr std::size_t kHeaderBytes = 28;

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) << 24 |
         static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
}

// One inflate stream per thread, reset between messages: setting one up (and its window) costs
// more than inflating a small event.
class Inflater {
 public:
  Inflater() { ok_ = inflateInit(&stream_) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // The zlib stream's text, or nothing when it is broken or inflates past kMaxEventTextBytes.
  std::optional<std::string> inflate_text(const std::vector<std::uint8_t>& compressed) {
    if (!ok_ || inflateReset(&stream_) != Z_OK) return std::nullopt;
    std::string text;
    // Event texts are mostly several times their compressed length. Growing leaves the new
    // bytes as they are: inflate writes them before anything reads them.
    const auto grow = [&text](std::size_t size) {
      text.resize_and_overwrite(size, [](char*, std::size_t n) { return n; });
    };
    grow(std::min(kMaxEventTextBytes, 4 * compressed.size() + 256));
    stream_.next_in = const_cast<Bytef*>(compressed.data());
    stream_.avail_in = static_cast<uInt>(compressed.size());
    std::size_t filled = 0;
    int status = Z_OK;
    while (status == Z_OK) {
      if (filled == text.size()) {
        if (text.size() > kMaxEventTextBytes) return std::nullopt;
        // One byte past the limit tells a text over it from one that fills it exactly.
        grow(std::min(kMaxEventTextBytes + 1, 2 * text.size()));
      }
      stream_.next_out = reinterpret_cast<Bytef*>(text.data() + filled);
      stream_.avail_out = static_cast<uInt>(text.size() - filled);
      const uInt before = stream_.avail_out;
      status = inflate(&stream_, Z_NO_FLUSH);
      filled += before - stream_.avail_out;
      if (status != Z_OK && status != Z_STREAM_END) return std::nullopt;
      if (filled > kMaxEventTextBytes) return std::nullopt;
      // The input ended before the stream did.
      if (status == Z_OK && stream_.avail_in == 0 && stream_.avail_out != 0) return std::nullopt;
    }
    // The reader may then take the text in place, without copying it into a padded buffer.
    if (text.capacity() - filled < base::json::kReadPadding)
      text.reserve(filled + base::json::kReadPadding);
    text.resize(filled);
    return text;
  }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

std::optional<std::string> inflate_text(const std::vector<std::uint8_t>& compressed) {
  thread_local Inflater inflater;
  return inflater.inflate_text(compressed);
}

template <class Better>
PartialTable::iterator pick(PartialTable& table, Better better) {
  auto chosen = table.end();
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (chosen == table.end() || better(it->second, chosen->second)) chosen = it;
  }
  return chosen;
}

// Makes room for a new message of `sender`. Of the sender's own open messages the one with the
// fewest fragments goes (the oldest among equals): a large message waiting for the fragments a
// re-send brings outlives the sender's small torn ones.
void make_room(PartialTable& table, std::string_view sender) {
  std::size_t own = 0;
  for (const auto& [key, entry] : table) own += key.sender == sender ? 1 : 0;
  if (own >= kMaxPartialPerSender) {
    auto evicted = table.end();
    for (auto it = table.begin(); it != table.end(); ++it) {
      if (it->first.sender != sender) continue;
      if (evicted == table.end() || it->second.received < evicted->second.received ||
          (it->second.received == evicted->second.received &&
           it->second.created_ms < evicted->second.created_ms))
        evicted = it;
    }
    table.erase(evicted);
    return;
  }
  if (table.size() < kMaxPartialMessages) return;
  table.erase(pick(table, [](const PartialMessage& a, const PartialMessage& b) {
    return a.updated_ms < b.updated_ms;
  }));
}

PartialMessage open_entry(std::uint32_t count, std::int64_t now_ms) {
  PartialMessage entry;
  entry.slots.resize(count);
  entry.count = count;
  entry.created_ms = entry.updated_ms = now_ms;
  return entry;
}

// The chunks in fragment order.
std::vector<std::uint8_t> assembled(PartialMessage& entry) {
  if (entry.in_order) return std::move(entry.bytes);
  std::vector<std::uint8_t> out;
  out.reserve(entry.bytes.size());
  for (const FragmentSlot& slot : entry.slots)
    out.insert(out.end(), entry.bytes.begin() + slot.offset,
               entry.bytes.begin() + slot.offset + slot.length);
  return out;
}

}  // namespace

std::optional<Json> accept_fragment(Outbound& outbound, std::string_view sender,
                                    std::span<const std::uint8_t> packet, std::int64_t now_ms) {
  PartialTable& table = outbound.partial;
  std::erase_if(
      table, [&](const auto& item) { return now_ms - item.second.created_ms >= kPartialExpiryMs; });
  const auto drop = [&outbound] {
    ++outbound.dropped_fragments;
    return std::nullopt;
  };
  if (packet.size() < kMinFragmentBytes || packet.size() > kMaxFragmentBytes ||
      std::memcmp(packet.data(), "PCE1", 4) != 0) {
    return drop();
  }
  const std::uint32_t index = read_u32(packet, 20);
  const std::uint32_t count = read_u32(packet, 24);
  if (count > kMaxFragmentCount || index >= count) return drop();
  PartialKey key{std::string(sender), {}};
  std::copy_n(packet.begin() + 4, key.id.size(), key.id.begin());

  // Fragments are taken in any order and a message sent again under its id fills what the
  // first sending lost, so one lost or late fragment does not lose a large message for good.
  if (std::find(outbound.completed.begin(), outbound.completed.end(), key) !=
      outbound.completed.end())
    return std::nullopt;
  auto found = table.find(key);
  if (found != table.end() && found->second.count != count) {
    table.erase(found);  // another message under this id
    found = table.end();
    if (index != 0) return drop();
  }
  if (found == table.end()) {
    make_room(table, sender);
    found = table.emplace(key, open_entry(count, now_ms)).first;
  }
  PartialMessage& entry = found->second;
  FragmentSlot& slot = entry.slots[index];
  if (slot.held) return std::nullopt;  // a copy of one already taken
  const std::size_t chunk = packet.size() - kHeaderBytes;
  if (entry.bytes.size() + chunk > kMaxEventCompressedBytes) {
    table.erase(found);
    return drop();
  }
  entry.in_order = entry.in_order && index == entry.received;
  slot = FragmentSlot{static_cast<std::uint32_t>(entry.bytes.size()),
                      static_cast<std::uint16_t>(chunk), true};
  entry.bytes.insert(entry.bytes.end(), packet.begin() + kHeaderBytes, packet.end());
  entry.received += 1;
  entry.updated_ms = now_ms;
  if (entry.received != entry.count) return std::nullopt;
  const std::vector<std::uint8_t> compressed = assembled(entry);
  table.erase(found);
  outbound.completed.push_back(std::move(key));
  if (outbound.completed.size() > kRememberedCompleted) outbound.completed.pop_front();
  const auto text = inflate_text(compressed);
  if (!text) return drop();
  // A snapshot's point lists, most of its text, are held packed rather than as a node a point.
  static constexpr std::string_view kPointLists[] = {"document", "inkContent", "*"};
  auto value = base::json::parse_long_padded(*text, kPointLists);
  if (!value) return drop();
  return value;
}

void forget_last_completed(Outbound& outbound) {
  if (!outbound.completed.empty()) outbound.completed.pop_back();
}

}  // namespace realtime
