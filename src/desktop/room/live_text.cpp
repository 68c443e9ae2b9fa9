// The live-text step of the pump: the boxes other writers are typing shown with "{}正在输入…"
// until their commit arrives, and the local box out on stream 3.
#include <algorithm>

#include "core/control/scene_replica/replica.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/cloud_scene/live_text_row.hpp"
#include "desktop/room/live_sync.hpp"

namespace room {

namespace {

namespace live = workspace::room::live;
namespace text_live = realtime::live::text_live;
using base::json::member_or_null;
using live::LiveTextPacket;
using scene::live::LiveTextPreview;

// The open edit as the peers are to see it: the editor's object with the input's text and its
// marked range; none when it is no text or its page cannot be named.
std::optional<LiveTextPacket> from_edit(const scene::SceneObject& object, std::string_view typed,
                                        const std::optional<gui::ByteRange>& marked,
                                        const cloud_scene::CloudScene& shared) {
  const auto* text = object.as<scene::TextContent>();
  if (!text) return std::nullopt;
  LiveTextPacket p;
  p.text_id = object.id;
  p.text = std::string(typed);
  // The packet holds 16-bit offsets, so a range that ends past 65535 or runs backwards is left out
  // and the text goes without it. Unchecked, an end of 70000 would wrap to 4464 and mark the wrong
  // characters.
  if (marked && marked->end <= 0xFFFF && marked->start <= marked->end)
    p.selection = text_live::Selection{static_cast<std::uint16_t>(marked->start),
                                       static_cast<std::uint16_t>(marked->end)};
  p.x = object.frame.position.x;
  p.y = object.frame.position.y;
  p.box_width = object.frame.size.x;
  p.font_size = text->size;
  p.colour = text->color;
  p.bold = text->bold;
  p.font = text->font.value;
  if (const auto& at = object.attachment) {
    // The packet names the page by id, while the attachment holds an index that may be absent; the
    // flag tells a missing page from page 0. If no id is found the whole packet is given up, since
    // peers could not place the box.
    const auto page = shared.page_id_of(at->parent, at->page.has_value(), at->page.value_or(0));
    if (!page) return std::nullopt;
    p.parent_id = at->parent;
    p.page_id = *page;
    p.base_width = at->base_size.x;
    p.base_height = at->base_size.y;
  }
  return p;
}

// A peer's live text row as a board object placed like the text it becomes; none while this
// board does not show its parent or page.
std::optional<LiveTextPreview> preview_of(const cloud_scene::LiveTextRow& row,
                                          const LiveTextPacket& p, const scene::SceneDocument& doc,
                                          const cloud_scene::CloudScene& shared) {
  // Turns the page id of the packet back into this board's own page, the reverse of page_id_of in
  // from_edit.
  const auto anchor = shared.live_anchor(doc, p.parent_id, p.page_id);
  if (!anchor) return std::nullopt;
  scene::TextContent content;
  content.text = row.text;
  content.size = row.font_size;
  content.color = row.colour;
  content.bold = row.bold;
  content.font = scene::TextFont(static_cast<scene::TextFont::Value>(p.font));
  scene::SceneObject object;
  object.id = p.text_id;
  object.title = row.kind;
  object.content = std::move(content);
  object.frame = row.frame;
  // The base size comes from the sender, so the box keeps the measure it was typed against.
  // Without a parent the object stays unattached.
  if (p.parent_id)
    object.attachment =
        scene::Attachment{anchor->page, *p.parent_id, {p.base_width, p.base_height}};
  std::optional<gui::ByteRange> composing;
  if (p.selection) composing = gui::ByteRange{p.selection->start, p.selection->end};
  return LiveTextPreview{composing, std::move(object), row.author};
}

// Decides whether the board needs new previews, so a field that should refresh the display when it
// changes has to be compared here. A pair in which either object is no text counts as different.
bool same_preview(const LiveTextPreview& a, const LiveTextPreview& b) {
  const auto* x = a.object.as<scene::TextContent>();
  const auto* y = b.object.as<scene::TextContent>();
  return a.composing == b.composing && a.author == b.author && a.object.id == b.object.id &&
         a.object.frame == b.object.frame && a.object.attachment == b.object.attachment && x && y &&
         x->text == y->text && x->size == y->size && x->color == y->color && x->bold == y->bold &&
         x->font == y->font;
}

bool same_previews(const std::vector<LiveTextPreview>& a, const std::vector<LiveTextPreview>& b) {
  return std::ranges::equal(a, b, same_preview);
}

}  // namespace

void LiveSync::sync_text(const LiveRoom& at, gui::App& app) {
  const live::TimePoint now = app.foreground().now();
  const auto board = at.board;
  const auto channel = this->channel(realtime::MessageKind::LiveText, at, app);
  if (!channel) {
    // Without a channel no later step of this method runs, so the previews on the board have to be
    // cleared here along with the stored state.
    text.remote.clear();
    text.send.reset();
    app.update(board, [](scene::Board& b, scene::Board::Cx& bcx) { b.live().set_texts({}, bcx); });
    return;
  }
  // Text received and sending progress belong to one scope. The board is not touched here: with
  // the remote texts cleared, the comparison further down finds the old previews outdated and
  // replaces them.
  if (text.scope != channel->scope) {
    text.remote.clear();
    text.send.reset();
    text.scope = channel->scope;
  }
  const Json& document = at.state.document_value();
  const live::Writers& writers =
      streams.writers.get(at.state.document, channel->local_vendor_user_id);
  text.remote.prune(writers, now);

  const cloud_scene::CloudScene& shared = app.read(at.document);
  // At most 32 messages are taken in one pump, refused ones included, so a burst cannot hold the
  // UI thread.
  for (int i = 0; i < 32; ++i) {
    auto message = channel->transport->receive(realtime::MessageKind::LiveText);
    if (!message) break;
    const auto packet =
        live::check_text_message(message->sender, message->payload, writers, channel->scope);
    if (!packet) continue;
    const Json* author = live::participant_for_vendor_user(document, message->sender);
    if (!author) continue;
    // A student types only into boxes of its own.
    if (const auto owner = shared.object_author(packet->text_id);
        owner && member_or_null(*author, "id") != owner->to_string() &&
        member_or_null(*author, "role") != "teacher")
      continue;
    text.remote.accept(message->sender, *packet, now);
  }
  // Runs after the receive loop, so a packet accepted in this same pump is dropped too if it is
  // already outdated. A packet of revision 4 stays while the shared object is at 4 and goes once
  // it is at 5.
  text.remote.drop_if([&](const LiveTextPacket& p) {
    return p.state == live::kTextEnded || shared.object_revision(p.text_id) > p.revision;
  });

  const scene::Board& read = app.read(board);
  std::optional<base::Uuid> editing;
  std::string typed;
  std::optional<gui::ByteRange> marked;
  // The text and marked range come from the input, not from the editor's object, and are copied
  // here for use in from_edit below.
  if (read.texts().editor()) {
    editing = read.texts().editor()->object.id;
    const auto& input = app.read(read.texts().editor()->input);
    typed = input.text();
    marked = input.marked_range;
    // The marked range normally goes out in bytes; with this fault point on, it goes out in UTF-16
    // units. For a marked 正在 at the start of a UTF-8 text that is 0 to 2 instead of 0 to 6.
    if (marked && PELU_FAULT("live_text_marks_utf16")) {
      const gui::Utf16Range units = input.range_to_utf16(*marked);
      marked = gui::ByteRange{units.start, units.end};
    }
  }

  std::vector<LiveTextPreview> previews;
  for (const auto& [sender, entry] : text.remote.texts()) {
    if (editing && entry.text.text_id == *editing) continue;  // our own box shows as we type it
    const auto row = cloud_scene::author_role_label(entry.text, sender, document, read, shared);
    if (!row) continue;
    if (auto p = preview_of(*row, entry.text, read.model.doc, shared))
      previews.push_back(std::move(*p));
  }
  // same_previews compares position by position, so a fixed order by id keeps the order of the
  // remote map from looking like a change.
  std::ranges::sort(previews, [](const LiveTextPreview& a, const LiveTextPreview& b) {
    return a.object.id.bytes < b.object.id.bytes;
  });
  // Skipping equal lists spares the board an update at each pump in which nobody typed.
  if (!same_previews(previews, read.previews().texts))
    app.update(board, [&](scene::Board& b, scene::Board::Cx& bcx) {
      b.live().set_texts(std::move(previews), bcx);
    });

  live::TextSendInput in;
  in.now = now;
  // Anything but a JSON true counts as no permission to write.
  in.can_write = member_or_null(at.state.participant, "canWriteBoard") == true;
  in.version = own_live_version(at.state.participant);
  in.scope = channel->scope;
  in.editing = editing;
  in.revision_of = [&shared](const base::Uuid& id) { return shared.object_revision(id); };
  const scene::Board& b = app.read(board);
  // This callback captures the local text and marked range by reference, so tick has to use it
  // before this method returns and must not keep it. It gives none when no editor is open.
  in.from_edit = [&]() -> std::optional<LiveTextPacket> {
    if (!b.texts().editor()) return std::nullopt;
    return from_edit(b.texts().editor()->object, typed, marked, shared);
  };
  in.board_text = [&b](const base::Uuid& id) -> std::optional<std::string> {
    const scene::SceneObject* object = b.model.doc.get(id);
    const auto* text = object ? object->as<scene::TextContent>() : nullptr;
    if (!text) return std::nullopt;
    return text->text;
  };
  // Once started, nothing more while the box is open: the peers see the text only at its commit.
  if (editing && !text.send.idle() && PELU_FAULT("live_text_only_committed")) return;
  const auto packet = text.send.tick(in);
  if (!packet) return;
  const auto bytes = text_live::encode_packet(*packet);
  // The budget is shared by the streams, so it is asked last, when there are bytes ready to go.
  if (!bytes || !streams.budget.take(now, channel->room_messages)) return;
  // Only a send the transport took is reported back to the sender state; after a refused budget or
  // a failed send, sent() is not called.
  if (channel->transport->send(realtime::MessageKind::LiveText, false, *bytes))
    text.send.sent(*packet, now);
}

}  // namespace room
