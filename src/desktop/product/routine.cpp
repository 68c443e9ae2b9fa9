// The one place where a finished product task comes back into the window.
#include <chrono>

#include "core/control/auth/session.hpp"
#include "desktop/check_support/fault_points.hpp"
#include "desktop/gui/platform/clipboard.hpp"
#include "desktop/native/wexa.h"
#include "desktop/product/product_root.hpp"

namespace product {

namespace {

using Cx = ProductRoot::Cx;

void clear(const gui::Entity<TextInput>& field, Cx& cx) {
  cx.update(field, [](TextInput& t, TextInput::Cx& c) { t.clear(c); });
}

// A record that is no object, a missing member and one that is not a string all give an empty
// text.
std::string text_member(const Json& record, const char* key) {
  const Json* value = record.is_object() && record.contains(key) ? &record[key] : nullptr;
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

// Keeps a missing member apart from an empty string, which `text_member` cannot do.
std::optional<std::string> optional_text_member(const Json& record, const char* key) {
  if (!record.is_object() || !record.contains(key) || !record[key].is_string()) return std::nullopt;
  return record[key].get<std::string>();
}

// A class code kept while the user signed in is entered now, with an account; else dropped.
void take_kept_class_code(ProductRoot& root, Cx& cx) {
  // Taken out before any test, so a code is used at most once: if nobody is signed in now, it is
  // gone and will not surface at a later sign-in.
  std::optional<std::string> code = std::exchange(root.pending_quick_class, std::nullopt);
  if (!code || !root.signed_in()) return;
  root.refuse_if_in_class(std::move(code), cx);
  root.enter_quick_class(cx);
}

// Puts a successful result into the root, one overload per kind of result. It moves the parts out
// of the result, so each result can be applied only once.
struct Apply {
  ProductRoot& root;
  Cx& cx;

  // Client, config and data are set before the refreshes, which are passed only the context and so
  // work from the root. The kept class code comes last: anything entering the class writes to the
  // status would be wiped by the clear above it.
  void operator()(StartUp& s) {
    root.client = std::move(s.client);
    root.config = std::move(s.config);
    root.data = std::move(s.data);
    root.refresh_studio_data(cx);
    root.load_sidebar_menu(cx);
    root.status.clear();
    root.auth_panel = 0;
    take_kept_class_code(root, cx);
  }
  // The code field and the email challenge have served their purpose once an account is loaded. A
  // lesson being edited is closed too, as the data under it has been replaced.
  void operator()(AccountLoaded& a) {
    root.data = std::move(a.data);
    root.refresh_studio_data(cx);
    root.load_sidebar_menu(cx);
    clear(root.code_input, cx);
    root.email_challenge.reset();
    root.status_field.reset();
    root.status.clear();
    courses::change(cx, root.courses_page,
                    [](courses::CoursesPage& page) { page.editing_lesson.reset(); });
    take_kept_class_code(root, cx);
  }
  void operator()(InvitationSent& i) {
    root.data = std::move(i.data);
    root.refresh_studio_data(cx);
    root.invitation_notice = std::move(i.email);
    root.invitation_watch = std::move(i.watch);
    root.status = "邀请已发送，等待对方同意";
  }
  // Drops what belonged to the account, including typed codes and passwords, and goes back to the
  // default route. The data goes before the refresh, so the refresh finds no account. The status
  // tells apart a sign-out confirmed by the provider and one made only on this machine.
  void operator()(SignedOut& s) {
    root.email_challenge.reset();
    root.code_resend_at.reset();
    for (auto* field : {&root.code_input, &root.password, &root.password_confirm})
      clear(*field, cx);
    root.data.reset();
    root.refresh_studio_data(cx);
    root.invitation_notice.reset();
    root.invitation_watch.reset();
    root.route = ProductRoute{};
    root.reset_sidebar();
    root.status = s.provider_confirmed ? "已退出登录" : control::auth::kSignedOutLocallyText;
  }
  void operator()(CodeSent& c) {
    root.email_challenge = EmailChallenge{std::move(c.email), std::move(c.challenge)};
    // Set before the countdown starts, as the countdown asks the root each second how long is
    // left.
    root.code_resend_at = c.resend_at;
    root.resend_ticks = resend_countdown(cx.weak_entity(), cx.app());
    root.status = "验证码已发送，10 分钟内有效；请同时检查垃圾邮件。";
  }
  void operator()(PasswordSet&) {
    clear(root.password, cx);
    clear(root.password_confirm, cx);
    root.status = "密码已设置，其他设备的登录已失效。";
  }
  void operator()(RoomJoined& r) {
    root.join_form.reset();
    // Copied because the lesson title is moved into the class view below, while the window opener
    // still needs it afterwards.
    const std::string title = r.lesson_title;
    if (r.class_link && !PELU_FAULT("class-link-not-copied"))
      gui::write_to_clipboard({.text = *r.class_link});
    gui::Entity<ClassView> view =
        make_class_view(std::move(r.room), std::move(r.lesson_title), std::move(r.course_id),
                        root.media_session, r.class_link, cx.app());
    // Lasts as long as both the root and the class view.
    cx.subscribe<RoomLeft>(view, [](ProductRoot& p, const RoomLeft&, Cx& c) {
        p.on_class_left(c);
      }).detach();
    // Without an opener, or when it gives no window, `class_window` stays empty and the root draws
    // the class in its own window.
    if (root.class_in_own_window)
      root.class_window =
          root.class_window_opener ? root.class_window_opener(cx.app(), view, title) : std::nullopt;
    root.classroom = std::move(view);
    wexa_update_set_busy(1);
    root.status.clear();
  }
  void operator()(LessonWithoutPreparation& l) {
    root.pending_lesson_entry = std::move(l.lesson);
    root.status.clear();
  }
  // The status is cleared first, so an error from opening a single recording stays visible.
  // Exactly one recording plays at once; none or several become the lesson's list, after the
  // previous list has been dropped.
  void operator()(Recordings& r) {
    root.status.clear();
    courses::change(cx, root.courses_page,
                    [](courses::CoursesPage& page) { page.lesson_recordings.reset(); });
    if (r.recordings.size() == 1) {
      const Json& only = r.recordings.front();
      root.open_recording(text_member(only, "recordingId"), optional_text_member(only, "url"), cx);
      return;
    }
    courses::change(cx, root.courses_page, [&](courses::CoursesPage& page) {
      page.lesson_recordings = LessonRecordings{std::move(r.lesson_id), std::move(r.recordings)};
    });
  }
};

// Ends by itself when the wait reaches zero or the root is gone, which the weak handle shows by an
// empty answer. The handle is a by-value parameter, so the coroutine has its own copy across each
// pause.
gui::Task<void> count_down(gui::WeakEntity<ProductRoot> weak, gui::App& app) {
  using namespace std::chrono_literals;
  for (;;) {
    co_await app.foreground().timer(1s);
    auto left = weak.update(
        app, [](ProductRoot& root, ProductRoot::Cx& cx) { return root.resend_wait_seconds(cx); });
    if (!left || *left == 0) co_return;
  }
}

}  // namespace

// The generation settles which answer counts: if task 4 finishes after task 5 has started, its
// result is dropped and `busy` is left alone, since it now belongs to task 5. Past that test, the
// window is unlocked whether the task succeeded, failed or lost its page.
void login_shared_routine(ProductRoot& root, ProductTaskResult result, std::uint64_t generation,
                          Cx& cx) {
  // Only the newest task, not abandoned, may change the window.
  if (root.task_generation != generation) return;
  root.busy = false;
  root.signing_out = false;
  root.set_sign_in_inputs_editable(true, cx);
  // Taken out here, so the page noted for this task cannot be held against the next one.
  const auto asked = std::exchange(root.task_page_, std::nullopt);
  if (asked && (asked->page != root.courses_page.id() || asked->route != root.route)) {
    // The page that asked is gone or no longer shown: its answer goes with it.
    root.status.clear();
  } else if (!result) {
    // An open join form shows the error itself, and the status line is cleared so the message does
    // not appear twice.
    if (root.join_form) {
      root.join_form->notice = std::move(result.error());
      root.status.clear();
    } else {
      root.status_is_error = true;
      root.status = std::move(result.error());
    }
  } else {
    // Pages are renewed only after a result has been applied; a failure leaves them as they were.
    std::visit(Apply{root, cx}, *result);
    root.renew_pages(cx);
  }
  cx.notify();
}

gui::Task<void> resend_countdown(gui::WeakEntity<ProductRoot> root, gui::App& app) {
  return app.foreground().spawn([root, &app]() { return count_down(root, app); });
}

}  // namespace product
