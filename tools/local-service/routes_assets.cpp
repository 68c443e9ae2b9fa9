// The asset API's library: a course's assets paged by cursor, one asset, its creation, delete
// and rename (409 for a stale revision, or for a delete of an asset a preparation uses), web
// links, manifests (a thumbnail rendition before the original),
// read and thumbnail grants towards the asset store, and preparations created, saved and
// published.
#include <ctime>

#include "asset_records.hpp"
#include "routes.hpp"
#include "utc_text.hpp"

namespace local_service {
namespace {

// Serves the asset routes out of the shared State, with almost every handler following one path:
// asset_tenant admits or answers the request, json_body parses a posted body, the fields are
// checked, and only then is state.mutex taken to read or change state.asset_service. Helpers such
// as asset_tenant, json_body and fresh_revision send their own error answer, so a handler just
// returns when one fails. Assets are marked deleted rather than removed. Preparations are edited
// in place under a revision number, and publishing copies their items and stages into the snapshot
// store that the preparation-snapshots route reads.
constexpr const char* kPageShape = "preparations.page-summary.json";
// A regex whose first group is the tenant, so a route's own groups start at req.matches[2].
const std::string kBase = R"(/asset-api/v1/tenants/([^/]+)/)";

// Builds the address and header for one stored file. For asset "a1" and file "original" the path
// is "/store/assets/a1/original?sig=local" after the service origin; the signature and date are
// fixed text.
Json store_grant(const std::string& asset, const std::string& file) {
  return Json{
      {"url", service_origin() + "/store/assets/" + asset + "/" + file + "?sig=local"},
      {"headers", Json::array({Json{{"name", "x-oss-date"}, {"value", "20261227T000000Z"}}})}};
}

void list_assets(State& state, const httplib::Request& req, httplib::Response& res) {
  if (!asset_tenant(state, req, res)) return;
  const std::string course = req.get_param_value("courseId");
  if (course.empty()) return send_message(res, 400, "courseId 无效");
  std::optional<Identity> who;
  {
    // The identity is copied out in a scope of its own because course_closed_to takes state.mutex
    // itself; the lock has to be released before that call and is taken again for the listing.
    std::lock_guard lock(state.mutex);
    who = state.identity_for(req.get_header_value("Authorization"));
  }
  if (who && course_closed_to(state, course, *who)) return send_message(res, 403, "没有此操作权限");
  std::lock_guard lock(state.mutex);
  AssetService& service = state.asset_service;
  std::vector<Json> items;
  for (const auto& asset : service.assets)
    if (asset.course == course && !asset.deleted) items.push_back(asset_record(asset));
  // With this switch on, the request's cursor is ignored and each answer is the first page plus a
  // cursor. With five assets and a page size of 2, a client that follows "again" gets assets 0 and
  // 1 each time and never reaches an end.
  if (service.switches.repeat_cursor) {
    Json first = Json::array();
    for (std::size_t i = 0; i < items.size() && i < service.page_size; ++i)
      first.push_back(items[i]);
    return send_json(res, 200, Json{{"items", first}, {"nextCursor", "again"}});
  }
  send_page(req, res, state.fixtures.at(kPageShape), items, service.page_size);
}

// Walks service.preparations, so the caller must hold state.mutex. Entries without an object
// "source" are passed over, and a missing "assetId" reads as null, which equals no id. Published
// snapshots are not consulted.
bool used_by_preparation(const AssetService& service, const std::string& asset) {
  for (const auto& [id, preparation] : service.preparations) {
    const Json& items = preparation.value("items", Json::array());
    for (const auto& item : items)
      if (item.is_object() && item.contains("source") && item["source"].is_object() &&
          item["source"].value("assetId", Json()) == asset)
        return true;
  }
  return false;
}

}  // namespace

void add_asset_routes(Routes& routes, State& state) {
  routes.get(kBase + "assets", [&state](const httplib::Request& req, httplib::Response& res) {
    list_assets(state, req, res);
  });
  routes.get(kBase + "assets/([^/]+)",
             [&state](const httplib::Request& req, httplib::Response& res) {
               if (!asset_tenant(state, req, res)) return;
               std::lock_guard lock(state.mutex);
               ServiceAsset* asset = find_asset(state.asset_service, req.matches[2]);
               if (!asset) return send_message(res, 404, "素材不存在");
               send_json(res, 200, asset_record(*asset));
             });
  routes.post(kBase + "assets", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!asset_tenant(state, req, res)) return;
    auto body = json_body(req, res);
    if (!body) return;
    // On an object, operator[] adds a null for a missing key, so an absent field fails is_string
    // like one of the wrong type. The is_object test must come first, because operator[] with a
    // key throws on arrays and plain values.
    if (!body->is_object() || !(*body)["courseId"].is_string() || !(*body)["name"].is_string() ||
        !(*body)["kind"].is_string())
      return send_message(res, 422, "素材信息无效");
    ServiceAsset asset;
    asset.id = new_uuid();
    asset.course = (*body)["courseId"];
    asset.name = (*body)["name"];
    asset.kind = (*body)["kind"];
    asset.created_at = utc_text(std::time(nullptr), "%Y-%m-%dT%H:%M:%SZ");  // the real moment
    // The asset is complete before the lock is taken, and push_back stores a copy, so the answer
    // can be built from the local one.
    std::lock_guard lock(state.mutex);
    state.asset_service.assets.push_back(asset);
    send_json(res, 200, asset_record(asset));
  });
  // A web link is ready at once: its one version is the address.
  routes.post(kBase + "web-links", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!asset_tenant(state, req, res)) return;
    auto body = json_body(req, res);
    if (!body) return;
    if (!body->is_object() || !(*body)["courseId"].is_string() || !(*body)["name"].is_string() ||
        !(*body)["url"].is_string())
      return send_message(res, 422, "网页素材信息无效");
    const std::string url = (*body)["url"];
    if (!url.starts_with("https://")) return send_message(res, 422, "网页地址无效");
    ServiceAsset asset;
    asset.id = new_uuid();
    asset.course = (*body)["courseId"];
    asset.name = (*body)["name"];
    asset.kind = "web_link";
    asset.created_at = utc_text(std::time(nullptr), "%Y-%m-%dT%H:%M:%SZ");  // the real moment
    // Setting the version and manifest id here is what makes the link ready. The manifest route
    // matches on the version and read-grants on the manifest id, while the plain creation route
    // above sets neither.
    asset.version = new_uuid();
    asset.manifest_id = new_uuid();
    asset.original = url;
    asset.link_url = url;
    std::lock_guard lock(state.mutex);
    state.asset_service.assets.push_back(asset);
    send_json(res, 200, asset_record(asset));
  });
  routes.post(kBase + "assets/([^/]+)/(delete|rename)",
              [&state](const httplib::Request& req, httplib::Response& res) {
                if (!asset_tenant(state, req, res)) return;
                auto body = json_body(req, res);
                if (!body) return;
                std::lock_guard lock(state.mutex);
                // The pointer leads into state.asset_service.assets, which the creation routes
                // append to, so it may be used only while this lock is held.
                ServiceAsset* asset = find_asset(state.asset_service, req.matches[2]);
                if (!asset) return send_message(res, 404, "素材不存在");
                // fresh_revision has already answered when it returns false. It runs before either
                // action, so a stale request changes nothing.
                if (!fresh_revision(*body, asset->revision, res)) return;
                if (req.matches[3] == "delete") {
                  if (used_by_preparation(state.asset_service, asset->id))
                    return send_message(res, 409, "素材正在备课中使用，请先从备课中移除");
                  // The record stays in the list with its flag set. list_assets and read-grants
                  // test the flag themselves, and any new loop over the assets must do the same.
                  asset->deleted = true;
                } else {
                  if (!(*body)["name"].is_string()) return send_message(res, 422, "名称无效");
                  asset->name = (*body)["name"];
                }
                // Reached only after a successful delete or rename; the 409 and 422 paths return
                // earlier and leave the revision alone. An asset at revision 3 answers with 4,
                // which the next change must name.
                ++asset->revision;
                send_json(res, 200, asset_record(*asset));
              });
  routes.get(kBase + "preparation-snapshots/([^/]+)",
             [&state](const httplib::Request& req, httplib::Response& res) {
               if (!asset_tenant(state, req, res)) return;
               auto answer = snapshot_answer(req.matches[2]);
               if (!answer) return send_message(res, 404, "备课版本不存在");
               send_json(res, 200, *answer);
             });
  routes.get(kBase + "assets/([^/]+)/versions/([^/]+)/manifest",
             [&state](const httplib::Request& req, httplib::Response& res) {
               if (!asset_tenant(state, req, res)) return;
               std::lock_guard lock(state.mutex);
               ServiceAsset* asset = find_asset(state.asset_service, req.matches[2]);
               // The version is optional, and an empty one equals no string, so an asset without a
               // version gets 404 for whatever version the path names.
               if (!asset || asset->version != req.matches[3].str())
                 return send_message(res, 404, "版本不存在");
               send_json(res, 200, manifest_of(*asset));
             });
  routes.post(kBase + "read-grants", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!asset_tenant(state, req, res)) return;
    auto body = json_body(req, res);
    if (!body) return;
    // "context" has to be an object, but nothing in it affects the grants.
    if (!body->is_object() || !(*body)["manifestId"].is_string() ||
        !(*body)["renditionIds"].is_array() || !(*body)["context"].is_object())
      return send_message(res, 422, "读取请求无效");
    std::lock_guard lock(state.mutex);
    Json items = Json::array();
    for (const auto& asset : state.asset_service.assets) {
      if (asset.deleted || asset.manifest_id != (*body)["manifestId"]) continue;
      // Grants come out in the order of the requested ids, and an id given twice yields two. For
      // asset "a1" the known ids are "a1-original" and "a1-thumbnail"; others add nothing, so the
      // answer can be 200 with an empty list.
      for (const auto& rendition : (*body)["renditionIds"]) {
        if (rendition == asset.id + "-original") items.push_back(store_grant(asset.id, "original"));
        if (rendition == asset.id + "-thumbnail")
          items.push_back(store_grant(asset.id, "thumbnail"));
      }
    }
    send_json(res, 200, Json{{"items", items}});
  });
  routes.post(kBase + "thumbnail-grants", [&state](const httplib::Request& req,
                                                   httplib::Response& res) {
    if (!asset_tenant(state, req, res)) return;
    auto body = json_body(req, res);
    if (!body) return;
    // Exactly 200 ids pass; 201 get 422.
    if (!body->is_object() || !(*body)["assetIds"].is_array() || (*body)["assetIds"].size() > 200)
      return send_message(res, 422, "缩略图请求无效");
    std::lock_guard lock(state.mutex);
    Json items = Json::array();
    for (const auto& id : (*body)["assetIds"]) {
      if (!id.is_string()) continue;
      ServiceAsset* asset = find_asset(state.asset_service, id);
      // Unknown and versionless assets are skipped without an error, so the answer may be shorter
      // than the request. A client has to match items by assetVersionId, not by position.
      if (!asset || !asset->version) continue;
      Json item = store_grant(asset->id, "thumbnail");
      item["assetVersionId"] = *asset->version;
      // The size is sent as text. A stored thumbnail_sha takes precedence over the hash of the
      // bytes, so the two can differ when one is set.
      item["blob"] = Json{{"bytes", std::to_string(asset->thumbnail.size())},
                          {"sha256", asset->thumbnail_sha.value_or(sha256_hex(asset->thumbnail))}};
      items.push_back(std::move(item));
    }
    send_json(res, 200, Json{{"items", items}});
  });
  // A new preparation plans the four steps of a 45-minute lesson, as the service does.
  const auto default_stages = [] {
    Json stages = Json::array();
    // The minutes add up to the lesson: 5 + 9 + 22 + 9 = 45. std::pair deduces const char* for
    // names of different lengths, which lets them share one list.
    for (auto [kind, minutes] : {std::pair{"warmup", 5}, std::pair{"review", 9},
                                 std::pair{"teach", 22}, std::pair{"wrapup", 9}})
      stages.push_back(Json{{"kind", kind}, {"minutes", minutes}});
    return stages;
  };
  // default_stages is captured by value because it is a local of add_asset_routes, which has
  // returned by the time a request arrives.
  routes.post(kBase + "preparations", [&state, default_stages](const httplib::Request& req,
                                                               httplib::Response& res) {
    if (!asset_tenant(state, req, res)) return;
    auto body = json_body(req, res);
    if (!body) return;
    if (!body->is_object() || !(*body)["courseId"].is_string() || !(*body)["title"].is_string())
      return send_message(res, 422, "备课信息无效");
    const Json preparation =
        filled(state.fixtures.at("preparation.preparation.json"), {{"/id", new_uuid()},
                                                                   {"/title", (*body)["title"]},
                                                                   {"/revision", "1"},
                                                                   {"/stages", default_stages()},
                                                                   {"/items", Json::array()}});
    std::lock_guard lock(state.mutex);
    // The course goes into preparation_courses under the same id, so both entries have to be added
    // under one lock.
    state.asset_service.preparations[preparation["id"]] = preparation;
    state.asset_service.preparation_courses.emplace_back(preparation["id"],
                                                         (*body)["courseId"].get<std::string>());
    send_json(res, 200, preparation);
  });
  routes.post(kBase + "preparations/([^/]+)/(save|publish)", [&state](const httplib::Request& req,
                                                                      httplib::Response& res) {
    if (!asset_tenant(state, req, res)) return;
    auto body = json_body(req, res);
    if (!body) return;
    std::lock_guard lock(state.mutex);
    const std::string id = req.matches[2];
    auto found = state.asset_service.preparations.find(id);
    // A seeded one is published as read, and kept once saved.
    std::optional<Json> seeded;
    if (found == state.asset_service.preparations.end()) seeded = seeded_preparation(state, id);
    if (found == state.asset_service.preparations.end() && !seeded)
      return send_message(res, 404, "备课不存在");
    // Refers either to the stored entry or to the local seeded copy. Changes to the stored entry
    // take effect at once; changes to the copy last only if it is put into the map at the end.
    Json& preparation = seeded ? *seeded : found->second;
    // The revision is kept as decimal text, so it is parsed for the comparison and written back as
    // text: "7" becomes 7 here and "8" after a save.
    const std::uint64_t revision = std::stoull(preparation["revision"].get<std::string>());
    // The switch must be tested first, because fresh_revision sends an answer when it fails. It
    // covers publish as well as save.
    if (!check_switches().stale_save_accepted.load() && !fresh_revision(*body, revision, res))
      return;
    // Publishes the stored items and stages, not those in the request body, so edits must be saved
    // first. The snapshot holds its own copies, and the preparation's revision does not move.
    if (req.matches[3] == "publish") {
      const std::string snapshot = new_uuid();
      remember_snapshot(snapshot, preparation["items"], preparation["stages"]);
      return send_json(res, 200, Json{{"id", snapshot}, {"preparationId", preparation["id"]}});
    }
    // All three fields are checked before the first assignment, so a refused save leaves the
    // preparation whole.
    if (!(*body)["title"].is_string() || !(*body)["stages"].is_array() ||
        !(*body)["items"].is_array())
      return send_message(res, 422, "备课信息无效");
    preparation["title"] = (*body)["title"];
    preparation["revision"] = std::to_string(revision + 1);
    preparation["stages"] = (*body)["stages"];
    preparation["items"] = (*body)["items"];
    if (seeded) state.asset_service.preparations[id] = preparation;
    send_json(res, 200, preparation);
  });
}

}  // namespace local_service
