/*
 * Loads a student's profile for one sign-in and keeps the result in a slot. load opens a
 * generation in the slot and spawns profile_task, which fetches in the background and returns
 * through apply with the same generation. profile_of then reads the slot under the key that load
 * used. With an empty page key nothing is loaded or read.
 */
#include "desktop/product/student/page.hpp"

#include "core/control/study/study.hpp"

namespace product::student {

namespace {

using model::service::Profile;

gui::Task<void> profile_task(gui::WeakEntity<RecordPage> weak, gui::App& app,
                             control::ControlClient client, std::string studio, std::string student,
                             std::int64_t since, std::uint64_t generation) {
  gui::Task<std::expected<Profile, std::string>> job = app.background().spawn(
      [client = std::move(client), studio = std::move(studio), student, since] {
        // The student id is copied into this closure rather than moved, because apply needs it
        // after the fetch to rebuild the slot key.
        return control::study::load_student(client, studio, student, since);
      });
  std::expected<Profile, std::string> result = co_await job;
  // A page of a sign-in that has ended is gone: its answer goes with it.
  (void)weak.update(app, [&](RecordPage& page, RecordPage::Cx& cx) {
    page.apply(generation, student, std::move(result), cx);
  });
}

}  // namespace

RecordPage RecordPage::make(std::string key) {
  RecordPage page;
  page.key_ = std::move(key);
  return page;
}

std::string RecordPage::profile_key(std::string_view student_id) const {
  // Page key "u1/s1" and student "7" give "u1/s1/7". An empty result is the signal on which load
  // and profile_of stop.
  return key_.empty() ? std::string() : key_ + "/" + std::string(student_id);
}

void RecordPage::load(control::ControlClient client, std::string studio, std::string student_id,
                      std::int64_t since, Cx& cx) {
  // Taken before student_id is moved into the closure below.
  const std::string key = profile_key(student_id);
  if (key.empty()) return;
  const std::uint64_t generation = profile_slot.begin(key);
  cx.spawn([client = std::move(client), studio = std::move(studio), student = std::move(student_id),
            since, generation](gui::WeakEntity<RecordPage> weak, gui::App& app) mutable {
      return profile_task(weak, app, std::move(client), std::move(studio), std::move(student),
                          since, generation);
    }).detach();
  // Redraws at once for the loading state; apply notifies again when the answer is in.
  cx.notify();
}

void RecordPage::apply(std::uint64_t generation, std::string_view student_id,
                       std::expected<Profile, std::string> result, Cx& cx) {
  profile_slot.finish(generation, profile_key(student_id), std::move(result));
  cx.notify();
}

std::optional<RecordPage::Shown> RecordPage::profile_of(std::string_view student_id) const {
  const std::string key = profile_key(student_id);
  if (key.empty()) return std::nullopt;
  return profile_slot.read(key);
}

}  // namespace product::student
