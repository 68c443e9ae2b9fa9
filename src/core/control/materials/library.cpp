/*
 * Turns operations on course materials into requests to the asset service and its answers into
 * model values. Requests go through two helpers, one for paged lists and one for single calls, and
 * both put the tenant into the path before anything is sent. The first error ends an operation and
 * is handed up as text, with no partial result. Changes to an existing asset or preparation carry
 * the revision the caller holds, so callers need a copy they have read before. The only state is
 * in the arguments.
 */
#include "core/control/materials/library.hpp"

#include <algorithm>
#include <optional>

#include "core/base/rfc3339.hpp"
#include "core/base/uuid.hpp"
#include "core/control/materials/paths.hpp"
#include "core/control/paging.hpp"

namespace control::materials {
namespace {

constexpr std::string_view kBadAnswer = "素材服务响应格式错误";

// Course ids are joined to the query string without escaping, so the list operations let through
// only those that parse as UUIDs.
std::expected<void, std::string> check_course(std::string_view course_id) {
  if (!base::Uuid::parse(course_id)) return std::unexpected(std::string("课程编号无效"));
  return {};
}

// Item cannot be deduced from the arguments, so callers name it. A path that asset_path rejects
// comes back as an error before the client is used.
template <class Item>
std::expected<std::vector<Item>, std::string> all_pages(const ControlClient& client,
                                                        std::string_view tenant,
                                                        const std::string& path) {
  auto full = asset_path(tenant, path);
  if (!full) return std::unexpected(full.error());
  return client.get_all_pages<Item>(*full);
}

// Answer picks the type the client reads the reply into; Json is used where the caller needs one
// field or just the success. Without a body argument the client receives an empty optional, not an
// empty JSON object.
template <class Answer>
std::expected<Answer, std::string> call(const ControlClient& client, std::string_view tenant,
                                        std::string_view method, const std::string& path,
                                        const std::optional<Json>& body = std::nullopt) {
  auto full = asset_path(tenant, path);
  if (!full) return std::unexpected(full.error());
  return client.request<Answer>(method, *full, body);
}

Json revision_body(const std::string& revision) {
  Json body = Json::object();
  body["expectedRevision"] = revision;
  return body;
}

}  // namespace

// The version id is dereferenced unchecked, which is why get_manifest tests it before calling
// here.
std::string manifest_path(const Asset& asset) {
  return "assets/" + segment(asset.id) + "/versions/" + segment(*asset.current_version_id) +
         "/manifest";
}

std::expected<CourseLibrary, std::string> list_course_library(const ControlClient& client,
                                                              std::string_view tenant,
                                                              std::string_view course_id) {
  if (!base::Uuid::parse(tenant)) return std::unexpected(std::string("机构编号无效"));
  if (auto checked = check_course(course_id); !checked) return std::unexpected(checked.error());
  // The same filter serves both lists. They are fetched one after the other, so a change on the
  // service in between can show in the second and not in the first.
  const std::string query = "?courseId=" + std::string(course_id);
  auto assets = all_pages<Asset>(client, tenant, "assets" + query);
  if (!assets) return std::unexpected(assets.error());
  auto preparations = all_pages<Summary>(client, tenant, "preparations" + query);
  if (!preparations) return std::unexpected(preparations.error());
  return CourseLibrary{std::move(*assets), std::move(*preparations)};
}

void sort_newest_first(std::vector<CourseAsset>& assets) {
  std::vector<std::pair<std::optional<base::rfc3339::Timestamp>, CourseAsset>> keyed;
  keyed.reserve(assets.size());
  // Both arguments are evaluated before the pair is built, so created_at is parsed while entry
  // still holds its contents. Parsing once here also spares the sort from parsing at each
  // comparison.
  for (auto& entry : assets)
    keyed.emplace_back(base::rfc3339::parse(entry.asset.created_at), std::move(entry));
  // An undated entry never goes before another, so two undated ones compare as equal and keep
  // their order, as stable_sort requires of a consistent ordering. For example, undated, 09:00,
  // 10:00 on one day becomes 10:00, 09:00, undated.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (!a.first) return false;
    if (!b.first) return true;
    return *a.first > *b.first;
  });
  assets.clear();
  for (auto& [key, entry] : keyed) assets.push_back(std::move(entry));
}

std::expected<std::vector<CourseAsset>, std::string> list_course_assets(
    const ControlClient& client, std::string_view tenant,
    const std::vector<std::string>& course_ids, std::size_t limit) {
  std::vector<CourseAsset> all;
  // Courses are read in turn, and a failure in one drops what the earlier ones gave. An id listed
  // twice contributes its assets twice, and an empty list gives an empty result without a request.
  for (const auto& course : course_ids) {
    if (auto checked = check_course(course); !checked) return std::unexpected(checked.error());
    auto assets = all_pages<Asset>(client, tenant, "assets?courseId=" + course);
    if (!assets) return std::unexpected(assets.error());
    for (auto& asset : *assets) all.push_back({course, std::move(asset)});
  }
  sort_newest_first(all);
  // Cut only after sorting the whole set, because the newest assets may belong to the last course.
  // With limit 2 and ages of 5 and 4 days in one course and 1 day in the next, those of 1 and 4
  // days remain.
  if (all.size() > limit) all.resize(limit);
  return all;
}

