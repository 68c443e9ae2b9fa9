/*
 * Keeps a classroom document on disk under a file name hashed from the identifiers that scope it.
 * Saving serialises the whole document before the file is touched, then leaves the replacement to
 * base::replace_file and turns the step that failed into a message for the user. Reading folds
 * every failure into an empty result, so a caller cannot tell a missing file from an unreadable
 * one.
 */
#include "core/realtime/recovery.hpp"

#include "core/base/data_folders.hpp"
#include "core/base/digest.hpp"
#include "core/base/json_reader.hpp"
#include "core/base/json_writer.hpp"
#include "core/base/private_file.hpp"

namespace realtime {

std::filesystem::path recovery_point_path(const std::filesystem::path& folder,
                                          std::string_view service_address, std::string_view tenant,
                                          std::string_view room, std::string_view participant) {
  // The order of the parts and the colons are part of the file's identity: changing either makes
  // existing recovery points unreachable. Hashing gives a name of fixed length whatever characters
  // the parts hold.
  std::string key;
  key.append(service_address).append(":").append(tenant).append(":").append(room).append(":");
  key.append(participant);
  return folder / (base::hex_lower(base::sha256(key)) + ".json");
}

std::filesystem::path recovery_point_path(std::string_view service_address, std::string_view tenant,
                                          std::string_view room, std::string_view participant) {
  return recovery_point_path(base::data_folders::recovery_dir(), service_address, tenant, room,
                             participant);
}

std::expected<void, std::string> save_recovery_point(const std::filesystem::path& path,
                                                     const base::json::Json& document,
                                                     const std::function<void()>& before_rename) {
  const std::filesystem::path folder = path.parent_path();
  // A bare file name is refused too, because its parent path is empty.
  if (folder.empty() || !path.has_filename())
    return std::unexpected(std::string("本地存储目录无效"));
  // Serialising first means a document that cannot be written out never reaches replace_file, so
  // the old file stays.
  const auto text = base::json::dump_valid(document);
  if (!text) return std::unexpected(std::string("课堂恢复点无效"));
  auto saved = base::replace_file(folder, path.filename().string(), *text, before_rename);
  if (saved) return {};
  switch (saved.error().step) {
    case base::SaveStep::Folder:
      return std::unexpected(std::string("无法建立课堂恢复目录"));
    case base::SaveStep::Create:
      return std::unexpected(std::string("无法保存课堂恢复点"));
    case base::SaveStep::Write:
      return std::unexpected(std::string("写入课堂恢复点失败"));
    // These two steps share the general message after the switch.
    case base::SaveStep::Flush:
    case base::SaveStep::Rename:
      break;
  }
  return std::unexpected(std::string("保存课堂恢复点失败"));
}

std::optional<base::json::Json> read_recovery_point(const std::filesystem::path& path) {
  auto text = base::read_small_file(path, kMaxRecoveryPointBytes);
  if (!text) return std::nullopt;
  static constexpr std::string_view kPointLists[] = {"inkContent", "*"};
  return base::json::parse_long(*text, kPointLists);
}

}  // namespace realtime
