/*
 * Carries out the product's longer tasks, each a plain function that calls the control service
 * step by step and returns one result value or an error text. A failing step that the task cannot
 * do without ends it, and the step's error text is passed on. Sign-in, saving and answering an
 * invitation finish by loading the account data afresh, while lesson entry, quick classes and
 * guest entry finish by joining a room. What a task needs comes in as arguments, so the functions
 * share no state beyond the client they are given.
 */
#include "desktop/product/works.hpp"

#include <algorithm>
#include <chrono>

#include "core/control/auth/email_auth.hpp"
#include "core/control/auth/email_sign_in.hpp"
#include "core/control/auth/session.hpp"
#include "core/control/dev_login.hpp"
#include "core/control/enrollments.hpp"
#include "core/control/free_board.hpp"
#include "core/control/materials/library.hpp"
#include "core/control/quick/quick_class.hpp"
#include "core/control/recordings/store.hpp"
#include "core/control/service_address.hpp"
#include "core/media_diagnostics/sending/upload.hpp"

namespace product {

namespace {

using control::room::RoomClient;

// Wraps the text as an unexpected value, which a task's early return converts into a failed
// ProductTaskResult.
std::unexpected<std::string> failed(std::string text) {
  return std::unexpected(std::move(text));
}

// Shared last step of the sign-in, reload, save and invitation-answer tasks. Signing in passes no
// studio, whereas the others pass on what their caller gave.
ProductTaskResult loaded(const ControlClient& client, const std::optional<std::string>& studio) {
  auto data = control::load_account_data(client, studio);
  if (!data) return failed(std::move(data.error()));
  return AccountLoaded{std::move(*data)};
}

// Joins the lesson's room and packs it with the title and course id copied from the lesson. The
// link is only carried through to the result; a plain lesson entry or a guest gives none.
ProductTaskResult joined(const RealtimeOpener& open, const ControlClient& client,
                         const std::string& studio, const control::Lesson& lesson, bool teacher,
                         const std::string& device_id, std::optional<std::string> link) {
  auto room = RoomClient::join_default(open, client, studio, lesson.id, teacher, device_id);
  if (!room) return failed(std::move(room.error()));
  return RoomJoined{std::move(*room), lesson.title, lesson.course_id, std::move(link)};
}

}  // namespace

// Checked before any of the answer is used. The bound on the wait is inclusive: 3600 seconds pass
// and 3601 fail, and a challenge that expires in 0 seconds is refused.
bool challenge_usable(const control::auth::email_auth::Challenge& challenge) {
  return challenge.challenge.size() == 43 && challenge.expires_in != 0 &&
         challenge.retry_after <= 3600;
}

// Ends in a failure, in a client and configuration without account data, or in all three together.
// Empty account data therefore means that no login was restored, not that loading it went wrong.
ProductTaskResult start_up_work(const std::string& address, control::ClientOptions options) {
  auto client = ControlClient::create(address, std::move(options));
  if (!client) return failed(std::move(client.error()));
  auto config = control::fetch_config(*client);
  if (!config) return failed(std::move(config.error()));
  // A development-only service has no saved login worth looking at.
  if (config->development_only) return StartUp{std::move(*client), std::move(*config), {}};
  auto restored = control::auth::restore_login(*client);
  // Two levels are tested: a failed attempt to restore ends the start here, while the inner value
  // on the next line says that there was no login to restore, which is a normal result.
  if (!restored) return failed(std::move(restored.error()));
  if (!*restored) return StartUp{std::move(*client), std::move(*config), {}};
  auto data = control::load_account_data(*client, std::nullopt);
  if (!data) return failed(std::move(data.error()));
  return StartUp{std::move(*client), std::move(*config), std::move(*data)};
}

ProductTaskResult email_code_work(const ControlClient& client, const std::string& email,
                                  gui::TimePoint now) {
  auto answer = control::auth::email_auth::request_code(client, email);
  if (!answer) return failed(std::move(answer.error()));
  if (!challenge_usable(*answer)) return failed(kBadChallengeText);
  // The wait in seconds becomes a fixed point in time: with 60, the next code may be requested one
  // minute after `now`.
  const auto resend_at = now + std::chrono::seconds(answer->retry_after);
  return CodeSent{email, std::move(answer->challenge), resend_at};
}

ProductTaskResult email_sign_in_work(const ControlClient& client, const std::string& email,
                                     const std::string& challenge, const std::string& code,
                                     const std::optional<std::string>& password) {
  if (auto signed_in = control::auth::email_auth::sign_in(client, email, challenge, code, password);
      !signed_in)
    return failed(std::move(signed_in.error()));
  return loaded(client, std::nullopt);
}

ProductTaskResult browser_sign_in_work(const ControlClient& client,
                                       const std::optional<std::string>& identity,
                                       const control::auth::CancelFlag& cancel,
                                       const control::auth::BrowserStep& browser) {
  // A given identity comes first and skips the browser, so neither `cancel` nor `browser` is used
  // then. An empty `browser` is not passed on; the call without it is chosen instead.
  auto signed_in = identity  ? control::dev_login(client, *identity)
                   : browser ? control::auth::browser_login(client, cancel, browser)
                             : control::auth::browser_login(client, cancel);
  if (!signed_in) return failed(std::move(signed_in.error()));
  return loaded(client, std::nullopt);
}

ProductTaskResult set_password_work(const ControlClient& client, const std::string& password) {
  if (auto set = control::auth::email_auth::set_password(client, password); !set)
    return failed(std::move(set.error()));
  return PasswordSet{};
}

ProductTaskResult sign_out_work(const ControlClient& client,
                                const control::auth::CancelFlag& cancel) {
  auto out = control::auth::logout(client, cancel);
  if (!out) return failed(std::move(out.error()));
  return SignedOut{out->provider_confirmed};
}

ProductTaskResult reload_work(const ControlClient& client,
                              const std::optional<std::string>& studio) {
  return loaded(client, studio);
}

ProductTaskResult save_work(const ControlClient& client, const std::optional<std::string>& studio,
                            const std::string& path, const std::string& method, const Json& body) {
  // Sent first and loaded second, so that the returned data is read after the change. An error can
  // come from either step, and one from the second does not mean that the change was refused.
  if (auto sent = client.request<control::NoContent>(method, path, body); !sent)
    return failed(std::move(sent.error()));
  return loaded(client, studio);
}

ProductTaskResult studio_invitation_work(const ControlClient& client,
                                         const std::optional<std::string>& studio,
                                         const std::string& path, std::string email,
                                         const std::optional<std::string>& course_id) {
  Json body = Json::object();
  body["role"] = "student";
  body["email"] = email;
  if (course_id) body["courseId"] = *course_id;
  // Who is in the course already, so that the one who comes later is the invited student.
  std::optional<InvitationWatch> watch;
  // Taken before the invitation goes out, because a list read afterwards could already contain the
  // invited student. A failed read only leaves the watch empty, and the invitation is still sent.
  if (course_id && studio)
    if (auto members = control::list_enrollments(client, *studio, *course_id))
      watch = InvitationWatch{*course_id, active_student_ids(*members), std::nullopt};
  if (auto sent = client.request<control::NoContent>("POST", path, body); !sent)
    return failed(std::move(sent.error()));
  auto data = control::load_account_data(client, studio);
  if (!data) return failed(std::move(data.error()));
  return InvitationSent{std::move(*data), std::move(email), std::move(watch)};
}

ProductTaskResult invitation_answer_work(const ControlClient& client,
                                         const std::string& invitation_studio,
                                         const std::string& invitation_id, bool accept,
                                         const std::optional<std::string>& load_studio) {
  // The answer goes to the studio of the invitation, while the reload at the end uses
  // `load_studio`, which may be another one or none.
  auto path = control::tenant_path(invitation_studio,
                                   accept ? "invitations/accept" : "invitations/decline");
  if (!path) return failed(std::move(path.error()));
  Json body = Json::object();
  body["id"] = invitation_id;
  if (auto sent = client.request<control::NoContent>("POST", *path, body); !sent)
    return failed(std::move(sent.error()));
  return loaded(client, load_studio);
}

ProductTaskResult recordings_work(const ControlClient& client, const std::string& studio,
                                  const std::string& lesson_id) {
  auto list = control::recordings::list_lesson_recordings(client, studio, lesson_id);
  if (!list) return failed(std::move(list.error()));
  return Recordings{lesson_id, std::move(*list)};
}

ProductTaskResult free_board_work(const RealtimeOpener& open, const ControlClient& client,
                                  const std::string& studio, const std::string& device_id) {
  auto started =
      RoomClient::start_free_board(open, &control::create_free_board, client, studio, device_id);
  if (!started) return failed(std::move(started.error()));
  auto& [room, lesson] = *started;
  return RoomJoined{std::move(room), lesson.title, lesson.course_id, std::nullopt};
}

ProductTaskResult lesson_entry_work(const RealtimeOpener& open, const ControlClient& client,
                                    const std::string& studio, const control::Lesson& lesson,
                                    bool as_teacher, bool check_preparation,
                                    const std::string& device_id) {
  if (check_preparation) {
    // A library that cannot be read is no reason to keep the class closed.
    if (auto library = control::materials::list_course_library(client, studio, lesson.course_id)) {
      // One preparation with items is enough: counts of 0 and 3 go on to the room, while 0 and 0,
      // or no preparations at all, return the lesson without joining.
      const bool prepared = std::ranges::any_of(library->preparations,
                                                [](const auto& p) { return p.item_count != 0; });
      if (!prepared) return LessonWithoutPreparation{lesson};
    }
  }
  return joined(open, client, studio, lesson, as_teacher, device_id, std::nullopt);
}

ProductTaskResult quick_class_start_work(const RealtimeOpener& open, const ControlClient& client,
                                         const std::string& studio, const std::string& device_id) {
  auto quick = control::quick::create_quick_class(client, studio);
  if (!quick) return failed(std::move(quick.error()));
  return joined(open, client, studio, quick->lesson, true, device_id, std::move(quick->link));
}

ProductTaskResult quick_class_entry_work(const RealtimeOpener& open, const ControlClient& client,
                                         const std::string& code, const std::string& device_id) {
  auto entry = control::quick::join_quick_class(client, code);
  if (!entry) return failed(std::move(entry.error()));
  const bool teacher = entry->role == "teacher";
  std::optional<std::string> link;
  if (teacher) {
    // This call is made only for the link, and the lesson it returns is ignored. If it fails, the
    // teacher still enters, without a link.
    if (auto quick = control::quick::create_quick_class(client, entry->tenant_id))
      link = std::move(quick->link);
  }
  return joined(open, client, entry->tenant_id, entry->lesson, teacher, device_id, std::move(link));
}

ProductTaskResult guest_join_work(const RealtimeOpener& open,
                                  const std::optional<ControlClient>& client,
                                  const std::string& address, control::ClientOptions options,
                                  const std::string& code, const std::string& name,
                                  const std::string& device_id) {
  // A copy, so that the caller's optional stays as it was when a client has to be made here.
  // `address` and `options` matter only in that case.
  std::optional<ControlClient> own = client;
  if (!own) {
    auto made = ControlClient::create(address, std::move(options));
    if (!made) return failed(std::move(made.error()));
    own = std::move(*made);
  }
  auto guest = control::quick::join_as_guest(*own, code, name, device_id);
  if (!guest) return failed(std::move(guest.error()));
  // From here on the client returned by the guest join is used, not `own`, and the guest enters as
  // a non-teacher.
  return joined(open, guest->client, guest->entry.tenant_id, guest->entry.lesson, false, device_id,
                std::nullopt);
}

void start_diagnostics_upload(gui::App& app, const ControlClient& client, std::string studio,
                              std::string device_id) {
  // The task owns copies of the client and both ids, since it may run after this function has
  // returned. Nothing is handed back, so the caller does not learn how the upload ended.
  app.background().submit([client, studio = std::move(studio), device_id = std::move(device_id)] {
    media_diagnostics::upload(client, studio, device_id);
  });
}

}  // namespace product
