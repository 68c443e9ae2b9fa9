// /_control/assets: adds assets (with their stored files) to courses, sets the page size and the
// asset switches, and reads back the assets, uploads and store counters.
#include "asset_records.hpp"
#include "routes.hpp"

namespace local_service {
namespace {

// Prepares the asset service's state on a POST and shows it on a GET. The POST works on copies:
// switches change in a copy, new assets collect in a vector, and the service itself is touched
// after the last check, so a request answered 400 leaves it as it was. Asset specs pass through
// asset_of, which fills gaps with defaults and turns to from_hex for binary files. Both handlers
// hold state.mutex, shared with the store and upload routes, while they use the service.
constexpr std::size_t kMaxSeeded = 10'000;

// A key left out keeps its present value, and null is an error like another wrong type, not a
// reset. A failure can leave s half changed, so the caller must pass a copy and drop it on error.
std::optional<std::string> apply_switches(const Json& spec, AssetSwitches& s) {
  try {
    if (spec.contains("repeatCursor")) s.repeat_cursor = spec["repeatCursor"].get<bool>();
    if (spec.contains("states")) s.states = spec["states"].get<std::vector<std::string>>();
    if (spec.contains("statesByName"))
      s.states_by_name =
          spec["statesByName"].get<std::map<std::string, std::vector<std::string>>>();
    if (spec.contains("failureCode")) s.failure_code = spec["failureCode"].get<std::string>();
    if (spec.contains("failureMessage"))
      s.failure_message = spec["failureMessage"].get<std::string>();
    if (spec.contains("requiredHeaders")) {
      // Needs its own test because assigning one Json to another accepts every type and would not
      // throw.
      if (!spec["requiredHeaders"].is_array()) return "requiredHeaders must be an array";
      s.required_headers = spec["requiredHeaders"];
    }
    if (spec.contains("ticketUrl")) s.ticket_url = spec["ticketUrl"].get<std::string>();
    if (spec.contains("stateAfterStoreFailure"))
      s.state_after_store_failure = spec["stateAfterStoreFailure"].get<std::string>();
    if (spec.contains("storeStatus")) s.store_status = spec["storeStatus"].get<int>();
    // The store drops the connection at the chunk that would reach this count: with 1000 and
    // chunks of 600 bytes, the first is written and the second (1200) breaks off.
    if (spec.contains("resetAfter")) s.reset_after = spec["resetAfter"].get<std::uint64_t>();
    if (spec.contains("storeDelayMs")) s.store_delay_ms = spec["storeDelayMs"].get<std::int64_t>();
    if (spec.contains("redirect")) s.redirect = spec["redirect"].get<bool>();
    if (spec.contains("extraBytes")) s.extra_bytes = spec["extraBytes"].get<std::uint64_t>();
  } catch (const Json::exception& e) {
    return std::string("bad asset switch: ") + e.what();
  }
  // The store appends this many bytes in memory to an asset's answer, hence the bound. 1048576
  // passes, 1048577 does not.
  if (s.extra_bytes > 1024 * 1024) return std::string("extraBytes above 1 MiB");
  return std::nullopt;
}

// {"courseId", "name", "kind", "createdAt", "original", "originalHex", "url", "thumbnail",
// "thumbnailHex", "thumbnailSha", "noVersion"}; the files are texts taken as bytes, or
// hexadecimal digits for the "…Hex" ones; "url" is a web link's address in its manifest.
std::optional<std::string> from_hex(const Json& spec, const char* key) {
  const std::string hex = spec[key].get<std::string>();
  // Must come before the loop, as std::stoi throws on a pair with no digit and quietly stops at a
  // bad second one. "0aff" gives the two bytes 10 and 255; an empty text passes and gives no
  // bytes, which differs from nullopt.
  if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::optional<ServiceAsset> asset_of(const Json& spec) {
  // The object test goes first because value() throws on other types. A missing courseId becomes
  // null and fails the string test.
  if (!spec.is_object() || !spec.value("courseId", Json()).is_string()) return std::nullopt;
  ServiceAsset a;
  a.id = new_uuid();
  a.course = spec["courseId"];
  a.name = spec.value("name", std::string("素材"));
  a.kind = spec.value("kind", std::string("image"));
  a.created_at = spec.value("createdAt", std::string("2026-12-27T08:00:00Z"));
  a.original = spec.value("original", std::string("original bytes"));
  // The id in the default text gives each asset a different thumbnail, so the id has to be set
  // before this.
  a.thumbnail = spec.value("thumbnail", "thumbnail of " + a.id);
  // A real picture's bytes cannot travel as a JSON text; they come as hexadecimal digits.
  for (auto [key, field] :
       {std::pair{"thumbnailHex", &a.thumbnail}, std::pair{"originalHex", &a.original}}) {
    // Runs after the text fields are filled, so a hexadecimal file wins over a text given for the
    // same field.
    if (!spec.contains(key)) continue;
    auto bytes = from_hex(spec, key);
    if (!bytes) return std::nullopt;
    *field = std::move(*bytes);
  }
  // A seeded video plays as an uploaded one does: its length read from its bytes.
  if (a.kind == "video") a.duration_ms = mp4_duration_ms(a.original);
  if (spec.contains("url")) a.link_url = spec["url"].get<std::string>();
  if (spec.contains("thumbnailSha")) a.thumbnail_sha = spec["thumbnailSha"].get<std::string>();
  // Version and manifest id are set or left empty together; the POST adds a manifest to its answer
  // when there is a version.
  if (!spec.value("noVersion", false)) {
    a.version = new_uuid();
    a.manifest_id = new_uuid();
  }
  return a;
}

}  // namespace

void add_asset_control_routes(Routes& routes, State& state) {
  routes.control(
      "POST", "/_control/assets", [&state](const httplib::Request& req, httplib::Response& res) {
        auto spec = json_body(req, res);
        if (!spec) return;
        if (!spec->is_object()) return send_message(res, 400, "asset control must be an object");
        // Held from the copying of the switches to the last insertion, so no other route sees half
        // of the change.
        std::lock_guard lock(state.mutex);
        AssetService& service = state.asset_service;
        AssetSwitches switches = service.switches;
        if (spec->contains("switches"))
          if (auto error = apply_switches((*spec)["switches"], switches))
            return send_message(res, 400, *error);
        std::vector<ServiceAsset> added;
        if (spec->contains("add")) {
          if (!(*spec)["add"].is_array() || (*spec)["add"].size() > kMaxSeeded)
            return send_message(res, 400, "add must be an array of at most 10000");
          for (const auto& item : (*spec)["add"]) {
            auto asset = asset_of(item);
            // One bad item refuses the whole request; the assets built before it are dropped with
            // the vector.
            if (!asset) return send_message(res, 400, "bad asset");
            added.push_back(std::move(*asset));
          }
        }
        if (spec->contains("seed")) {
          const Json& seed = (*spec)["seed"];
          const std::size_t count = seed.value("count", std::size_t{0});
          // The courseId test also guarantees that asset_of below returns a value, which is
          // dereferenced unchecked. The limit counts apart from the one on "add", so one request
          // can bring 20000 assets.
          if (count > kMaxSeeded || !seed.value("courseId", Json()).is_string())
            return send_message(res, 400, "bad seed");
          for (std::size_t i = 0; i < count; ++i)
            added.push_back(*asset_of(
                Json{{"courseId", seed["courseId"]}, {"name", "素材 " + std::to_string(i + 1)}}));
        }
        if (spec->contains("pageSize")) {
          const auto size = (*spec)["pageSize"];
          // Negative numbers, fractions and texts fail the unsigned test. This is the last check,
          // so the page size can be stored at once.
          if (!size.is_number_unsigned() || size.get<std::size_t>() == 0)
            return send_message(res, 400, "bad pageSize");
          service.page_size = size.get<std::size_t>();
        }
        service.switches = std::move(switches);
        Json records = Json::array();
        for (auto& asset : added) {
          // The record and manifest are built before the asset is moved into the service, since
          // the move empties it.
          Json record = asset_record(asset);
          if (asset.version) record["manifest"] = manifest_of(asset);
          records.push_back(std::move(record));
          service.assets.push_back(std::move(asset));
        }
        send_json(res, 200, Json{{"assets", records}});
      });
  routes.control(
      "GET", "/_control/assets", [&state](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(state.mutex);
        const AssetService& service = state.asset_service;
        Json assets = Json::array();
        for (const auto& asset : service.assets) {
          Json record = asset_record(asset);
          // Deleted assets stay in the service's list, so the flag is what tells them apart here.
          record["deleted"] = asset.deleted;
          assets.push_back(std::move(record));
        }
        Json uploads = Json::object();
        for (const auto& [id, upload] : service.uploads) {
          // Reading uploads here does not step their scripted state, unlike the upload API's own
          // GET.
          Json record = upload_record(upload);
          // Received is empty before a PUT succeeds and again once the store forgets the bytes to
          // make room; both keys are still written.
          record["received"] = upload.received ? upload.received->size : 0;
          record["receivedSha256"] = upload.received ? upload.received->sha256 : sha256_hex("");
          uploads[id] = std::move(record);
        }
        // The counters include requests the store refused, and the headers are those of the latest
        // PUT, even a failed one.
        send_json(res, 200,
                  Json{{"assets", assets},
                       {"uploads", uploads},
                       {"storePuts", service.store_puts},
                       {"storeGets", service.store_gets},
                       {"lastPutHeaders", service.last_put_headers}});
      });
}

}  // namespace local_service
