// Web objects on the board: one native page window per web object (at most four), laid over the
// board where the object lies, cut round the overlays and objects above it (ink and text where
// they cover), and closed when its object goes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "desktop/check_support/fault_points.hpp"
#include "desktop/native/wexa.h"
#include "desktop/scene/board.hpp"
#include "desktop/scene/embedded_media.hpp"
#include "desktop/scene/visible_rects.hpp"

namespace scene {

namespace {

// True while the gesture drags this object, alone or as part of a set. place_pages uses it to hide
// a dragged page and to keep dragged objects from cutting holes in others.
bool moves_object(const Gesture& g, const Id& id) {
  if (const auto* one = std::get_if<gesture::MoveOne>(&g)) return one->id == id;
  if (const auto* set = std::get_if<gesture::MoveSet>(&g)) {
    return std::ranges::any_of(set->entries, [&](const auto& e) { return e.id == id; });
  }
  return false;
}

bool contains(const std::vector<Id>& ids, const Id& id) {
  return std::ranges::find(ids, id) != ids.end();
}

}  // namespace

// A minimized page with a plain address gives up its native window. Pages from other sources keep
// theirs while minimized, merely hidden, so their state survives.
bool EmbeddedMedia::left_unhosted(const SceneObject& web, const std::vector<Id>& minimized) {
  const auto* content = web.as<WebContent>();
  return content && std::holds_alternative<PlainAddress>(content->source) &&
         contains(minimized, web.id);
}

// Document order matters here: place_pages hands out its limited number of hosts in this order.
std::vector<const SceneObject*> EmbeddedMedia::wanted_pages(const Board& board) {
  std::vector<const SceneObject*> out =
      PageIndex::in_order(board.model.doc, board.object_index().of_kind(PageIndex::Kind::Web));
  std::erase_if(out, [&](const SceneObject* o) { return left_unhosted(*o, board.minimized); });
  return out;
}

// Edges may coincide. A NaN coordinate makes a comparison false, so such a page does not count as
// inside.
bool PagePlacement::whole_inside(const gui::Bounds& b) const {
  return screen.origin.x >= b.origin.x && screen.origin.y >= b.origin.y &&
         screen.origin.x + screen.size.width <= b.origin.x + b.size.width &&
         screen.origin.y + screen.size.height <= b.origin.y + b.size.height;
}

// Works out three rectangles in window coordinates: the object's frame, its part on the board, and
// the page drawn inside it. The page is 1024 wide and design_height high, scaled to fit and
// centred. A 512 by 600 frame at zoom 1 with height 768 gives scale 0.5 and a page of 512 by 384,
// starting 108 below the frame's top.
PagePlacement place_page(const Rect& frame, float zoom, Vec2 pan, const gui::Bounds& board,
                         std::uint32_t design_height) {
  PagePlacement p;
  const float sx = frame.position.x * zoom + pan.x + board.origin.x;
  const float sy = frame.position.y * zoom + pan.y + board.origin.y;
  const float sw = frame.size.x * zoom;
  const float sh = frame.size.y * zoom;
  p.screen = {{sx, sy}, {sw, sh}};
  const float left = std::max(board.origin.x, sx);
  const float top = std::max(board.origin.y, sy);
  const float right = std::min(sx + sw, board.origin.x + board.size.width);
  const float bottom = std::min(sy + sh, board.origin.y + board.size.height);
  // For an object beside the board, width or height comes out negative here and is not corrected,
  // so the rectangle is usable only when the object is on screen.
  p.clip = {{left, top}, {right - left, bottom - top}};
  const float d = static_cast<float>(design_height == 0 ? kDefaultPageHeight : design_height);
  const float by_height = sh / d;
  float s = std::isnan(by_height) ? sw / 1024.0f : std::min(sw / 1024.0f, by_height);
  // The negated test also turns NaN into 0. Both occluder functions treat a scale of 0 as nothing
  // to cut, which spares them a division by zero.
  if (!(s > 0)) s = 0;
  p.scale = s;
  p.page = {{sx + (sw - 1024.0f * s) / 2, sy + (sh - d * s) / 2}, {1024.0f * s, d * s}};
  return p;
}

// Translates window rectangles into page units, five floats each: a leading 0, then x, y, width
// and height. Each is widened by one unit on every side. At scale 0.5 with the page at (100, 100),
// a 40 by 20 rectangle at (150, 120) becomes 99, 39, 82, 42.
std::vector<float> page_occluders(const PagePlacement& placement,
                                  const std::vector<gui::Bounds>& candidates) {
  std::vector<float> out;
  const float s = placement.scale;
  if (!(s > 0)) return out;
  const gui::Bounds& pg = placement.page;
  for (const gui::Bounds& c : candidates) {
    const float cx = c.origin.x, cy = c.origin.y, cw = c.size.width, ch = c.size.height;
    if (!(cx < pg.origin.x + pg.size.width && cx + cw > pg.origin.x &&
          cy < pg.origin.y + pg.size.height && cy + ch > pg.origin.y)) {
      continue;
    }
    out.insert(out.end(), {0.0f, (cx - pg.origin.x) / s - 1, (cy - pg.origin.y) / s - 1, cw / s + 2,
                           ch / s + 2});
  }
  return out;
}

// Same five-float layout as page_occluders, so that the two lists can be joined, but without the
// margin: the rectangle from that example would give 100, 40, 80, 40.
std::vector<float> hole_occluders(const PagePlacement& placement,
                                  const std::vector<gui::Bounds>& holes) {
  std::vector<float> out;
  const float s = placement.scale;
  if (!(s > 0)) return out;
  const gui::Bounds& pg = placement.page;
  for (const gui::Bounds& h : holes) {
    if (!h.intersects(pg)) continue;
    out.insert(out.end(), {0.0f, (h.origin.x - pg.origin.x) / s, (h.origin.y - pg.origin.y) / s,
                           h.size.width / s, h.size.height / s});
  }
  return out;
}

// Hashes the bit patterns, lowest byte first, so 0.0 and -0.0 count as different. The result is
// never 0; an empty list gives the starting value.
std::uint64_t occluder_hash(const std::vector<float>& floats) {
  std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
  for (float f : floats) {
    const auto bits = std::bit_cast<std::uint32_t>(f);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xFF;
      h *= 0x100000001b3ULL;
    }
  }
  return h == 0 ? 1 : h;
}

