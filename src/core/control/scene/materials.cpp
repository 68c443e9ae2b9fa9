/*
 * Puts preparation material on the board and reads board material back. Adding a file first asks
 * the service for its manifest and item, then submits them through the room's realtime handle.
 * Reading starts from the material's record in the shared scene, which leads either to the service
 * for the manifest and content, or to a local copy checked against the manifest in the record.
 */
#include "core/control/scene/materials.hpp"

#include <fstream>

#include "core/control/service_address.hpp"

namespace control::scene {
namespace {

using Failure = std::unexpected<std::string>;

std::expected<std::string, std::string> material_path(const room::RoomHandle& handle) {
  return tenant_path(handle.tenant,
                     "sessions/" + path_segment(handle.session_id) + "/realtime/material");
}

std::expected<Json, std::string> read_record(const room::RoomHandle& handle,
                                             std::string_view material_id) {
  return handle.realtime->read_resource("materials/" + std::string(material_id));
}

// Takes JSON values rather than texts, so that ids read from a record go into the request
// unchanged.
Json material_request(Json snapshot_id, Json item_id) {
  Json request = Json::object();
  request["preparationSnapshotId"] = std::move(snapshot_id);
  request["itemId"] = std::move(item_id);
  return request;
}

bool is_text(const Json& value, std::string_view text) {
  return value.is_string() && value.get_ref<const std::string&>() == text;
}

}  // namespace

Outcome add_from_preparation(const room::RoomHandle& handle, const model::board::Source& source,
                             const base::Uuid& instance_id, Json placement,
                             std::string_view expected_scene_revision) {
  Json body = Json::object();
  body["instanceId"] = instance_id.to_string();
  body["placement"] = std::move(placement);
  body["expectedSceneRevision"] = std::string(expected_scene_revision);
  // Live video has no stored file, so it needs no manifest and is submitted at once with the
  // participant's id and the common fields. Past this branch the source must be a file.
  if (const auto* live = std::get_if<model::board::Source::Live>(&source.value)) {
    body["participantId"] = live->participant_id.to_string();
    return submit(handle, "live-videos", std::move(body));
  }
  const auto& file = std::get<model::board::Source::File>(source.value);
  const std::string snapshot = file.source_preparation_snapshot_id.to_string();
  const std::string item = file.source_item_id.to_string();
  body["preparationSnapshotId"] = snapshot;
  body["itemId"] = item;
  Json written;
  // A source that throws while being written, or does not come out as an object, becomes an
  // ordinary error. Doing this before the POST means that a bad source costs no request.
  try {
    written = source.serialize();
  } catch (const std::exception&) {
    return Failure(std::string(kBadSourceText));
  }
  if (!written.is_object()) return Failure(std::string(kBadSourceText));
  body["source"] = std::move(written);
  auto path = material_path(handle);
  if (!path) return Failure(path.error());
  auto answer = handle.control.request<Json>("POST", *path, material_request(snapshot, item));
  if (!answer) return Failure(answer.error());
  // The manifest and item are the service's answer for this snapshot and item, not something the
  // caller supplies.
  body["manifest"] = base::json::member_or_null(*answer, "manifest");
  body["item"] = base::json::member_or_null(*answer, "item");
  return submit(handle, "materials/from-preparation", std::move(body));
}

std::expected<MaterialContent, std::string> material_content(const room::RoomHandle& handle,
                                                             MaterialFiles& files,
                                                             std::string_view material_id,
                                                             Progress& progress) {
  auto record = read_record(handle, material_id);
  if (!record) return Failure(record.error());
  const Json request =
      material_request(base::json::member_or_null(*record, "sourcePreparationSnapshotId"),
                       base::json::member_or_null(*record, "sourceItemId"));
  auto path = material_path(handle);
  if (!path) return Failure(path.error());
  auto answer = handle.control.request<Json>("POST", *path, request);
  if (!answer) return Failure(answer.error());
  MaterialContent content{base::json::member_or_null(*answer, "manifest"), {}};
  // The preparation item may now lead to another manifest than the one put on the board. If the
  // record says "m1" and the answer "m2", the call fails rather than show content that differs
  // from the board's. The check stands before the link case so that links are held to it too.
  if (!base::json::strict_equal(base::json::member_or_null(content.manifest, "manifestId"),
                                base::json::member_or_null(*record, "manifestId")))
    return Failure(std::string(kOtherVersionText));
  // A web link has no file to fetch: the manifest is returned with empty bytes, and that is a
  // success.
  if (is_text(base::json::member_or_null(content.manifest, "kind"), "web_link")) return content;
  // Repeats the path and body that fetched the manifest, so that the read grant is asked for on
  // the same material.
  Json grant_source = Json::object();
  grant_source["kind"] = "realtime";
  grant_source["path"] = *path;
  grant_source["source"] = request;
  auto bytes = files.image_read_grant(handle.control, handle.tenant, content.manifest, grant_source,
                                      progress);
  if (!bytes) return Failure(bytes.error());
  content.bytes = std::move(*bytes);
  return content;
}

// An empty result is not an error here: a web link gives no bytes, and callers that must tell the
// cases apart need material_content for its manifest.
std::expected<std::vector<std::uint8_t>, std::string> material_bytes(const room::RoomHandle& handle,
                                                                     MaterialFiles& files,
                                                                     std::string_view material_id,
                                                                     Progress& progress) {
  auto content = material_content(handle, files, material_id, progress);
  if (!content) return Failure(content.error());
  return std::move(content->bytes);
}

// Looks up the cached folder of a web package using only the manifest inside the scene record.
// Every failure, and every other kind of material, gives nothing, without a reason.
std::optional<std::filesystem::path> read_material(const room::RoomHandle& handle,
                                                   MaterialFiles& files,
                                                   std::string_view material_id) {
  auto record = read_record(handle, material_id);
  if (!record) return std::nullopt;
  const Json& manifest = base::json::member_or_null(*record, "manifest");
  if (!is_text(base::json::member_or_null(manifest, "kind"), "web_package")) return std::nullopt;
  const Json& manifest_id = base::json::member_or_null(manifest, "manifestId");
  if (!manifest_id.is_string()) return std::nullopt;
  auto original = files.original_rendition(manifest);
  if (!original) return std::nullopt;
  // The folder is looked up by manifest id and the original's hash together, so a changed original
  // does not match the old folder.
  return files.cached_folder(manifest_id.get<std::string>(), original->sha256);
}

// Loads a local file as the material's content, provided that it matches the manifest in the scene
// record. The file is tested in rising order of cost: its size, then the read, then the check of
// the bytes.
std::expected<MaterialContent, std::string> material_manifest(const room::RoomHandle& handle,
                                                              MaterialFiles& files,
                                                              std::string_view material_id,
                                                              const std::filesystem::path& file) {
  auto record = read_record(handle, material_id);
  if (!record) return Failure(record.error());
  MaterialContent content{base::json::member_or_null(*record, "manifest"), {}};
  // The size first, so that a wrong or huge file is never read into memory.
  auto original = files.original_rendition(content.manifest);
  if (!original) return Failure(original.error());
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (error) return Failure(std::string(kUnreadableFileText));
  if (size != original->bytes) return Failure(std::string(kBadSizeText));
  std::ifstream in(file, std::ios::binary);
  if (!in) return Failure(std::string(kUnreadableFileText));
  content.bytes.resize(static_cast<std::size_t>(size));
  // An empty file skips the read, as there is nothing to fill; the peek below still confirms that
  // it is empty.
  if (size > 0 &&
      !in.read(reinterpret_cast<char*>(content.bytes.data()), static_cast<std::streamsize>(size)))
    return Failure(std::string(kUnreadableFileText));
  // The file can change after its size was taken. If it grew from 10 to 12 bytes, the read takes
  // 10 and the peek finds an eleventh, so it is refused; if it shrank, the read above already
  // failed.
  if (in.peek() != std::char_traits<char>::eof()) return Failure(std::string(kBadSizeText));
  // A matching size does not prove matching content, so the bytes are returned only after this
  // check against the manifest.
  auto checked = files.check_rendition(content.manifest, content.bytes);
  if (!checked) return Failure(checked.error());
  return content;
}

}  // namespace control::scene
