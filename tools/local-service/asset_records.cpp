/*
 * Builds the JSON that describes assets and uploads, and checks the tenant and revision a request
 * names. A manifest starts with the thumbnail and original renditions, then gains pages, content
 * or a playback rendition according to the asset's kind, which can mean reading a stored file and
 * scanning its bytes. The MP4 and PDF readers work directly on a byte string and pick out the one
 * fact they need instead of parsing the format. The request checks write their own refusal into
 * the response, so a caller that gets false only has to return.
 */
#include "asset_records.hpp"

#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include <openssl/evp.h>

#include <cstdio>

#include "pdf_pages.hpp"
#include "routes.hpp"

namespace local_service {

// Both sides lose their dashes, but only the sent text is lowercased, so `tenant` must already be
// in lower case. For example "urn:uuid:AB-12" and "%7Bab-12%7D" both reduce to "ab12".
bool same_tenant(const std::string& sent, const std::string& tenant) {
  std::string hex;
  std::string decoded = sent;
  // Escaped braces are erased rather than decoded, since the loop below drops plain braces anyway.
  for (const char* brace : {"%7B", "%7b", "%7D", "%7d"})
    for (auto at = decoded.find(brace); at != std::string::npos; at = decoded.find(brace))
      decoded.erase(at, 3);
  std::string_view text = decoded;
  if (text.size() > 9 && (text.substr(0, 9) == "urn:uuid:" || text.substr(0, 9) == "URN:UUID:"))
    text.remove_prefix(9);
  for (char c : text) {
    if (c == '-' || c == '{' || c == '}') continue;
    hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  std::string expected;
  for (char c : tenant)
    if (c != '-') expected += c;
  return hex == expected;
}

// SHA-256 yields 32 bytes, so the result is 64 lowercase characters; the padding to two digits
// keeps a byte of 10 as "0a".
std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

Json asset_record(const ServiceAsset& a) {
  Json record{{"id", a.id},
              {"courseId", a.course},
              {"name", a.name},
              {"kind", a.kind},
              {"createdAt", a.created_at}};
  // Without a current version the key is left out, not written as null.
  if (a.version) record["currentVersionId"] = *a.version;
  // Written as a decimal string, the same form fresh_revision compares against.
  record["revision"] = std::to_string(a.revision);
  return record;
}

Json upload_record(const ServiceUpload& u) {
  Json record{{"id", u.id},
              {"assetId", u.asset},
              {"state", u.state},
              {"revision", std::to_string(u.revision)}};
  return record;
}

Json manifest_of(const ServiceAsset& a) {
  const auto blob = [](const std::string& bytes) {
    return Json{{"bytes", std::to_string(bytes.size())}, {"sha256", sha256_hex(bytes)}};
  };
  // The original must stay second in this array, because the video branch below takes its blob by
  // index. A file brings the size and digest recorded with it, so only bytes held in memory are
  // hashed here.
  Json manifest{
      {"manifestId", a.manifest_id},
      {"kind", a.kind},
      {"renditions",
       Json::array(
           {Json{{"id", a.id + "-thumbnail"}, {"role", "thumbnail"}, {"blob", blob(a.thumbnail)}},
            Json{{"id", a.id + "-original"},
                 {"role", "original"},
                 {"blob", a.original_file ? Json{{"bytes", std::to_string(a.original_file->size)},
                                                 {"sha256", a.original_file->sha256}}
                                          : blob(a.original)}}})}};
  if (a.kind == "pdf") {
    // An upload's pages were counted when it was stored; a seeded PDF's are read from its bytes.
    if (!a.page_ids.empty()) {
      Json pages = Json::array();
      for (const auto& id : a.page_ids) pages.push_back(Json{{"pageId", id}});
      manifest["pages"] = std::move(pages);
    } else {
      const auto bytes =
          a.original_file ? read_stored(*a.original_file) : std::optional<std::string>(a.original);
      // When no bytes could be had the count falls to 0 and the manifest is still answered.
      manifest["pages"] = pdf_page_list(a.manifest_id, bytes ? pdf_page_count(*bytes) : 0);
    }
  }
  // A converted presentation is served as the courseware deck it became, with its pages.
  if (a.kind == "presentation" && a.deck_pages) {
    manifest["kind"] = "web_package";
    manifest["pages"] = pdf_page_list(a.manifest_id, *a.deck_pages);
  }
  if (a.kind == "web_link" && a.link_url)
    manifest["content"] = Json{{"adapterId", "isolated-web-v1"}, {"url", *a.link_url}};
  // A video plays from the original itself, with the length the service read from it.
  if (a.kind == "video" && a.duration_ms) {
    manifest["renditions"].push_back(Json{{"id", a.id + "-playback"},
                                          {"role", "video_playback"},
                                          {"blob", manifest["renditions"][1]["blob"]},
                                          {"video", Json{{"durationMs", *a.duration_ms}}}});
  }
  return manifest;
}

namespace {

// Does no bounds check: the caller must know that `width` bytes exist from `at`. The bytes 0, 0,
// 1, 2 give 258.
std::uint64_t big_endian(const std::string& bytes, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i)
    v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

// The payload of the first box of `type` among the boxes in [begin, end).
std::optional<std::pair<std::size_t, std::size_t>> find_box(const std::string& bytes,
                                                            std::size_t begin, std::size_t end,
                                                            std::string_view type) {
  std::size_t at = begin;
  // A box starts with a 4-byte size, which counts the header too, and a 4-byte type. A box of size
  // 24 at offset 0 has its payload in [8, 24), and the next one starts at 24.
  while (at + 8 <= end) {
    std::uint64_t size = big_endian(bytes, at, 4);
    std::size_t header = 8;
    // Size 1 means the real size follows the type as 8 bytes; size 0 means the box runs to the end
    // of its container.
    if (size == 1) {
      if (at + 16 > end) return std::nullopt;
      size = big_endian(bytes, at + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = end - at;
    }
    // A size below the header would stall the walk or turn the payload range around. Comparing
    // with `end - at` avoids the overflow that adding a huge 64-bit size to `at` could cause.
    if (size < header || size > end - at) return std::nullopt;
    if (bytes.compare(at + 4, 4, type) == 0)
      return std::pair{at + header, at + static_cast<std::size_t>(size)};
    at += static_cast<std::size_t>(size);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> mp4_duration_ms(const std::string& bytes) {
  const auto moov = find_box(bytes, 0, bytes.size(), "moov");
  if (!moov) return std::nullopt;
  const auto mvhd = find_box(bytes, moov->first, moov->second, "mvhd");
  // The furthest field read below is the wide duration, 8 bytes at offset 24, so 32 bytes cover
  // both layouts.
  if (!mvhd || mvhd->second - mvhd->first < 32) return std::nullopt;
  const std::size_t at = mvhd->first;
  const bool wide = bytes[at] == 1;
  // Version and flags take 4 bytes, then come two times of 4 bytes each, or 8 in version 1, which
  // puts the time scale at 12 or 20.
  const std::uint64_t scale = big_endian(bytes, at + (wide ? 20 : 12), 4);
  const std::uint64_t duration =
      wide ? big_endian(bytes, at + 24, 8) : big_endian(bytes, at + 16, 4);
  // Rules out a division by zero and an overflow in the multiplication. A duration of 1001 at
  // scale 600 gives 1668 ms, rounded down.
  if (scale == 0 || duration > UINT64_MAX / 1000) return std::nullopt;
  return duration * 1000 / scale;
}

std::vector<std::string> pdf_page_ids(const std::string& bytes) {
  std::vector<std::string> ids;
  for (std::size_t at = bytes.find("/Type"); at != std::string::npos;
       at = bytes.find("/Type", at + 1)) {
    std::size_t p = at + 5;
    while (p < bytes.size() && (bytes[p] == ' ' || bytes[p] == '\n' || bytes[p] == '\r')) ++p;
    // `p` may equal the size here, which compare accepts; it would throw only beyond that.
    if (bytes.compare(p, 5, "/Page") != 0) continue;
    const std::size_t after = p + 5;
    if (after < bytes.size() && std::isalnum(static_cast<unsigned char>(bytes[after])))
      continue;  // "/Pages"
    ids.push_back(new_uuid());
  }
  return ids;
}

// A deleted asset counts as absent. The pointer leads into the service's vector, so it must not be
// kept across anything that adds or removes assets.
ServiceAsset* find_asset(AssetService& service, const std::string& id) {
  for (auto& asset : service.assets)
    if (asset.id == id && !asset.deleted) return &asset;
  return nullptr;
}

bool asset_tenant(State& state, const httplib::Request& req, httplib::Response& res) {
  if (!require_login(state, req, res)) return false;
  // The lock covers only the comparison and its refusal, so a route has to lock again before it
  // touches the state.
  std::lock_guard lock(state.mutex);
  if (same_tenant(req.matches[1], state.tenant_id)) return true;
  send_message(res, 404, "机构不存在");
  return false;
}

// The expected revision must be a JSON string: "3" matches revision 3, the number 3 does not. A
// missing key or a body that is no object is answered as stale.
bool fresh_revision(const Json& body, std::uint64_t revision, httplib::Response& res) {
  if (body.is_object() && body.contains("expectedRevision") &&
      body["expectedRevision"] == std::to_string(revision))
    return true;
  send_message(res, 409, "数据已改变，请刷新后重试");
  return false;
}

}  // namespace local_service