// Runs the whole pass for the native pages: closes those no longer wanted, creates missing ones,
// then places each one, decides whether it takes input, and cuts out what lies above it. The sync
// comes first so that closed pages free their places for new ones.
void EmbeddedMedia::place_pages(Board& board, BoardPainter& painter, gui::Window& window, Cx& cx) {
  sync_pages(board, cx);
  painter.next_holes_pass();
  const SceneModel& model = board.model;
  const gui::Bounds& bounds = board.bounds;
  const std::vector<Id>& minimized = board.minimized;
  // Operation ends with the select tool, the selection or the page.
  if (state_.operating &&
      (model.tool != Tool::Select || !model.picked || !(*model.picked == state_.operated_page))) {
    state_.operating = false;
  }
  const SceneDocument& doc = model.doc;
  const std::vector<const SceneObject*> wanted = wanted_pages(board);
  const bool idle = std::holds_alternative<gesture::Idle>(model.gesture);
  for (const SceneObject* object : wanted) {
    const auto& web = *object->as<WebContent>();
    auto it = state_.page_hosts.find(object->id);
    if (it == state_.page_hosts.end()) {
      // Skips instead of stopping, because an object further on may already have a host that still
      // needs placing.
      if (state_.page_hosts.size() >= kMaxPageHosts) continue;
      auto page = native::web_create_page(web.address, web.source, window);
      // A failed creation leaves no host behind, so the next pass tries again.
      if (!page) {
        board.notice = page.error();
        continue;
      }
      WebPageHost host;
      host.design_height = page->height() == 0 ? kDefaultPageHeight : page->height();
      host.page.emplace(std::move(*page));
      host.address = web.address;
      host.entry = web.source;
      it = state_.page_hosts.emplace(object->id, std::move(host)).first;
    }
    WebPageHost& host = it->second;
    const bool is_minimized = contains(minimized, object->id);
    const PagePlacement p =
        place_page(object->frame, model.zoom, model.pan, bounds, host.design_height);
    // A native window lies over the board's own drawing, so the page is hidden while its object is
    // being dragged.
    const bool visible = p.on_screen() && !moves_object(model.gesture, object->id) && !is_minimized;
    bool interactive = false;
    if (visible && model.tool == Tool::Select) {
      // Courseware takes input when its grant is true and no gesture is running. Any other page
      // does so only while it is the operated one and lies wholly inside the board.
      if (host.courseware()) {
        auto grant = state_.interaction_grants.find(object->id);
        interactive = !state_.interaction_grants.empty() &&
                      grant != state_.interaction_grants.end() && grant->second && idle;
      } else {
        interactive =
            state_.operating && state_.operated_page == object->id && p.whole_inside(bounds);
      }
    }
    host.visible = visible;
    // Gives 0 for hidden, 1 for visible and 3 for visible with input; input without visibility
    // cannot occur.
    const std::uint32_t flags = visible ? (1u | (interactive ? 2u : 0u)) : 0u;
    // Called for hidden pages as well, since this call is also what tells the native window to
    // hide.
    wexa_web_place(host.handle(), p.screen.origin.x, p.screen.origin.y, p.screen.size.width,
                   p.screen.size.height, p.clip.origin.x, p.clip.origin.y, p.clip.size.width,
                   p.clip.size.height, flags);

    std::vector<float> occluders;
    if (visible && p.scale > 0) {
      std::vector<gui::Bounds> candidates(board.overlay_rects->begin(), board.overlay_rects->end());
      // Objects later in the list lie above this one, so only those are examined. If the index
      // were not found, the fallback would leave the loop with nothing to do.
      const std::size_t index = doc.objects.index_of(object->id).value_or(doc.objects.size());
      for (std::size_t i = index + 1; i < doc.objects.size(); ++i) {
        const SceneObject& above = doc.objects[i];
        // Ink and text are left out here because annotation_holes supplies only the places they
        // really cover; their full frames would cut away far too much of the page.
        if (above.is_annotation() || moves_object(model.gesture, above.id)) continue;
        if (auto r = doc.frame(above)) candidates.push_back(board.to_window(*r));
      }
      occluders = page_occluders(p, candidates);
      const std::vector<float> holes = hole_occluders(
          p, painter.annotation_holes(board, index, p.page.intersect(p.clip), window, cx));
      occluders.insert(occluders.end(), holes.begin(), holes.end());
    }
    const std::uint64_t hash = occluder_hash(occluders);
    // The native side is called only when the list has changed, as this pass repeats even when
    // nothing has moved.
    if (hash != host.occluder_hash) {
      host.occluder_hash = hash;
      wexa_web_set_occluders(host.handle(), occluders.data(), static_cast<int>(occluders.size()));
    }

    // Minimized courseware keeps running, so it has to be silenced. hidden_announced makes sure
    // that each change is sent just once, and on restoring, the stored mute and volume apply
    // again.
    if (host.courseware() && is_minimized != host.hidden_announced) {
      host.hidden_announced = is_minimized;
      web::post_message(host.handle(),
                        web::volume_message(is_minimized || host.muted, host.volume));
    }
  }
  ++state_.web_sync_passes;
}

