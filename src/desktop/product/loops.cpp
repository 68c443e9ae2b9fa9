/*
 * Runs the periodic background work of ProductRoot. A pass waits on a foreground timer, enters the
 * root through a weak handle to read its inputs, does the slow calls on background threads with
 * their own copies, and enters the root again to apply results. State may change during those
 * waits, so the task generation read at the start travels with the results. A loop ends as soon as
 * the weak handle no longer reaches the root.
 */
#include "desktop/product/loops.hpp"

#include "core/control/data_folders.hpp"
#include "core/control/enrollments.hpp"
#include "core/control/recordings/pending.hpp"
#include "core/media_diagnostics/recorder.hpp"
#include "core/media_diagnostics/sending/upload.hpp"
#include "desktop/product/join_link_watch.hpp"
#include "desktop/product/recording/active.hpp"

namespace product {

using Cx = ProductRoot::Cx;

// An empty result means that this pass is skipped, not that the loop ends.
std::optional<AccountRefreshInput> read_account_refresh_input(ProductRoot& root,
                                                              bool start_up_retry, Cx& cx) {
  if (start_up_retry && !root.client && !root.busy) {
    // Connects again only while both fields are empty; once something is typed, no automatic
    // attempt starts.
    if (cx.read(root.email).text().empty() && cx.read(root.password).text().empty())
      root.connect(cx);
    return std::nullopt;
  }
  // A class shown in its own window does not hold up the refresh; one without such a window does.
  const bool class_fills_window = root.classroom && !root.class_window;
  if (root.busy || class_fills_window || !root.user() || !root.client) return std::nullopt;
  std::optional<InvitationWatch> invitation;
  // Once someone has joined, the watch is left out and the enrollment list is no longer fetched
  // for it.
  if (root.invitation_watch && !root.invitation_watch->joined) invitation = root.invitation_watch;
  return AccountRefreshInput{*root.client, root.user()->id, root.tenant_id(), root.task_generation,
                             std::move(invitation)};
}

// Without both a user and a tenant the studio stays empty, which start_uploads takes as no
// diagnostics upload; recordings can still go.
UploadInput read_upload_input(const ProductRoot& root) {
  UploadInput input{root.client, std::nullopt, root.device_id};
  if (root.user() && root.tenant_id()) input.studio = *root.tenant_id();
  return input;
}

namespace {

gui::Task<void> recent_materials_task(gui::WeakEntity<ProductRoot> weak, gui::App& app,
                                      control::ControlClient client, std::string studio,
                                      std::vector<std::string> courses, std::uint64_t generation) {
  // The job owns its client, studio and courses, so it does not touch the root from the background
  // thread.
  gui::Task<RecentMaterialsOutcome> job = app.background().spawn(
      [client = std::move(client), studio = std::move(studio), courses = std::move(courses)] {
        return control::materials::list_course_assets(client, studio, courses, kRecentMaterials);
      });
  RecentMaterialsOutcome outcome = co_await job;
  (void)weak.update(app, [&](ProductRoot& root, Cx& cx) {
    // The outcome is handed over together with the generation it was requested under. If the root
    // is gone, the result is simply dropped.
    root.apply_recent_materials(generation, std::move(outcome), cx);
  });
}

gui::Task<void> refresh_passes(gui::WeakEntity<ProductRoot> weak, gui::App& app,
                               bool start_up_retry) {
  for (;;) {
    // Waiting comes first, so the first refresh happens one interval after the loop starts.
    co_await app.foreground().timer(kAccountRefreshInterval);
    auto input = weak.update(app, [&](ProductRoot& root, Cx& cx) {
      return read_account_refresh_input(root, start_up_retry, cx);
    });
    // Two levels of optional: the outer one is empty when the root is gone, the inner one when
    // this pass has nothing to do.
    if (!input) co_return;
    if (!*input) continue;
    // Refers into `input`, which lives until the end of the iteration and so across the waits
    // below.
    AccountRefreshInput& in = **input;
    gui::Task<std::optional<control::AccountData>> job =
        app.background().spawn([client = in.client, studio = in.studio] {
          // A failed load becomes an empty optional and is still passed to apply_account_refresh.
          auto loaded = control::load_account_data(client, studio);
          return loaded ? std::optional(std::move(*loaded)) : std::nullopt;
        });
    std::optional<control::AccountData> loaded = co_await job;
    std::optional<std::string> joined;
    if (in.invitation && in.studio) {
      gui::Task<std::optional<std::string>> look = app.background().spawn(
          [client = in.client, studio = *in.studio, invitation = *in.invitation] {
            auto members = control::list_enrollments(client, studio, invitation.course_id);
            // A failed listing reads the same as no newcomer, so the next pass that still has the
            // watch looks again.
            return members ? newcomer(*members, invitation.students_before) : std::nullopt;
          });
      joined = co_await look;
    }
    auto alive = weak.update(app, [&](ProductRoot& root, Cx& cx) {
      // Account data goes in before the joined note, both within one update. The generation and
      // user id are those from before the waits.
      root.apply_account_refresh(in.generation, in.user_id, std::move(loaded), cx);
      if (joined && in.invitation)
        root.note_invitation_joined(in.invitation->course_id, std::move(*joined), cx);
    });
    if (!alive) co_return;
  }
}

// Submits up to two independent jobs and does not wait for them: diagnostics need a studio,
// pending recordings need a folder, and both need a client.
void start_uploads(gui::App& app, UploadInput input, std::vector<std::string> arguments) {
  if (!input.client) return;
  if (input.studio) {
    app.background().submit(
        [client = *input.client, studio = *input.studio, device = input.device_id] {
          media_diagnostics::upload(client, studio, device);
        });
  }
  if (auto folder = control::recordings_dir(arguments)) {
    app.background().submit([client = *input.client, folder = *folder] {
      (void)control::recordings::upload_pending(
          client, folder, &recording::is_recording_path, [](std::string_view event, Json fields) {
            media_diagnostics::record(event, std::move(fields));
          });
    });
  }
}

gui::Task<void> upload_passes(gui::WeakEntity<ProductRoot> weak, gui::App& app) {
  gui::TimePoint next_upload = app.foreground().now() + kFirstUploadDelay;
  for (;;) {
    co_await app.foreground().timer(kUploadCheckInterval);
    const bool running = control::recordings::upload_running();
    auto alive = weak.update(app, [&](ProductRoot& root, Cx& cx) {
      // The upload line follows the upload state even when nothing else redraws.
      if (running != root.recording_upload_active) cx.notify();
      root.recording_upload_active = running;
    });
    if (!alive) co_return;
    // One timer serves two rhythms: the running state is checked at every tick, while uploads
    // start only once their own time has come.
    if (app.foreground().now() < next_upload) continue;
    // Set before the inputs are read, so a pass that finds no client also waits a full interval.
    next_upload = app.foreground().now() + kUploadInterval;
    auto input = weak.update(app, [](ProductRoot& root, Cx&) {
      return std::pair(read_upload_input(root), root.arguments);
    });
    if (!input) co_return;
    start_uploads(app, std::move(input->first), std::move(input->second));
  }
}

}  // namespace

void start_recent_materials_task(Cx& cx, control::ControlClient client, std::string studio,
                                 std::vector<std::string> courses, std::uint64_t generation) {
  // `mutable` allows the captures to be moved on into the task. Detached, the task is not held by
  // the root and reaches it only through the weak handle.
  cx.spawn([client = std::move(client), studio = std::move(studio), courses = std::move(courses),
            generation](gui::WeakEntity<ProductRoot> weak, gui::App& app) mutable {
      return recent_materials_task(weak, app, std::move(client), std::move(studio),
                                   std::move(courses), generation);
    }).detach();
}

gui::Task<void> account_refresh_loop(gui::WeakEntity<ProductRoot> root, gui::App& app,
                                     bool start_up_retry) {
  // The lambda is no coroutine itself: it passes its captures to refresh_passes, whose frame keeps
  // its own copies of the handle and the flag. `app` stays a reference and must outlive the loop.
  return app.foreground().spawn(
      [root, &app, start_up_retry] { return refresh_passes(root, app, start_up_retry); });
}

gui::Task<void> upload_loop(gui::WeakEntity<ProductRoot> root, gui::App& app) {
  return app.foreground().spawn([root, &app] { return upload_passes(root, app); });
}

void ProductRoot::start_loops(Cx& cx) {
  refresh_loop = account_refresh_loop(cx.weak_entity(), cx.app(), connects_at_start);
  // The qualification is needed, since the member upload_loop hides the free function inside this
  // method.
  upload_loop = product::upload_loop(cx.weak_entity(), cx.app());
  join_link_loop = quick::join_link_watch(cx.weak_entity(), cx.app());
}

}  // namespace product
