/*
 * Lets a check drive the quick-class screens of a running window and look at the result. The
 * functions reach the ProductRoot through in_window callbacks, and a broken expectation is thrown
 * there as Failed. The waiting ones share wait_step and look once per call, so the caller repeats
 * them until they give true. Order matters: after open_link, link_read must give true before
 * expect_open_link or expect_ended_link can find a class to judge; type_guest_name comes before
 * submit_form, and room_settled follows it.
 */
#include "desktop/product/quick_check/probes.hpp"

#include "desktop/gui/platform/clipboard.hpp"
#include "desktop/native/capture.hpp"
#include "desktop/product/check/in_window.hpp"

namespace product::quick_check {

namespace {

using check::Failed;
using check::in_window;
using Cx = ProductRoot::Cx;

// A placeholder value for callbacks that have nothing to return; done then drops it and keeps only
// the error.
struct Done {};

Result<void> done(Result<Done> r) {
  if (!r) return std::unexpected(r.error());
  return {};
}

// The class's own document has taken in everything this side sent.
bool settled(const room::RoomView& view) {
  // All three must hold: being joined is not enough while changes are still pending or the view
  // has no window value.
  return view.state.joined && !view.state.pending && view.window.has_value();
}

// The reference points into the root's own form, so use it only within the callback that received
// the root.
const quick::JoinForm& need_form(const ProductRoot& root) {
  if (!root.join_form) throw Failed{"the join form is missing"};
  return *root.join_form;
}

const quick::About& need_about(const quick::JoinForm& form) {
  if (!form.about) throw Failed{"the join form's class is missing"};
  return *form.about;
}

// Draws a frame, then tests the root: a failed task fails, a running one waits.
template <class F>
Result<bool> wait_step(gui::App& app, gui::AnyWindowHandle window, const Handle& root, F test) {
  // The frame is drawn first, so the test sees the state after that draw. The result has three
  // outcomes: true when the state is reached, false when it is not there yet, an error when
  // waiting longer is pointless.
  if (!app.update_window(window, [](gui::Window& w, gui::App& a) { w.draw(a); }))
    return std::unexpected(std::string("window not found"));
  return in_window<bool>(app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
    // An error status counts only once the root is idle; while it is busy, a status left from
    // earlier work does not fail the wait.
    if (!r.busy && r.status_is_error) throw Failed{"quick class: " + r.status};
    // Busy means not yet, even if the test would already pass.
    if (r.busy) return false;
    return test(r, cx.app());
  });
}

}  // namespace

Result<std::optional<std::string>> clipboard_text(gui::App& app, gui::AnyWindowHandle window,
                                                  const Handle& root) {
  return in_window<std::optional<std::string>>(app, window, root,
                                               [](ProductRoot&, gui::Window&, Cx&) {
                                                 const auto item = gui::read_from_clipboard();
                                                 // An empty clipboard and an item without text both
                                                 // give none, which is a successful answer and not an
                                                 // error.
                                                 return item ? item->text : std::nullopt;
                                               });
}

Result<std::optional<Presence>> room_presence(gui::App& app, gui::AnyWindowHandle window,
                                              const Handle& root) {
  return in_window<std::optional<Presence>>(
      app, window, root, [](ProductRoot& r, gui::Window&, Cx& cx) {
        // No open class gives none rather than a failure, so the caller can tell "not in a class"
        // from a window that could not be reached.
        if (!r.classroom) return std::optional<Presence>();
        const room::RoomView& view = cx.read(*r.classroom);
        const auto& session = view.state.session();
        // The object test comes first, so a session that has not arrived reads as not ended; a
        // missing status becomes "" and reads the same way.
        const bool ended = session.is_object() && session.value("status", std::string()) == "ended";
        return std::optional<Presence>(
            Presence{view.invite_link, static_cast<std::size_t>(view.presence_summary().present),
                     ended, view.state.role()});
      });
}

Result<std::pair<control::ControlClient, std::string>> service_client(gui::App& app,
                                                                      gui::AnyWindowHandle window,
                                                                      const Handle& root) {
  using Answer = std::pair<control::ControlClient, std::string>;
  return in_window<Answer>(app, window, root, [](ProductRoot& r, gui::Window&, Cx&) {
    if (!r.client) throw Failed{"the service client is missing"};
    if (!r.tenant_id()) throw Failed{"the studio is missing"};
    // The pair holds its own copies, so the caller can use it after the callback has returned.
    // Both optionals were checked above, before being dereferenced.
    return Answer{*r.client, *r.tenant_id()};
  });
}

Result<bool> join_form_open(gui::App& app, gui::AnyWindowHandle window, const Handle& root) {
  return in_window<bool>(app, window, root,
                         [](ProductRoot& r, gui::Window&, Cx&) { return r.join_form.has_value(); });
}

Result<bool> room_settled(gui::App& app, gui::AnyWindowHandle window, const Handle& root) {
  return wait_step(app, window, root, [](const ProductRoot& r, const gui::App& a) {
    // A missing classroom means keep waiting, and the test order keeps it from being dereferenced.
    return r.classroom && settled(a.read(*r.classroom));
  });
}

