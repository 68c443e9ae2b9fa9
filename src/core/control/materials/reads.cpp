/*
 * Reads stored files in two hops: the service client fetches a manifest and trades it for a read
 * grant, then a separate agent downloads the bytes from the URL in that grant. read_asset_preview
 * and read_image_asset both load the manifest and hand it, with a course context, to
 * image_read_grant, which calls fetch_image and checks the result against the same manifest.
 * get_asset stands apart as a single poll of an upload's state. The first step that fails ends the
 * read, and its text is passed up to the caller.
 */
#include "core/control/materials/reads.hpp"

#include <fmt/format.h>

#include "core/control/materials/library.hpp"
#include "core/control/materials/paths.hpp"
#include "core/materials/manifest.hpp"
#include "core/materials/processing.hpp"
#include "core/materials/request_headers.hpp"
#include "core/materials/size_text.hpp"
#include "core/materials/transfer_url.hpp"

namespace control::materials {
namespace {

using base::json::member;
using base::json::member_or_null;

std::expected<Json, std::string> get_manifest_json(const ControlClient& client,
                                                   std::string_view tenant, const Asset& asset) {
  auto path = asset_path(tenant, manifest_path(asset));
  if (!path) return std::unexpected(path.error());
  return client.request<Json>("GET", *path);
}

// A missing or non-string kind is simply no match, so such a manifest ends in the callers'
// refusals instead of an exception from get_ref.
bool kind_is(const Json& manifest, std::string_view kind) {
  const Json* found = member(manifest, "kind");
  return found != nullptr && found->is_string() && found->get_ref<const std::string&>() == kind;
}

}  // namespace

Json course_context(std::string_view course_id) {
  Json context = Json::object();
  context["kind"] = "course";
  context["courseId"] = std::string(course_id);
  return context;
}

std::expected<std::vector<std::uint8_t>, std::string> fetch_image(const ControlClient& client,
                                                                  const Json& grant,
                                                                  std::uint64_t expected_size) {
  // URL and headers come out of an answer, so each has to pass its check before the request is
  // built; a refusal ends the fetch with nothing sent.
  auto url_text = ::materials::string_field(grant, "url");
  if (!url_text) return std::unexpected(url_text.error());
  auto url = ::materials::check_transfer_url(client.base_address(), *url_text);
  if (!url) return std::unexpected(url.error());
  auto headers = ::materials::request_headers(grant, "headers");
  if (!headers) return std::unexpected(headers.error());

  HttpRequest request;
  request.method = "GET";
  request.url = url->href();
  request.headers = std::move(*headers);
  // Never the client's agent: no bearer token, and its own time limit.
  HttpAgent agent(HttpAgent::Settings{.timeout_ms = kFetchTimeoutMs});
  // The minimum is taken in 64 bits before the cast, so a huge declared size cannot wrap into a
  // small limit: 1,000 stays 1,000, while 200 MiB becomes 64 MiB.
  const std::size_t limit =
      static_cast<std::size_t>(std::min<std::uint64_t>(expected_size, kMaxGrantedBytes));
  auto answer = agent.send(request, limit);
  if (!answer) return std::unexpected(std::string("无法读取图片，请重新打开预览"));
  // Anything but a 2xx is a failure, a 3xx included, since redirects are not followed and their
  // body is not the file.
  if (answer->status < 200 || answer->status > 299)
    return std::unexpected(fmt::format("图片读取失败（HTTP {}）", answer->status));
  // Past the limit the agent stops with one byte too many, which the size check refuses.
  if (answer->body_failed && answer->body.size() <= limit)
    return std::unexpected(std::string("图片读取中断"));
  // A complete body of the wrong length still counts as success here: fetch_thumbnail compares the
  // size itself, and image_read_grant hands the bytes to check_rendition.
  return std::vector<std::uint8_t>(answer->body.begin(), answer->body.end());
}

// Kind, original and size are settled before the grant is requested, so an unusable manifest costs
// no request. The context only decides how the grant is asked for; both ways end in an "items"
// array, whose first entry serves the one rendition requested.
std::expected<std::vector<std::uint8_t>, std::string> image_read_grant(const ControlClient& client,
                                                                       std::string_view tenant,
                                                                       const Json& manifest,
                                                                       const ReadContext& context) {
  const Json* kind = member(manifest, "kind");
  static constexpr std::string_view kKinds[] = {"image", "pdf", "video", "web_package"};
  if (kind == nullptr || !kind->is_string() ||
      std::find(std::begin(kKinds), std::end(kKinds), kind->get_ref<const std::string&>()) ==
          std::end(kKinds))
    return std::unexpected(std::string("当前支持图片、PDF、视频和课件包"));
  const Json* original = ::materials::find_original(manifest);
  if (original == nullptr) return std::unexpected(std::string("图片清单缺少原图"));
  auto size_text = ::materials::string_field(member_or_null(*original, "blob"), "bytes");
  if (!size_text) return std::unexpected(size_text.error());
  const auto size = ::materials::parse_size(*size_text);
  if (!size) return std::unexpected(std::string("图片大小无效"));
  // From here on the size is between 1 and 67,108,864, so the minimum in fetch_image leaves it
  // unchanged and the download limit is exactly the declared size.
  if (*size == 0 || *size > kMaxGrantedBytes)
    return std::unexpected(std::string("图片大小超出限制"));

  // Starts out holding a null Json, not an error; each branch below either assigns the answer or
  // returns.
  std::expected<Json, std::string> grants;
  const Json* context_kind = member(context, "kind");
  if (context_kind != nullptr && context_kind->is_string() &&
      context_kind->get_ref<const std::string&>() == "realtime") {
    auto rendition_id = ::materials::string_field(*original, "id");
    if (!rendition_id) return std::unexpected(rendition_id.error());
    auto path = ::materials::string_field(context, "path");
    if (!path) return std::unexpected(path.error());
    const Json* source = member(context, "source");
    // A copy, because the context is const and gains a field here. The other fields of the source
    // go out as given, an existing "renditionIds" is replaced, and without a source object the
    // body holds nothing else.
    Json body = source != nullptr && source->is_object() ? *source : Json::object();
    body["renditionIds"] = Json::array({*rendition_id});
    grants = client.request<Json>("POST", *path, body);
  } else {
    // Taken for every context that is not "realtime", even one without a kind; the context is sent
    // whole, and judging it is left to the service.
    auto path = asset_path(tenant, "read-grants");
    if (!path) return std::unexpected(path.error());
    auto manifest_id = ::materials::string_field(manifest, "manifestId");
    if (!manifest_id) return std::unexpected(manifest_id.error());
    auto rendition_id = ::materials::string_field(*original, "id");
    if (!rendition_id) return std::unexpected(rendition_id.error());
    Json body = Json::object();
    body["manifestId"] = *manifest_id;
    body["renditionIds"] = Json::array({*rendition_id});
    body["context"] = context;
    grants = client.request<Json>("POST", *path, body);
  }
  if (!grants) return std::unexpected(grants.error());
  const Json* items = member(*grants, "items");
  if (items == nullptr || !items->is_array() || items->empty())
    return std::unexpected(std::string("缺少图片读取凭证"));
  auto bytes = fetch_image(client, items->front(), *size);
  if (!bytes) return std::unexpected(bytes.error());
  // The last gate before the bytes leave this function: a download that does not agree with the
  // manifest is dropped and only the error text is returned.
  if (auto checked = ::materials::check_rendition(manifest, *bytes); !checked)
    return std::unexpected(checked.error());
  return bytes;
}

std::expected<std::pair<Json, std::vector<std::uint8_t>>, std::string> read_asset_preview(
    const ControlClient& client, std::string_view tenant, std::string_view course_id,
    const Asset& asset) {
  if (!asset.current_version_id) return std::unexpected(std::string("素材尚未就绪"));
  auto manifest = get_manifest_json(client, tenant, asset);
  if (!manifest) return std::unexpected(manifest.error());
  // Has to come before the grant: "web_link" is not among the kinds image_read_grant accepts, so a
  // link would otherwise end in an error instead of a manifest with no bytes.
  if (kind_is(*manifest, "web_link"))
    return std::pair{std::move(*manifest), std::vector<std::uint8_t>{}};
  auto bytes = image_read_grant(client, tenant, *manifest, course_context(course_id));
  if (!bytes) return std::unexpected(bytes.error());
  return std::pair{std::move(*manifest), std::move(*bytes)};
}

std::expected<std::vector<std::uint8_t>, std::string> read_image_asset(const ControlClient& client,
                                                                       std::string_view tenant,
                                                                       std::string_view course_id,
                                                                       const Asset& asset) {
  if (asset.kind != "image") return std::unexpected(std::string("当前预览仅支持图片"));
  if (!asset.current_version_id) return std::unexpected(std::string("素材尚未就绪"));
  auto manifest = get_manifest_json(client, tenant, asset);
  if (!manifest) return std::unexpected(manifest.error());
  // The asset's own kind was tested first to spare a request, but the manifest's kind decides what
  // is downloaded. Without this second test a PDF or video manifest would pass, since
  // image_read_grant accepts those too.
  if (!kind_is(*manifest, "image")) return std::unexpected(std::string("当前预览仅支持图片"));
  return image_read_grant(client, tenant, *manifest, course_context(course_id));
}

// Asks once and never waits; send_and_wait repeats the call. A "ready" upload takes a second
// request, because the asset held in the pending upload dates from its creation, before the file
// was processed.
std::expected<UploadProgress, std::string> get_asset(const ControlClient& client,
                                                     std::string_view tenant,
                                                     const PendingUpload& pending) {
  auto upload = client.request<model::assets::Upload>("GET", pending.upload_path);
  if (!upload) return std::unexpected(upload.error());
  const std::string& state = upload->state;
  if (state == "ready") {
    auto path = asset_path(tenant, "assets/" + segment(pending.asset.id));
    if (!path) return std::unexpected(path.error());
    auto asset = client.request<Asset>("GET", *path);
    if (!asset) return std::unexpected(asset.error());
    return Ready{std::move(*asset)};
  }
  // These four states are final, so they become an error and end the caller's polling.
  if (state == "failed" || state == "expired" || state == "aborted" || state == "rejected")
    return std::unexpected(::materials::processing_failure_text(
        pending.kind, state, upload->failure_code, upload->failure_message));
  if (state == "sealing") return Queued{};
  // Every other state lands here, unknown names included, so a caller keeps polling until its own
  // time limit.
  return Processing{};
}

}  // namespace control::materials