// Closes hosts whose object is gone or left unhosted, but opens none: creating a page needs the
// window, which only place_pages has.
void EmbeddedMedia::sync_pages(const Board& board, Cx& cx) {
  IdSet wanted;
  for (const SceneObject* o : wanted_pages(board)) wanted.insert(o->id);
  for (auto it = state_.page_hosts.begin(); it != state_.page_hosts.end();) {
    if (wanted.contains(it->first)) {
      ++it;
      continue;
    }
    if (it->second.snapshot) cx.app().drop_image(it->second.snapshot->id());
    it = state_.page_hosts.erase(it);  // closes the page window
  }
  // Operation cannot outlast its page; otherwise the mode would stay on with nothing to operate.
  if (state_.operating && !wanted.contains(state_.operated_page)) state_.operating = false;
}

// Action 4 starts operating a page and 0 ends it. Action 1 on courseware goes through
// reload_courseware_page, which also sets the loading flag. Whatever remains is handed to the
// native page, if there is one.
void EmbeddedMedia::activate_web_page(Board& board, const Id& id, std::uint32_t action, Cx& cx) {
  SceneModel& model = board.model;
  const gui::Bounds& bounds = board.bounds;
  auto host = state_.page_hosts.find(id);
  const bool courseware = host != state_.page_hosts.end() && host->second.courseware();
  if (action == 4) {
    const SceneObject* object = model.doc.get(id);
    // Courseware is not operated in this way; its input depends on the interaction grants.
    if (courseware || !object) return;
    const std::uint32_t height =
        host != state_.page_hosts.end() ? host->second.design_height : kDefaultPageHeight;
    const PagePlacement p = place_page(object->frame, model.zoom, model.pan, bounds, height);
    // place_pages gives input only to a page wholly in view, so starting with one that is partly
    // outside would have no effect.
    if (!p.whole_inside(bounds)) {
      board.set_notice(std::string(kPageOutOfView), cx);
      return;
    }
    state_.operating = false;
    model.set_tool(Tool::Select);
    // place_pages ends the operation unless the select tool is active and the picked object is the
    // operated one. Tool and pick are therefore in place before the flag is switched on.
    model.picked = id;
    if (board.raise(id)) cx.emit(ObjectsChanged{});
    state_.operating = true;
    state_.operated_page = id;
  } else if (action == 0) {
    state_.operating = false;
  } else if (action == 1 && courseware) {
    reload_courseware_page(id, cx);
  } else if (host != state_.page_hosts.end()) {
    wexa_web_action(host->second.handle(), static_cast<int>(action));
  }
  cx.notify();
  cx.emit(EmbeddedViewsChanged{});
}

