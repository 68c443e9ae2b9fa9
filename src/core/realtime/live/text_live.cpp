/*
 * Converts a live text box, with its style, placement and optional selection, to bytes and back.
 * Small fields are packed into one flags byte, and the text follows a fixed header that states its
 * length. Text too long for a packet is sent as a marked packet without text, so the other fields
 * still reach the peers. Both directions finish with the same is_valid rules.
 */
#include "core/realtime/live/text_live.hpp"

#include <cmath>

#include "core/base/utf8.hpp"
#include "core/realtime/live/bytes.hpp"

namespace realtime::live::text_live {
namespace {

// Written as both selection offsets when there is no selection; the decoder tests only the start.
constexpr std::uint16_t kNone = 0xFFFF;

// An offset at the end or on the lead byte of a character, never inside one.
bool on_boundary(const std::string& text, std::size_t at) {
  // The end offset is accepted before any indexing. In "é", bytes C3 A9, offsets 0 and 2 pass
  // while 1 fails, because A9 is a continuation byte of the form 10xxxxxx.
  if (at == text.size()) return true;
  if (at > text.size()) return false;
  return (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

}  // namespace

bool is_valid(const LiveTextPacket& p) {
  if (p.session_id.is_nil() || p.text_id.is_nil() || p.media_epoch == 0 || p.sequence == 0 ||
      p.author_version == 0)
    return false;
  if (!within(p.x, 1'000'000.0f) || !within(p.y, 1'000'000.0f)) return false;
  if (!(p.box_width > 0) || !std::isfinite(p.box_width) || p.box_width > 100'000) return false;
  // Stated as a range that must hold, so NaN fails it.
  if (!(p.font_size >= 8 && p.font_size <= 144)) return false;
  if (p.state > 2 || p.font > 3 || (p.bold && p.font != 0)) return false;
  if (!within(p.base_width, 1'000'000.0f) || !within(p.base_height, 1'000'000.0f)) return false;
  if (p.page_id && !p.parent_id) return false;
  if (p.parent_id && (!(p.base_width >= 1) || !(p.base_height >= 1))) return false;
  if ((p.parent_id && p.parent_id->is_nil()) || (p.page_id && p.page_id->is_nil())) return false;
  if (p.text.size() > kMaxTextBytes || !base::utf8::is_valid(p.text)) return false;
  if (p.selection) {
    const Selection& s = *p.selection;
    if (s.start > s.end || s.end > p.text.size() || !on_boundary(p.text, s.start) ||
        !on_boundary(p.text, s.end))
      return false;
  }
  // An omitted text leaves nothing for a selection to point into, so both must be absent.
  if (p.text_omitted && (!p.text.empty() || p.selection)) return false;
  return true;
}

std::optional<std::vector<std::uint8_t>> encode_packet(const LiveTextPacket& packet) {
  LiveTextPacket omitted;
  const LiveTextPacket* p = &packet;
  // Works on a copy because the caller's packet is const. The selection is dropped with the text,
  // otherwise is_valid would refuse the result.
  if (packet.text.size() > kMaxTextBytes) {
    omitted = packet;
    omitted.text.clear();
    omitted.selection.reset();
    omitted.text_omitted = true;
    p = &omitted;
  }
  if (!is_valid(*p)) return std::nullopt;
  Writer w(kHeaderBytes + p->text.size());
  w.magic("WTP1");
  // Bits 0-1 hold the state, bit 2 bold, bit 3 omitted text and bits 4-6 the font: state 1 with
  // font 3 gives 1 + 48 = 49. The fields fit without overlap only because is_valid has already
  // bounded state and font.
  w.u8(static_cast<std::uint8_t>(p->state + 4 * p->bold + 8 * p->text_omitted + 16 * p->font));
  w.uuid(p->session_id);
  w.u64(p->media_epoch);
  w.uuid(p->text_id);
  w.u64(p->sequence);
  w.u64(p->author_version);
  w.u64(p->revision);
  w.uuid(p->parent_id);
  w.uuid(p->page_id);
  w.f32(p->base_width);
  w.f32(p->base_height);
  w.f32(p->x);
  w.f32(p->y);
  w.f32(p->box_width);
  w.f32(p->font_size);
  w.u32(p->colour);
  w.u16(p->selection ? p->selection->start : kNone);
  w.u16(p->selection ? p->selection->end : kNone);
  w.u16(static_cast<std::uint16_t>(p->text.size()));
  w.bytes({reinterpret_cast<const std::uint8_t*>(p->text.data()), p->text.size()});
  return w.take();
}

std::optional<LiveTextPacket> decode_packet(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderBytes || bytes.size() > kHeaderBytes + kMaxTextBytes)
    return std::nullopt;
  const Reader r(bytes);
  if (!r.magic_is("WTP1")) return std::nullopt;
  const std::uint8_t flags = r.u8(4);
  if ((flags & 0x80) != 0 || (flags & 0x03) == 3) return std::nullopt;
  // The stated text length must account for every byte after the header, so the copy below takes
  // exactly the text.
  if (bytes.size() != kHeaderBytes + r.u16(133)) return std::nullopt;
  LiveTextPacket p;
  p.text.assign(reinterpret_cast<const char*>(bytes.data()) + kHeaderBytes,
                bytes.size() - kHeaderBytes);
  if (!base::utf8::is_valid(p.text)) return std::nullopt;
  p.state = flags & 0x03;
  p.bold = (flags & 0x04) != 0;
  p.text_omitted = (flags & 0x08) != 0;
  const std::uint8_t font = (flags >> 4) & 0x07;
  // Fonts 4 to 7 fall back to 0 before is_valid runs, so such a packet is still accepted: flags
  // 0x51 read as state 1, font 0.
  p.font = font > 3 ? 0 : font;
  p.session_id = r.uuid(5);
  p.media_epoch = r.u64(21);
  p.text_id = r.uuid(29);
  p.sequence = r.u64(45);
  p.author_version = r.u64(53);
  p.revision = r.u64(61);
  p.parent_id = r.optional_uuid(69);
  p.page_id = r.optional_uuid(85);
  p.base_width = r.f32(101);
  p.base_height = r.f32(105);
  p.x = r.f32(109);
  p.y = r.f32(113);
  p.box_width = r.f32(117);
  p.font_size = r.f32(121);
  p.colour = r.u32(125);
  if (const std::uint16_t start = r.u16(129); start != kNone)
    p.selection = Selection{start, r.u16(131)};
  if (!is_valid(p)) return std::nullopt;
  return p;
}

}  // namespace realtime::live::text_live
