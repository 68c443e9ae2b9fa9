/*
 * Matches the received live erasers to the kept records by key, so that a path which only grew has
 * just its new points run against the document, while a path that changed is replayed from its
 * start.
 */
#include "desktop/scene/live/erasers.hpp"

#include <algorithm>
#include <optional>

namespace scene::live {

bool update_live_erasers(std::vector<LiveEraserRecord>& records,
                         const std::vector<LiveEraser>& received, const SceneDocument& doc) {
  bool changed = received.size() != records.size();
  std::vector<LiveEraserRecord> next;
  next.reserve(received.size());
  for (const LiveEraser& eraser : received) {
    std::optional<LiveEraserRecord> record;
    auto held = std::find_if(records.begin(), records.end(),
                             [&](const LiveEraserRecord& r) { return r.key == eraser.key; });
    if (held != records.end()) {
      record.emplace(std::move(*held));
      // The gap left by the moved-out record is filled from the back, as the order of `records` no
      // longer matters; the test avoids moving the last record onto itself.
      if (&*held != &records.back()) *held = std::move(records.back());
      records.pop_back();
    } else {
      record.emplace(LiveEraserRecord{EraserPass(eraser.radius), eraser.key, eraser.state});
    }
    const auto& kept = record->preview.points;
    // With 5 points held and 8 received that begin with them, only points 5 to 7 are added; if the
    // third differs, `done` falls to 0 and all 8 are.
    std::size_t done = kept.size();
    // Exact equality: any difference in the held prefix starts the pass again.
    const bool extends = kept.size() <= eraser.points.size() &&
                         std::equal(kept.begin(), kept.end(), eraser.points.begin(),
                                    [](Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; });
    if (!extends) {
      record->preview = EraserPass(eraser.radius);
      done = 0;
    }
    // Compared before the new state is stored below, else a change of state alone would go unseen.
    changed = changed || done < eraser.points.size() || eraser.state != record->state;
    const Erasable may_cut = [&](const Id& id) { return eraser.erasable.contains(id); };
    for (std::size_t i = done; i < eraser.points.size(); ++i)
      record->preview.add_point(doc, eraser.points[i], may_cut);
    record->state = eraser.state;
    next.push_back(std::move(*record));
  }
  records = std::move(next);  // what is left held belonged to erasers that ended
  return changed;
}

}  // namespace scene::live
