// Uploads into the asset API: the upload record, its ticket towards the asset store, the parts
// the store confirmed, completion (which queues the processing), abort, and the record's state
// stepping through the scripted states on every read after completion.
#include <algorithm>

#include "asset_records.hpp"
#include "pptx_deck.hpp"
#include "routes.hpp"

namespace local_service {
namespace {

// Runs an upload from its creation to a new version of its asset. A client creates the record,
// takes a ticket, PUTs the file to the store, which sets received and stored, and then completes,
// which checks size and hash and moves the state to "sealing". From there each GET of the record
// calls advance, and on reaching "ready" the file passes to the asset. The store works on the same
// upload records under the same mutex.
const std::string kUploads = R"(/asset-api/v1/tenants/([^/]+)/uploads)";

// An upload in one of these states is never moved on by advance.
bool terminal(const std::string& state) {
  return state == "ready" || state == "failed" || state == "expired" || state == "aborted" ||
         state == "rejected";
}

// The rendition a card shows: a PNG or JPEG picture is its own (the client scales it), any
// other upload a small grey picture in its place. A file too large to read gives none.
std::string thumbnail_of(const StoredFile& file) {
  // The length is given because the picture holds zero bytes, at the first of which a plain C
  // string would end. It must match the table if that changes.
  static const std::string kStandIn(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x10\x00\x00"
      "\x00\x0c\x08\x02\x00\x00\x00\xe4\x85\xaa\xd6\x00\x00\x00\x15\x49\x44\x41\x54\x78\x9c"
      "\x63\x38\x79\xed\x09\x49\x88\x61\x54\xc3\xa8\x06\xec\x08\x00\xe3\xf3\xe2\x50\xeb\x7a"
      "\x36\x5c\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      78);
  constexpr std::uint64_t kLargest = 8u << 20;
  const std::string head = read_stored(file, 8).value_or("");
  const bool picture = head.starts_with("\x89PNG\r\n\x1a\n") || head.starts_with("\xff\xd8\xff");
  if (!picture) return kStandIn;
  // Asking for one byte beyond the limit shows whether the file is larger without reading it all:
  // 8388608 bytes come back whole, 8388609 give an empty thumbnail.
  std::string whole = read_stored(file, kLargest + 1).value_or("");
  return whole.size() > kLargest ? std::string() : whole;
}

// The next scripted state of a completed upload; "ready" gives the asset its new version.
void advance(AssetService& service, ServiceUpload& upload) {
  // The owner may be missing; the general list of states then applies, as it does for a name
  // without a list of its own.
  const ServiceAsset* owner = find_asset(service, upload.asset);
  auto named = owner ? service.switches.states_by_name.find(owner->name)
                     : service.switches.states_by_name.end();
  const auto& states =
      named != service.switches.states_by_name.end() ? named->second : service.switches.states;
  // The empty test also protects the index below, where size() - 1 would wrap round. With no
  // scripted states a completed upload stays at "sealing".
  if (terminal(upload.state) || upload.state == "uploading" || states.empty()) return;
  // The last state repeats once the list is used up: with two states and step 5 the index is
  // min(5, 1) = 1. A list that does not end in a terminal state therefore keeps the upload there,
  // while its revision still grows on each read.
  upload.state = states[std::min(upload.step, states.size() - 1)];
  ++upload.step;
  ++upload.revision;
  // "ready" is terminal, so the handover below happens once for an upload.
  if (upload.state != "ready") return;
  if (ServiceAsset* asset = find_asset(service, upload.asset)) {
    asset->version = new_uuid();
    asset->manifest_id = new_uuid();
    // The asset keeps its own name for the file, which outlives the upload's.
    if (asset->original_file) remove_stored(*asset->original_file);
    // Everything derived from the old file is cleared first, because the branches below each fill
    // a part of these fields and a leftover would mix two versions.
    asset->original_file.reset();
    asset->original.clear();
    asset->thumbnail.clear();
    asset->page_ids.clear();
    asset->duration_ms.reset();
    asset->deck_pages.reset();
    if (upload.received && asset->kind == "presentation") {
      // The conversion's deck takes the presentation's place; the upload itself is not kept.
      const std::string bytes = read_stored(*upload.received, upload.received->size).value_or("");
      // A file in which no slides are counted still becomes a deck of one page. The same number
      // builds the package, so deck_pages and the original agree.
      asset->deck_pages = std::max<std::size_t>(pptx_slide_count(bytes), 1);
      asset->original = deck_package(*asset->deck_pages);
      asset->thumbnail = thumbnail_of(*upload.received);
    } else if (upload.received) {
      // A second name for the stored file, so the store can later remove the upload's name without
      // taking the asset's file away.
      asset->original_file = share_stored(*upload.received);
      asset->thumbnail = thumbnail_of(*upload.received);
      // The processing of the two kinds whose manifests say more than their bytes.
      if (asset->kind == "pdf" || asset->kind == "video") {
        const std::string bytes = read_stored(*upload.received, upload.received->size).value_or("");
        if (asset->kind == "pdf")
          asset->page_ids = pdf_page_ids(bytes);
        else
          asset->duration_ms = mp4_duration_ms(bytes);
      }
    }
    ++asset->revision;
  }
}

// An aborted upload is terminal too but carries no failure fields. Each field appears when its
// switch is set.
Json record_with_failure(const AssetService& service, const ServiceUpload& upload) {
  Json record = upload_record(upload);
  if (upload.state == "failed" || upload.state == "rejected" || upload.state == "expired") {
    if (service.switches.failure_code) record["failureCode"] = *service.switches.failure_code;
    if (service.switches.failure_message)
      record["failureMessage"] = *service.switches.failure_message;
  }
  return record;
}

}  // namespace

void add_asset_upload_routes(Routes& routes, State& state) {
  routes.post(kUploads, [&state](const httplib::Request& req, httplib::Response& res) {
    if (!asset_tenant(state, req, res)) return;
    auto body = json_body(req, res);
    if (!body) return;
    // The object test comes first because indexing another type by key throws. On an object a
    // missing key reads as null, fails is_string and gives 422.
    if (!body->is_object() || !(*body)["assetId"].is_string() || !(*body)["fileName"].is_string() ||
        !(*body)["bytes"].is_string() || !(*body)["declaredMime"].is_string() ||
        !(*body)["sha256"].is_string())
      return send_message(res, 422, "上传信息无效");
    std::lock_guard lock(state.mutex);
    if (!find_asset(state.asset_service, (*body)["assetId"]))
      return send_message(res, 404, "素材不存在");
    ServiceUpload upload;
    upload.id = new_uuid();
    upload.asset = (*body)["assetId"];
    // The size travels as decimal text: "2048" becomes 2048, which completion compares with the
    // size received.
    upload.bytes = std::stoull((*body)["bytes"].get<std::string>());
    upload.sha256 = (*body)["sha256"];
    state.asset_service.uploads[upload.id] = upload;
    send_json(res, 200, upload_record(upload));
  });
  routes.get(kUploads + "/([^/]+)", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!asset_tenant(state, req, res)) return;
    std::lock_guard lock(state.mutex);
    AssetService& service = state.asset_service;
    auto found = service.uploads.find(req.matches[2]);
    if (found == service.uploads.end()) return send_message(res, 404, "上传不存在");
    // Steps before answering, so the reply shows the new state: with the single scripted state
    // "ready", the first read after completion already says so.
    advance(service, found->second);
    send_json(res, 200, record_with_failure(service, found->second));
  });
  routes.post(kUploads + "/([^/]+)/(tickets|complete|abort)", [&state](const httplib::Request& req,
                                                                       httplib::Response& res) {
    if (!asset_tenant(state, req, res)) return;
    auto body = json_body(req, res);
    if (!body) return;
    std::lock_guard lock(state.mutex);
    AssetService& service = state.asset_service;
    auto found = service.uploads.find(req.matches[2]);
    if (found == service.uploads.end()) return send_message(res, 404, "上传不存在");
    ServiceUpload& upload = found->second;
    const std::string action = req.matches[3];
    if (action == "tickets") {
      // The whole body is compared, so an extra key or a second part number is refused. An upload
      // has exactly one part.
      if (*body != Json{{"partNumbers", Json::array({1})}})
        return send_message(res, 422, "分片编号无效");
      // The switch replaces the whole address, including the upload's id.
      const std::string url =
          service.switches.ticket_url.value_or(service_origin() + "/store/uploads/" + upload.id);
      return send_json(
          res, 200,
          Json{{"items",
                Json::array({Json{{"partNumber", 1},
                                  {"url", url},
                                  {"requiredHeaders", service.switches.required_headers}}})}});
    }
    // Tickets have returned above, so they need no revision and change nothing; complete and abort
    // do both.
    if (!fresh_revision(*body, upload.revision, res)) return;
    // A second complete, or an abort after completion, ends here with 409.
    if (upload.state != "uploading") return send_message(res, 409, "上传状态已改变");
    if (action == "abort") {
      upload.state = "aborted";
    } else {
      // Stored and received are tested first because the store may have forgotten the bytes since
      // the PUT. A refusal leaves the state at "uploading", so the client can send the file again.
      if (!upload.stored || !upload.received || upload.received->size != upload.bytes ||
          upload.received->sha256 != upload.sha256)
        return send_message(res, 409, "上传内容不完整");
      // Takes the upload out of "uploading", which is what lets advance step it on later reads.
      upload.state = "sealing";
    }
    ++upload.revision;
    send_json(res, 200, upload_record(upload));
  });
  routes.get(kUploads + "/([^/]+)/progress", [&state](const httplib::Request& req,
                                                      httplib::Response& res) {
    if (!asset_tenant(state, req, res)) return;
    std::lock_guard lock(state.mutex);
    auto found = state.asset_service.uploads.find(req.matches[2]);
    if (found == state.asset_service.uploads.end()) return send_message(res, 404, "上传不存在");
    // The part is confirmed whole or not at all, and is withdrawn if the store forgets the bytes.
    // This read does not step the state.
    send_json(res, 200,
              Json{{"confirmedParts", found->second.stored ? Json::array({1}) : Json::array()}});
  });
}

}  // namespace local_service
