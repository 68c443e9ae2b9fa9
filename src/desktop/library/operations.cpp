/*
 * Runs the library's work against the asset service as blocking calls, each operation ending in
 * one LibraryOutcome. An operation stops at its first failed call and returns Failed, except the
 * upload, which gathers a failure text for each entry and carries on. The upload has two phases:
 * every entry is sent in turn, then all accepted ones are polled together until they are ready,
 * fail, run out of time or are cancelled. Operations that change what the library lists end by
 * fetching the list again.
 */
#include "desktop/library/operations.hpp"

#include <fmt/format.h>
#include <chrono>
#include <thread>

#include "core/control/materials/paths.hpp"
#include "core/control/materials/upload.hpp"
#include "core/courseware/package/writer.hpp"
#include "core/materials/upload_name.hpp"

namespace library {
namespace mat = control::materials;
namespace {

std::expected<CourseLibrary, std::string> list(const Course& course) {
  return mat::list_course_library(course.client, course.tenant, course.course_id);
}

LibraryOutcome reloaded_or_failed(const Course& course) {
  auto library = list(course);
  if (!library) return Failed{library.error()};
  return Reloaded{std::move(*library)};
}

// A single chosen entry needs no name before its message; with two or more the name tells which
// one failed.
std::string entry_failure(std::size_t count, std::string_view name, std::string_view message) {
  return count == 1 ? std::string(message) : fmt::format("{}：{}", name, message);
}

// Packs a folder or takes a file, then uploads it; the archive goes when this returns.
std::expected<mat::PendingUpload, std::string> upload_entry(const Course& course,
                                                            const std::filesystem::path& path,
                                                            materials::ProgressText& progress,
                                                            const materials::CancelFlag& cancel,
                                                            const std::string& prefix) {
  // Fresh counters for each entry, so one transfer's figures do not run into the next.
  materials::TransferProgress counters;
  // With an error code is_directory does not throw: a path that cannot be examined counts as no
  // folder and goes on to the plain file upload, which reports its own error.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    materials::store_progress_text(progress, prefix + "正在打包课件…");
    auto packed = courseware::package::build(path);
    if (!packed) return std::unexpected(packed.error());
    materials::store_progress_text(progress, prefix + packed_text(packed->files, packed->skipped));
    // The upload reads the archive that `packed` owns, so `packed` has to stay in scope until this
    // call returns.
    return mat::upload_asset_from_library(
        {course.client, course.tenant, course.course_id, packed->archive, cancel, counters},
        progress, prefix);
  }
  return mat::upload_asset_from_library(
      {course.client, course.tenant, course.course_id, path, cancel, counters}, progress, prefix);
}

// `total` counts the uploads the service accepted, not the entries chosen. With total 3 and 2
// still pending the text starts "已处理 1/3"; with total 1 the fraction is left out. Queued entries
// are also among the names, as `pending` holds them too.
std::string waiting_text(std::size_t total, const std::vector<Pending>& pending, std::size_t queued,
                         std::int64_t seconds) {
  std::string names;
  for (const auto& p : pending) names += "「" + p.name + "」";
  const std::string text = total >= 2 ? fmt::format("已处理 {}/{} · 服务器正在处理 {}",
                                                    total - pending.size(), total, names)
                                      : fmt::format("服务器正在处理 {}", names);
  if (queued > 0) return fmt::format("{}，{} 个排队中（已等待 {} 秒）", text, queued, seconds);
  return fmt::format("{}（已等待 {} 秒）", text, seconds);
}

// Polls until nothing is pending, the flag is set or the time limit passes, adding to `failures`
// as it goes. An empty list returns without a poll or a pause. `count` is the number of entries
// the user chose and only decides whether failure texts carry a name.
void wait_for_processing(const Course& course, std::vector<Pending> pending, std::size_t count,
                         std::vector<std::string>& failures, materials::ProgressText& progress,
                         const materials::CancelFlag& cancel, const Waiting& waiting) {
  const base::Clock& clock = waiting.clock ? *waiting.clock : base::system_clock();
  const std::int64_t start = clock.steady_ms();
  // Taken before the loop, because `pending` shrinks with each pass.
  const std::size_t total = pending.size();
  while (!pending.empty() && !cancel.load()) {
    // Starts from zero on each pass, since poll_pending_assets only adds to it.
    std::size_t queued = 0;
    pending = poll_pending_assets(course, std::move(pending), failures, queued, count);
    if (pending.empty()) break;
    const std::int64_t elapsed = clock.steady_ms() - start;
    // Checked after the poll, so an entry that became ready in the last pass is not reported. At
    // exactly 900,000 ms the wait goes on; one millisecond more ends it. Each entry left then gets
    // its own line, with its name even when it was the only one.
    if (elapsed > kProcessingWaitMs) {
      for (const auto& p : pending)
        failures.push_back(fmt::format("{}：处理仍在后台进行，稍后刷新素材库即可看到", p.name));
      break;
    }
    // Whole seconds, rounded down: 2,999 ms reads as 2.
    materials::store_progress_text(progress, waiting_text(total, pending, queued, elapsed / 1000));
    if (waiting.pause) {
      waiting.pause();
    } else {
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
}

}  // namespace

// The entries that stay keep their order. An error from get_asset ends the wait for that entry at
// once; it is not asked about again in a later pass.
std::vector<Pending> poll_pending_assets(const Course& course, std::vector<Pending> pending,
                                         std::vector<std::string>& failures, std::size_t& queued,
                                         std::size_t count) {
  std::vector<Pending> still;
  for (auto& p : pending) {
    auto state = mat::get_asset(course.client, course.tenant, p.upload);
    if (!state) {
      failures.push_back(entry_failure(count, p.name, state.error()));
    } else if (!std::holds_alternative<mat::Ready>(*state)) {
      if (std::holds_alternative<mat::Queued>(*state)) ++queued;
      still.push_back(std::move(p));
    }
  }
  return still;
}

std::string upload_prefix(std::size_t position, std::size_t count, std::string_view name) {
  return count >= 2 ? fmt::format("（{}/{}）{} · ", position, count, name) : std::string();
}

std::string packed_text(std::size_t files, std::size_t skipped) {
  const std::string left_out = skipped > 0 ? fmt::format("（跳过 {} 个非网页文件）", skipped) : "";
  return fmt::format("已打包 {} 个文件{}，正在上传…", files, left_out);
}

LibraryOutcome reload(const Course& course) {
  return reloaded_or_failed(course);
}

LibraryOutcome delete_and_reload(const Course& course, const Asset& asset) {
  if (auto done = mat::delete_asset(course.client, course.tenant, asset); !done)
    return Failed{done.error()};
  return reloaded_or_failed(course);
}

LibraryOutcome rename_and_reload(const Course& course, const Asset& asset,
                                 const std::string& name) {
  if (auto done = mat::rename_asset(course.client, course.tenant, asset, name); !done)
    return Failed{done.error()};
  return reloaded_or_failed(course);
}

LibraryOutcome open_preparation(const Course& course, const std::optional<std::string>& id,
                                const std::optional<Preparation>& unsaved) {
  // Edits are saved before anything else is opened. If that save fails, nothing is opened or
  // created and the caller learns why.
  if (unsaved) {
    if (auto saved = mat::save_preparation(course.client, course.tenant, *unsaved); !saved)
      return Failed{saved.error()};
  }
  auto opened = id ? mat::get_preparation(course.client, course.tenant, *id)
                   : mat::create_preparation(course.client, course.tenant, course.course_id,
                                             kNewPreparationTitle);
  if (!opened) return Failed{opened.error()};
  // A failed list does not undo the opening: its error sits in the `library` field beside the
  // opened preparation.
  return Opened{std::move(*opened), list(course)};
}

LibraryOutcome save_and_reload(const Course& course, const Preparation& edited) {
  auto saved = mat::save_preparation(course.client, course.tenant, edited);
  if (!saved) return Failed{saved.error()};
  return Saved{std::move(*saved), list(course)};
}

// No list is fetched here, as SavedForReturn carries no data.
LibraryOutcome save_for_return(const Course& course, const Preparation& edited) {
  if (auto saved = mat::save_preparation(course.client, course.tenant, edited); !saved)
    return Failed{saved.error()};
  return SavedForReturn{};
}

// `edited` is the operation's own copy, so a failed manifest leaves the caller's preparation as it
// was.
LibraryOutcome add_to_preparation(const Course& course, const Asset& asset, LessonStage stage,
                                  Preparation edited) {
  auto item = mat::get_manifest(course.client, course.tenant, asset);
  if (!item) return Failed{item.error()};
  // The stage has to be set before the sort below, which places the item by it.
  item->stage = stage;
  edited.items.push_back(std::move(*item));
  if (edited.items.size() >= 2) sort_by_stage(edited.items);
  return Added{std::move(edited)};
}

LibraryOutcome upload_materials(const Course& course,
                                const std::vector<std::filesystem::path>& paths,
                                materials::ProgressText& progress,
                                const materials::CancelFlag& cancel, const Waiting& waiting) {
  const std::size_t count = paths.size();
  std::vector<std::string> failures;
  std::vector<Pending> pending;
  // Entries go one at a time, and one that fails does not stop those after it.
  for (std::size_t i = 0; i < count; ++i) {
    std::filesystem::path entry = paths[i];
    // "dir/" names its folder, as the picker and a drop may write it.
    if (!entry.has_filename() && entry.has_parent_path()) entry = entry.parent_path();
    // An entry without a usable file name is shown under a general one.
    const std::string name = ::materials::file_name_of(entry).value_or("素材");
    // Positions count from one: the first of three entries gets "（1/3）" before its name.
    const std::string prefix = upload_prefix(i + 1, count, name);
    auto uploaded = upload_entry(course, entry, progress, cancel, prefix);
    if (uploaded) {
      pending.push_back({name, std::move(*uploaded)});
    } else {
      failures.push_back(entry_failure(count, name, uploaded.error()));
    }
    // Looked at after each entry, so what was already sent stays in `pending`. The wait below then
    // returns at once, and the list is still fetched.
    if (cancel.load()) break;
  }
  wait_for_processing(course, std::move(pending), count, failures, progress, cancel, waiting);
  auto library = list(course);
  if (!library) {
    // The outcome stays Uploaded without a list, so the entries' own failures reach the view along
    // with this one.
    failures.push_back(library.error());
    return Uploaded{std::nullopt, std::move(failures)};
  }
  return Uploaded{std::move(*library), std::move(failures)};
}

LibraryOutcome add_web_link(const Course& course, const std::string& name, const std::string& url) {
  // The path is built first; if it cannot be, no request is sent.
  auto path = mat::asset_path(course.tenant, "web-links");
  if (!path) return Failed{path.error()};
  control::Json body = control::Json::object();
  body["courseId"] = course.course_id;
  body["name"] = name;
  body["url"] = url;
  if (auto answer = course.client.request<control::Json>("POST", *path, body); !answer)
    return Failed{answer.error()};
  return reloaded_or_failed(course);
}

// Gives back only the snapshot's id and fetches no list.
LibraryOutcome publish_snapshot(const Course& course, const Preparation& edited) {
  auto id = mat::publish_preparation(course.client, course.tenant, edited);
  if (!id) return Failed{id.error()};
  return Published{std::move(*id)};
}

}  // namespace library
