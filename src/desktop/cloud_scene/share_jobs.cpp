/*
 * Turns a local file, a courseware folder or a web address into a material shared into the class.
 * Both jobs obtain an asset first, by upload or by a POST to the service, and then hand it to
 * share_into_class; the first error ends the job and is returned as text. A folder is packed into
 * one archive before the upload, and that same archive seeds the local courseware cache once
 * sharing has yielded the manifest id.
 */
#include "desktop/cloud_scene/share_jobs.hpp"

#include <cstdlib>
#include <fstream>

#include "core/base/digest.hpp"
#include "core/base/log.hpp"
#include "core/base/utf8.hpp"
#include "core/control/materials/paths.hpp"
#include "core/control/materials/upload.hpp"
#include "core/courseware/package/cache.hpp"
#include "core/courseware/package/writer.hpp"
#include "desktop/cloud_scene/share.hpp"

namespace cloud_scene {

namespace {

using Failure = std::unexpected<std::string>;

// The teacher's own board then opens the package from the cache instead of downloading it. The
// share has already happened, so a failure here is only logged: the board downloads it instead.
void seed_courseware_cache(const std::filesystem::path& archive, const ClassMaterial& shared,
                           const std::filesystem::path& cache) {
  const auto* file = std::get_if<model::board::Source::File>(&shared.source.value);
  if (!file) return;
  // An archive that cannot be opened sets failbit without eofbit, so the check below stops before
  // an empty vector is hashed.
  std::ifstream in(archive, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  if (!in && !in.eof()) {
    base::log::warn("desktop::cloud_scene", "courseware cache not seeded: {}", kPackageUnreadable);
    return;
  }
  // The digest covers the very bytes that are unpacked, while the manifest id comes from the
  // shared item, so seeding can only follow sharing.
  const std::string digest = base::hex_lower(base::sha256(bytes));
  auto unpacked = courseware::package::unpack(cache, file->manifest_id.to_string(), digest, bytes);
  if (!unpacked)
    base::log::warn("desktop::cloud_scene", "courseware cache not seeded: {}", unpacked.error());
}

// The first `limit` characters; an invalid byte counts as one.
std::string first_characters(std::string_view text, std::size_t limit) {
  // pos moves by whole decoded characters, so the cut falls between characters and not inside one;
  // a text shorter than the limit is kept whole.
  std::size_t pos = 0;
  for (std::size_t n = 0; n < limit && pos < text.size(); ++n)
    pos += base::utf8::decode(text, pos).length;
  return std::string(text.substr(0, pos));
}

}  // namespace

std::string packed_text(std::size_t files, std::size_t skipped) {
  const std::string left_out =
      skipped > 0 ? "（跳过 " + std::to_string(skipped) + " 个非网页文件）" : "";
  return "已打包 " + std::to_string(files) + " 个文件" + left_out + "，正在上传…";
}

std::string web_page_title(std::string_view address) {
  if (const auto scheme = address.find("://"); scheme != std::string_view::npos)
    address.remove_prefix(scheme + 3);
  // Only "/", "?" and "#" end the host, so a port stays in the title. With none of them the search
  // gives npos and substr keeps the whole rest.
  address = address.substr(0, address.find_first_of("/?#"));
  return first_characters(address, kWebTitleLimit);
}

std::expected<SharedLocalFile, std::string> share_local_file(const LocalFileJob& job) {
  std::optional<courseware::package::PackedCourseware> packed;  // its folder goes with the job
  std::filesystem::path upload = job.path;
  if (job.is_folder) {
    materials::report_progress(*job.progress, kPackingText);
    auto built = courseware::package::build(job.path);
    if (!built) return Failure(built.error());
    packed.emplace(std::move(*built));
    materials::report_progress(*job.progress, packed_text(packed->files, packed->skipped));
    upload = packed->archive;
  }
  const control::materials::UploadInput input{job.room.control, job.room.tenant, job.course_id,
                                              upload,           *job.cancel,     *job.transfer};
  auto asset = control::materials::upload_asset_from_board(input, *job.progress);
  if (!asset) return Failure(asset.error());
  auto shared = share_into_class(job.room, job.course_id, job.stage, *asset, *job.progress);
  if (!shared) return Failure(shared.error());
  // The variable's mere presence skips the seeding, whatever its value, so the board has to
  // download the package. Seeding reads *shared, so it must come before the move below.
  if (packed && !std::getenv(kDownloadCheckVariable.data()))
    seed_courseware_cache(packed->archive, *shared, job.courseware_cache);
  const bool presentation = asset->kind == "presentation";
  // The path is the one the job was given, not that of the packed archive.
  return SharedLocalFile{std::move(*shared), job.path.string(), !presentation && !job.is_folder};
}

std::expected<ClassMaterial, std::string> save_web_link(const WebLinkJob& job) {
  auto path = control::materials::asset_path(job.room.tenant, "web-links");
  if (!path) return Failure(path.error());
  base::json::Json body = base::json::Json::object();
  body["courseId"] = job.course_id;
  body["name"] = job.name;
  body["url"] = job.url;
  auto asset = job.room.control.request<model::assets::Asset>("POST", *path, body);
  if (!asset) return Failure(asset.error());
  return share_into_class(job.room, job.course_id, job.stage, *asset, *job.progress);
}

}  // namespace cloud_scene