// Does nothing for a page without a host or one that is not courseware. The loading flag is set
// before the native call.
void EmbeddedMedia::reload_courseware_page(const Id& id, Cx& cx) {
  auto host = state_.page_hosts.find(id);
  if (host == state_.page_hosts.end() || !host->second.courseware()) return;
  host->second.loading = true;
  wexa_web_action(host->second.handle(), 1);
  cx.notify();
}

// An entry that fails validation is dropped silently, and the page stays where it is.
void EmbeddedMedia::navigate_web_page(const Id& id, const std::string& entry, Cx& cx) {
  auto host = state_.page_hosts.find(id);
  if (host == state_.page_hosts.end() || !host->second.page ||
      !web_address::valid_entry_path(entry))
    return;
  host->second.loading = true;
  wexa_web_navigate(host->second.handle(), entry.c_str());
  cx.notify();
}

void EmbeddedMedia::open_courseware_path(const Id& id, std::string_view path, Cx& cx) {
  auto host = state_.page_hosts.find(id);
  if (host == state_.page_hosts.end() || !host->second.page || !host->second.courseware()) return;
  // The path is resolved against the kind of source and the address the host was created with. If
  // that yields no target, nothing is loaded and the loading flag stays untouched.
  const auto target = web_address::courseware_entry_target(
      web_address::source_kind(host->second.entry), host->second.address, path);
  if (!target) return;
  host->second.loading = true;
  wexa_web_navigate(host->second.handle(), target->c_str());
  cx.notify();
}

void EmbeddedMedia::end_page_operation(Board& board, Cx& cx) {
  state_.operating = false;
  board.model.set_tool(Tool::Select);
  cx.notify();
}

// Stores the setting as well as sending it, because place_pages needs it when a minimized page is
// restored. While the page is announced as hidden, the message keeps it mute whatever was chosen.
// A percent of 130 is stored as 100.
void EmbeddedMedia::set_page_volume(const Id& id, bool muted, std::uint8_t percent, Cx& cx) {
  auto host = state_.page_hosts.find(id);
  if (host == state_.page_hosts.end() || !host->second.courseware()) return;
  WebPageHost& h = host->second;
  h.muted = muted;
  h.volume = std::min<std::uint8_t>(percent, 100);
  // Test builds: a page told to play at full whatever this side set.
  if (PELU_FAULT("page_volume_ignored"))
    web::post_message(h.handle(), web::volume_message(false, 100));
  else
    web::post_message(h.handle(), web::volume_message(muted || h.hidden_announced, h.volume));
  cx.notify();
}