std::expected<Preparation, std::string> get_preparation(const ControlClient& client,
                                                        std::string_view tenant,
                                                        std::string_view preparation_id) {
  if (!base::Uuid::parse(tenant)) return std::unexpected(std::string("机构编号无效"));
  if (!base::Uuid::parse(preparation_id)) return std::unexpected(std::string("备课编号无效"));
  return call<Preparation>(client, tenant, "GET", "preparations/" + segment(preparation_id));
}

std::expected<Preparation, std::string> create_preparation(const ControlClient& client,
                                                           std::string_view tenant,
                                                           std::string_view course_id,
                                                           std::string_view title) {
  Json body = Json::object();
  body["courseId"] = std::string(course_id);
  body["title"] = std::string(title);
  return call<Preparation>(client, tenant, "POST", "preparations", body);
}

std::expected<Preparation, std::string> save_preparation(const ControlClient& client,
                                                         std::string_view tenant,
                                                         const Preparation& preparation) {
  // The body starts from the revision of the copy being saved, so the edits and the state they
  // were based on travel together.
  Json body = revision_body(preparation.revision);
  body["title"] = preparation.title;
  Json stages = Json::array();
  for (const auto& stage : preparation.stages) stages.push_back(stage.serialize());
  Json items = Json::array();
  for (const auto& item : preparation.items) items.push_back(item.serialize());
  // Both arrays are sent whole, and as empty arrays when there is nothing in them, rather than
  // being left out.
  body["stages"] = std::move(stages);
  body["items"] = std::move(items);
  return call<Preparation>(client, tenant, "POST",
                           "preparations/" + segment(preparation.id) + "/save", body);
}

std::expected<std::string, std::string> publish_preparation(const ControlClient& client,
                                                            std::string_view tenant,
                                                            const Preparation& preparation) {
  auto answer =
      call<Json>(client, tenant, "POST", "preparations/" + segment(preparation.id) + "/publish",
                 revision_body(preparation.revision));
  if (!answer) return std::unexpected(answer.error());
  // The answer is read as plain JSON, so the id's presence and type are checked here; a missing or
  // non-string id counts as a malformed answer.
  const Json* id = base::json::member(*answer, "id");
  if (id == nullptr || !id->is_string()) return std::unexpected(std::string(kBadAnswer));
  return id->get<std::string>();
}

std::expected<void, std::string> delete_asset(const ControlClient& client, std::string_view tenant,
                                              const Asset& asset) {
  auto answer = call<Json>(client, tenant, "POST", "assets/" + segment(asset.id) + "/delete",
                           revision_body(asset.revision));
  // Only success matters here; the content of the answer is dropped, and the caller's asset keeps
  // its old revision.
  if (!answer) return std::unexpected(answer.error());
  return {};
}

std::expected<void, std::string> rename_asset(const ControlClient& client, std::string_view tenant,
                                              const Asset& asset, std::string_view name) {
  Json body = Json::object();
  body["name"] = std::string(name);
  body["expectedRevision"] = asset.revision;
  auto answer = call<Json>(client, tenant, "POST", "assets/" + segment(asset.id) + "/rename", body);
  if (!answer) return std::unexpected(answer.error());
  return {};
}

std::expected<model::preparation::Item, std::string> get_manifest(const ControlClient& client,
                                                                  std::string_view tenant,
                                                                  const Asset& asset) {
  // Must come before manifest_path, which dereferences the version id; an asset without a current
  // version ends here with no request.
  if (!asset.current_version_id) return std::unexpected(std::string("素材尚未就绪，请刷新后重试"));
  auto manifest = call<Json>(client, tenant, "GET", manifest_path(asset));
  if (!manifest) return std::unexpected(manifest.error());
  const Json* manifest_id = base::json::member(*manifest, "manifestId");
  if (manifest_id == nullptr || !manifest_id->is_string())
    return std::unexpected(std::string(kBadAnswer));
  model::preparation::Item item;
  // The id is made fresh on each call, so adding the same asset twice gives two distinct items.
  item.id = base::Uuid::new_v4().to_string();
  item.label = asset.name;
  // The item refers to the asset by three ids: the asset and version from the caller's copy, the
  // manifest from the answer. It therefore stays on this version even if the asset later gets a
  // newer one.
  item.source.value = model::preparation::Source::AssetVersion{asset.id, *asset.current_version_id,
                                                               manifest_id->get<std::string>()};
  item.stage = model::preparation::LessonStage::teach;
  return item;
}

}  // namespace control::materials
