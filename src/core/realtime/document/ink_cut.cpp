// The ink cut: a stroke replaced by the pieces the eraser kept of it. The pieces' points come
// from the eraser's own polyline cutting, so that every client cuts exactly as the board does.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/base/json_packed.hpp"
#include "core/base/uuid.hpp"
#include "core/realtime/document/checks.hpp"
#include "core/realtime/document/operation.hpp"
#include "core/realtime/document/points.hpp"
#include "core/realtime/document/queries.hpp"
#include "core/realtime/queue_event.hpp"
#include "core/scene/eraser.hpp"

namespace realtime::document {
namespace {

constexpr std::size_t kMaxPieces = 256;
constexpr std::size_t kMaxInkAfterCut = 4097;  // pieces plus strokes, the cut stroke included
// The shortest text of a stored piece point, {"x":0.0,"y":0.0}.
constexpr std::size_t kShortestPointText = 17;

// The fewest points the eraser's sub-polyline from `from` to `to` has (0 <= from <= to).
std::size_t point_count_floor(double from, double to) {
  const double between = std::floor(to) - std::floor(from) + 1;
  return std::max<std::size_t>(2, static_cast<std::size_t>(between));
}

bool offset_coordinate(const Json& offset, std::string_view key, double& out) {
  const Json* value = member(offset, key);
  if (value == nullptr || !value->is_number()) return false;
  out = value->get<double>();
  return std::isfinite(out) && std::fabs(out) <= 100000;
}

bool number(const Json& object, std::string_view key, double& out) {
  const Json* value = member(object, key);
  if (value == nullptr || !value->is_number()) return false;
  out = value->get<double>();
  return true;
}

}  // namespace

Reply cut_ink(Edit& tx, std::string_view stroke_id, const Json& stroke, const Json& body,
              const std::string& next) {
  const Json* pieces = member(body, "pieces");
  if (pieces == nullptr || !pieces->is_array() || pieces->size() > kMaxPieces) {
    return failure("笔迹片段无效");
  }
  const Json& document = tx.document();
  const Json* contents = member(document, "inkContent");
  const Json* stored = contents == nullptr ? nullptr : member(*contents, stroke_id);
  if (stored == nullptr || (!stored->is_array() && !base::json::is_packed(*stored)))
    return failure("笔迹数据缺失");
  const auto read_list = points_from_value(*stored);
  if (!read_list) return failure("笔迹数据无效");
  const Points& read = *read_list;
  if (read.size() < 2) return failure("笔迹片段无效");
  std::vector<scene::eraser::Point64> points;
  points.reserve(read.size());
  for (const auto& [x, y] : read) points.push_back({x, y});
  const Json* scene = member(document, "scene");
  const Json* ink = scene == nullptr ? nullptr : member(*scene, "ink");
  const std::size_t strokes = ink != nullptr && ink->is_array() ? ink->size() : 0;
  if (pieces->size() + strokes > kMaxInkAfterCut) return failure("笔迹片段无效");

  const double last = static_cast<double>(points.size() - 1);
  struct Request {
    const std::string* id;
    double from;
    double to;
    scene::Vec2 offset;
    const Json* size;
    const Json* placement;
  };
  std::vector<Request> requests;
  requests.reserve(pieces->size());
  std::unordered_set<std::string> taken;
  for (const Json& request : *pieces) {
    const Json* id_value = member(request, "id");
    if (id_value == nullptr || !id_value->is_string()) return failure("缺少对象 ID");
    const std::string& id = id_value->get_ref<const Json::string_t&>();
    const auto parsed = base::Uuid::parse(id);
    if (!parsed) return failure("无效对象 ID");
    if (parsed->to_string() != id) return failure("对象 ID 必须为规范 UUID");
    if (taken.contains(id) || id_in_use(tx, id)) return failure("对象 ID 已使用");
    taken.insert(id);

    double from = 0;
    double to = 0;
    if (!number(request, "from", from) || !number(request, "to", to) || !(0 <= from) ||
        !(from <= to) || !(to <= last)) {
      return failure("笔迹片段无效");
    }
    const Json& offset = member_or_null(request, "offset");
    double ox = 0;
    double oy = 0;
    if (!offset_coordinate(offset, "x", ox) || !offset_coordinate(offset, "y", oy)) {
      return failure(kOutOfRange);
    }
    const Json& size = member_or_null(request, "size");
    if (auto s = check_size(size); !s) return std::unexpected(s.error());
    const Json& placement = member_or_null(request, "placement");
    if (auto p = check_placement(placement); !p) return std::unexpected(p.error());
    requests.push_back({&id, from, to, scene::Vec2{static_cast<float>(ox), static_cast<float>(oy)},
                        &size, &placement});
  }

  // A few small requests can ask for hundreds of copies of a long stroke. What the pieces are
  // certain to add stays in the document whatever the rest of the operation does (point lists
  // are never taken out, nor the members a piece keeps from the stroke), so when that alone
  // cannot fit in a snapshot the cut is refused before it is built.
  Json kept_members = stroke;
  for (const char* replaced :
       {"id", "placement", "size", "revision", "sceneRevision", "sourceId"}) {
    base::json::remove_member(kept_members, replaced);
  }
  const std::size_t piece_floor = Edit::text_size(kept_members);
  std::size_t floor = 0;
  for (const Request& request : requests) {
    floor += piece_floor + kShortestPointText * point_count_floor(request.from, request.to);
  }
  if (tx.kept_text() + floor > kMaxEventTextBytes) return failure(kEventTooLarge);
  tx.keep_text(floor);

  Json made = Json::array();
  std::vector<std::pair<std::string, Json>> piece_points;
  piece_points.reserve(requests.size());
  for (const Request& request : requests) {
    const auto cut = scene::eraser::sub_polyline(points, request.from, request.to);
    const auto rebased = scene::eraser::rebase_points(cut, request.offset);
    std::vector<std::pair<float, float>> floats;
    floats.reserve(rebased.size());
    for (const scene::Vec2& p : rebased) floats.emplace_back(p.x, p.y);
    piece_points.emplace_back(*request.id, points_to_json(floats));

    Json piece = stroke;
    piece["id"] = *request.id;
    piece["placement"] = *request.placement;
    piece["size"] = *request.size;
    piece["revision"] = next;
    piece["sceneRevision"] = next;
    piece["sourceId"] = std::string(stroke_id);
    made.push_back(std::move(piece));
  }

  Json& content = tx.object_member(tx.document(), "inkContent");
  for (auto& [id, list] : piece_points) tx.set(content, id, std::move(list));
  Json tombstone = stroke;
  tombstone["revision"] = next;
  tx.set(tx.object_member(tx.document(), "removed"), stroke_id, std::move(tombstone));
  Json& strokes_list = scene_list(tx, "ink");
  remove_where(tx, strokes_list,
               [&](const Json& e) { return is_text(member(e, "id"), stroke_id); });
  for (const Json& piece : made) tx.push(strokes_list, piece);

  Json reply = Json::object();
  reply["id"] = std::string(stroke_id);
  reply["revision"] = next;
  reply["pieces"] = std::move(made);
  return reply;
}

}  // namespace realtime::document