void EmbeddedMedia::set_interaction_grants(std::unordered_map<Id, bool, IdHash> grants, Cx& cx) {
  // Compared entry by entry: the two maps hash with different seeds.
  const bool same = grants.size() == state_.interaction_grants.size() &&
                    std::ranges::all_of(grants, [&](const auto& e) {
                      // Together with the equal sizes, finding every entry with the same value
                      // proves the two maps equal, so a repeated grant list causes no repaint.
                      auto it = state_.interaction_grants.find(e.first);
                      return it != state_.interaction_grants.end() && it->second == e.second;
                    });
  if (same) return;
  if (state_.operating) {
    auto g = grants.find(state_.operated_page);
    // A missing grant counts like a refused one and ends the operation of that page at once.
    if (g == grants.end() || !g->second) state_.operating = false;
  }
  state_.interaction_grants = std::move(grants);
  cx.notify();
}

// False means that the object has no courseware host at present, or that the posting itself
// reported false.
bool EmbeddedMedia::post_courseware_message(const Id& id, const web::Json& message) {
  auto host = state_.page_hosts.find(id);
  if (host == state_.page_hosts.end() || !host->second.courseware()) return false;
  return web::post_message(host->second.handle(), message);
}

void EmbeddedMedia::retain_web_sources(const Board& board, const IdSet& keys, Cx& cx) {
  // Forgets sources whose key is not in the given set. The objects in the document are not
  // altered.
  std::erase_if(state_.web_sources, [&](const auto& entry) { return !keys.contains(entry.first); });
  sync_pages(board, cx);
}

// Gives every web object that uses this resource its address and source. Shared pictures with the
// same key are placeholders for the page and become web objects themselves; an unshared picture
// stays a picture.
void EmbeddedMedia::set_web_page(Board& board, const Id& key, SharedWebSource page, Cx& cx) {
  SceneModel& model = board.model;
  for (std::size_t i = 0; i < model.doc.objects.size(); ++i) {
    SceneObject& o = model.doc.objects.at_mut(i);
    if (auto* web = o.as<WebContent>(); web && web->resource == key) {
      web->address = page.address;
      web->source = page.entry;
    } else if (const auto* picture = o.as<ImageContent>();
               picture && picture->resource == key && board.locks().shared_ids.contains(o.id)) {
      o.content = WebContent{page.address, page.entry, key};
    }
  }
  // The page may be moved only here, because the loop above copies from it for each matching
  // object.
  state_.web_sources.insert_or_assign(key, std::move(page));
  sync_pages(board, cx);
  cx.notify();
}

// Returns the part of each shown page that lies on the board. The number paired with it is the
// position in visible, not in the document, so the result is valid only together with that list.
std::vector<std::pair<std::size_t, gui::Bounds>> EmbeddedMedia::page_areas(
    const Board& board, const std::vector<VisibleObject>& visible) const {
  const SceneModel& model = board.model;
  const gui::Bounds& bounds = board.bounds;
  std::vector<std::pair<std::size_t, gui::Bounds>> out;
  if (state_.page_hosts.empty()) return out;
  for (std::size_t slot = 0; slot < visible.size(); ++slot) {
    auto host = state_.page_hosts.find(visible[slot].object->id);
    if (host == state_.page_hosts.end() || !host->second.status.shown) continue;
    // Courseware that place_pages has hidden is left out even if its last status still says shown.
    if (host->second.courseware() && !host->second.visible) continue;
    const PagePlacement p =
        place_page(visible[slot].bounds, model.zoom, model.pan, bounds, host->second.design_height);
    // Uses the page rectangle rather than the object's frame, so the empty strips beside a page of
    // another shape are not part of the area.
    const float left = std::max(p.page.origin.x, bounds.origin.x);
    const float top = std::max(p.page.origin.y, bounds.origin.y);
    const float right = std::min(p.page.right(), bounds.right());
    const float bottom = std::min(p.page.bottom(), bounds.bottom());
    out.emplace_back(slot, gui::Bounds{{left, top}, {right - left, bottom - top}});
  }
  return out;
}

}  // namespace scene
