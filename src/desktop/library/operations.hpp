#pragma once
// The library's ten background operations on the asset service. Each runs off the UI thread
// with its own copy of the client, calls the blocking asset routines one after another and ends
// with one outcome; only the upload shares anything with the view (its progress text and the
// cancel flag).
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/clock.hpp"
#include "core/control/control_client.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/materials/reads.hpp"
#include "core/materials/progress.hpp"
#include "desktop/library/draft.hpp"

namespace library {

using control::ControlClient;
using control::materials::CourseLibrary;
using model::assets::Asset;

inline constexpr std::int64_t kProcessingWaitMs = 900'000;
inline constexpr std::string_view kNewPreparationTitle = "新备课";
inline constexpr std::string_view kUploadJoin = "；";

// A change the service already made travels with the reload's failure, so the view keeps it.
struct Reloaded {
  CourseLibrary library;
};
struct Uploaded {
  std::optional<CourseLibrary> library;  // none when the reload failed
  std::vector<std::string> failures;     // the reload's message last when it failed
};
struct Opened {
  Preparation preparation;
  std::expected<CourseLibrary, std::string> library;
};
struct Saved {
  Preparation preparation;  // as the save returned it, with its new revision
  std::expected<CourseLibrary, std::string> library;
};
struct Added {
  Preparation preparation;
};
struct Published {
  std::string snapshot_id;
};
struct SavedForReturn {};
struct Failed {
  std::string message;
};
using LibraryOutcome =
    std::variant<Reloaded, Uploaded, Opened, Saved, Added, Published, SavedForReturn, Failed>;

// The course an operation works on.
struct Course {
  ControlClient client;
  std::string tenant;
  std::string course_id;
};

// How the upload waits between two processing passes: one second of real time unless a test
// moves its own clock.
struct Waiting {
  const base::Clock* clock = nullptr;  // the system clock when none
  std::function<void()> pause;         // a one-second sleep when empty
};

LibraryOutcome reload(const Course& course);
LibraryOutcome delete_and_reload(const Course& course, const Asset& asset);
LibraryOutcome rename_and_reload(const Course& course, const Asset& asset, const std::string& name);
// Saves `unsaved` first when given; no id creates "新备课".
LibraryOutcome open_preparation(const Course& course, const std::optional<std::string>& id,
                                const std::optional<Preparation>& unsaved);
LibraryOutcome save_and_reload(const Course& course, const Preparation& edited);
LibraryOutcome save_for_return(const Course& course, const Preparation& edited);
// Nothing is written: the item joins the edited preparation, last of its stage.
LibraryOutcome add_to_preparation(const Course& course, const Asset& asset, LessonStage stage,
                                  Preparation edited);
LibraryOutcome upload_materials(const Course& course,
                                const std::vector<std::filesystem::path>& paths,
                                materials::ProgressText& progress,
                                const materials::CancelFlag& cancel, const Waiting& waiting = {});
LibraryOutcome add_web_link(const Course& course, const std::string& name, const std::string& url);
LibraryOutcome publish_snapshot(const Course& course, const Preparation& edited);

// An uploaded entry the service is still processing.
struct Pending {
  std::string name;
  control::materials::PendingUpload upload;
};
// One pass over the pending uploads: a ready one leaves, one that failed leaves with its text
// in `failures` ("{name}：{text}" when `count` is 2 or more), a queued one stays and counts in
// `queued`, any other stays. Gives those that stay.
std::vector<Pending> poll_pending_assets(const Course& course, std::vector<Pending> pending,
                                         std::vector<std::string>& failures, std::size_t& queued,
                                         std::size_t count);

// "（i/n）name · " for two entries or more, else empty.
std::string upload_prefix(std::size_t position, std::size_t count, std::string_view name);
// The packer's line: "已打包 {} 个文件{}，正在上传…", naming the left-out files when there are any.
std::string packed_text(std::size_t files, std::size_t skipped);

}  // namespace library
