#pragma once
// The works behind the product task gate: each runs on the background executor with its own
// copies, makes its core calls one after the other (the first failure ends it, nothing is
// retried here) and returns one ProductTaskResult. None of them touches the window.
#include <optional>
#include <string>

#include "core/control/auth/browser_login.hpp"
#include "core/control/auth/email_auth.hpp"
#include "core/control/room/realtime_link.hpp"
#include "desktop/gui/app/app.hpp"
#include "desktop/product/task_result.hpp"

namespace product {

using control::ControlClient;
using control::room::RealtimeOpener;

inline constexpr const char* kBadChallengeText = "验证码响应无效";

// A code answer the sign-in may use: a 43-byte challenge, an expiry, a resend wait of at most an
// hour.
bool challenge_usable(const control::auth::email_auth::Challenge& challenge);

// The client for the typed address, its sign-in configuration and, unless the service is
// development-only, the saved login with its account.
ProductTaskResult start_up_work(const std::string& address, control::ClientOptions options);
// `now` is the window's clock when the task started: the resend wait counts from there.
ProductTaskResult email_code_work(const ControlClient& client, const std::string& email,
                                  gui::TimePoint now);
ProductTaskResult email_sign_in_work(const ControlClient& client, const std::string& email,
                                     const std::string& challenge, const std::string& code,
                                     const std::optional<std::string>& password);
// With a local test identity ("teacher", "student") the development sign-in, else the browser.
// `browser` shows the address (the system browser when empty).
ProductTaskResult browser_sign_in_work(const ControlClient& client,
                                       const std::optional<std::string>& identity,
                                       const control::auth::CancelFlag& cancel,
                                       const control::auth::BrowserStep& browser = {});
ProductTaskResult set_password_work(const ControlClient& client, const std::string& password);
// Its wait for the identity service's return ends early when `cancel` is set.
ProductTaskResult sign_out_work(const ControlClient& client,
                                const control::auth::CancelFlag& cancel);
// The account reload and the studio switch: the account with the given studio (none: the first).
ProductTaskResult reload_work(const ControlClient& client,
                              const std::optional<std::string>& studio);
// A prepared write whose answer is dropped, then the reload.
ProductTaskResult save_work(const ControlClient& client, const std::optional<std::string>& studio,
                            const std::string& path, const std::string& method, const Json& body);
// POST of {"role": "student", "email"[, "courseId"]} to the studio's invitations path.
ProductTaskResult studio_invitation_work(const ControlClient& client,
                                         const std::optional<std::string>& studio,
                                         const std::string& path, std::string email,
                                         const std::optional<std::string>& course_id);
// Accepts or declines an invitation of `invitation_studio`, then loads `load_studio`.
ProductTaskResult invitation_answer_work(const ControlClient& client,
                                         const std::string& invitation_studio,
                                         const std::string& invitation_id, bool accept,
                                         const std::optional<std::string>& load_studio);
ProductTaskResult recordings_work(const ControlClient& client, const std::string& studio,
                                  const std::string& lesson_id);
ProductTaskResult free_board_work(const RealtimeOpener& open, const ControlClient& client,
                                  const std::string& studio, const std::string& device_id);
// With `check_preparation`, a course with nothing prepared ends without joining; a library that
// cannot be read skips the check.
ProductTaskResult lesson_entry_work(const RealtimeOpener& open, const ControlClient& client,
                                    const std::string& studio, const control::Lesson& lesson,
                                    bool as_teacher, bool check_preparation,
                                    const std::string& device_id);
ProductTaskResult quick_class_start_work(const RealtimeOpener& open, const ControlClient& client,
                                         const std::string& studio, const std::string& device_id);
// A "teacher" entry also asks for the class link; without one the entry goes on.
ProductTaskResult quick_class_entry_work(const RealtimeOpener& open, const ControlClient& client,
                                         const std::string& code, const std::string& device_id);
// A guest without a connection makes one from the typed address first.
ProductTaskResult guest_join_work(const RealtimeOpener& open,
                                  const std::optional<ControlClient>& client,
                                  const std::string& address, control::ClientOptions options,
                                  const std::string& code, const std::string& name,
                                  const std::string& device_id);

// Not a product task: after a class, the diagnostics logs go up on the background executor, and
// nobody waits for them or sees their result.
void start_diagnostics_upload(gui::App& app, const ControlClient& client, std::string studio,
                              std::string device_id);

}  // namespace product