Result<bool> room_closed(gui::App& app, gui::AnyWindowHandle window, const Handle& root) {
  // This also holds when no class was ever opened, so it proves a departure only after
  // room_settled has given true.
  return wait_step(app, window, root,
                   [](const ProductRoot& r, const gui::App&) { return !r.classroom; });
}

Result<bool> link_read(gui::App& app, gui::AnyWindowHandle window, const Handle& root) {
  return wait_step(app, window, root, [](const ProductRoot& r, const gui::App&) {
    // True says only that the class was read, whether it is open or ended; the expect functions
    // judge which.
    return r.join_form && r.join_form->about.has_value();
  });
}

Result<bool> room_ended(gui::App& app, gui::AnyWindowHandle window, const Handle& root) {
  return wait_step(app, window, root, [](const ProductRoot& r, const gui::App& a) {
    // A class that has been left gives false here, not true: the ending must be seen from inside
    // the room.
    if (!r.classroom) return false;
    const auto& session = a.read(*r.classroom).state.session();
    return session.is_object() && session.value("status", std::string()) == "ended";
  });
}

Result<bool> capture_window(gui::App& app, gui::AnyWindowHandle window, const Handle& root,
                            const std::filesystem::path& folder, const std::string& name) {
  return in_window<bool>(app, window, root, [&](ProductRoot&, gui::Window& w, Cx&) {
    // The name comes without its extension: "room" is saved as room.png in the folder.
    return native::save_window_capture(w, folder / (name + ".png"));
  });
}

Result<void> open_link(gui::App& app, gui::AnyWindowHandle window, const Handle& root,
                       std::string code) {
  return done(in_window<Done>(app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
    // The code is moved out of the captured parameter, so this callback can run only once per
    // call.
    r.refuse_if_in_class(std::move(code), cx);
    return Done{};
  }));
}

Result<void> type_guest_name(gui::App& app, gui::AnyWindowHandle window, const Handle& root) {
  return done(in_window<Done>(app, window, root, [](ProductRoot& r, gui::Window&, Cx& cx) {
    if (!r.join_form) throw Failed{"the join form is missing"};
    // With this set, join_step chooses the name step even for a signed-in user, provided the form
    // has a code and its class is not closed.
    r.join_form->use_name = true;
    cx.update(r.guest_name_input,
              [](TextInput& t, TextInput::Cx& c) { t.set_text(kSampleGuestName, c); });
    cx.notify();
    return Done{};
  }));
}

Result<void> submit_form(gui::App& app, gui::AnyWindowHandle window, const Handle& root) {
  return done(in_window<Done>(app, window, root, [](ProductRoot& r, gui::Window&, Cx& cx) {
    // Returning means only that the submission was made; room_settled tells when the class has
    // been joined.
    r.submit_join_form(cx);
    return Done{};
  }));
}

Result<void> close_form(gui::App& app, gui::AnyWindowHandle window, const Handle& root) {
  return done(in_window<Done>(app, window, root, [](ProductRoot& r, gui::Window&, Cx& cx) {
    r.close_join_form(cx);
    return Done{};
  }));
}

Result<void> act_on_room(gui::App& app, gui::AnyWindowHandle window, const Handle& root,
                         const RoomAction& action) {
  return done(in_window<Done>(app, window, root, [&](ProductRoot& r, gui::Window&, Cx& cx) {
    if (!r.classroom) throw Failed{"the open class is missing"};
    // The action runs inside the view's own update, with the view's context rather than the
    // root's, and has finished using the caller's references when this returns.
    cx.update(*r.classroom, [&](room::RoomView& v, room::RoomView::Cx& c) { action(v, c); });
    return Done{};
  }));
}

Result<void> expect_open_link(gui::App& app, gui::AnyWindowHandle window, const Handle& root) {
  return done(in_window<Done>(app, window, root, [](ProductRoot& r, gui::Window&, Cx&) {
    const quick::JoinForm& form = need_form(r);
    const quick::About& about = need_about(form);
    // The message carries only the notice, so it ends after the colon when another condition
    // failed, such as a class already taken.
    if (!about.open || about.taken || about.teacher_name.empty() || !form.notice.empty())
      throw Failed{"an open link: " + form.notice};
    return Done{};
  }));
}

Result<void> expect_ended_link(gui::App& app, gui::AnyWindowHandle window, const Handle& root) {
  return done(in_window<Done>(app, window, root, [](ProductRoot& r, gui::Window&, Cx&) {
    const quick::JoinForm& form = need_form(r);
    const quick::About& about = need_about(form);
    // Not being open is not enough: the class must also be marked taken, so an ended class that
    // nobody joined fails here.
    if (about.open || !about.taken) throw Failed{"an ended class's link"};
    // A fragment is matched instead of the full sentence; kEndedClassText contains it, while
    // kTakenClassText does not.
    if (form.notice.find("结束") == std::string::npos)
      throw Failed{"加入课堂 says the class ended: " + form.notice};
    return Done{};
  }));
}

}  // namespace product::quick_check
