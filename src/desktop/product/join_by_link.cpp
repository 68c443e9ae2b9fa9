// The join-by-link form's steps and the three quick-class entries: never over an open class,
// never with an earlier call still running, a "class-entering" record before the one task.
#include "core/control/site/site.hpp"
#include "desktop/native/window_handle.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/quick/guest_name.hpp"
#include "desktop/product/works.hpp"

namespace product {

namespace {

using Cx = ProductRoot::Cx;

gui::Task<void> lookup_task(gui::WeakEntity<ProductRoot> weak, gui::App& app,
                            std::optional<control::ControlClient> connected, std::string address,
                            control::ClientOptions options, std::string code) {
  // A named task: a temporary inside the co_await expression is destroyed twice by this
  // compiler.
  gui::Task<quick::Lookup> job =
      app.background().spawn([connected = std::move(connected), address = std::move(address),
                              options = std::move(options), code = std::move(code)] {
        return quick::look_up_quick_class(connected, address, options, code);
      });
  quick::Lookup result = co_await job;
  (void)weak.update(app, [&](ProductRoot& root, Cx& cx) {
    root.apply_quick_class_lookup(std::move(result), cx);
  });
}

// An open class window only comes forward; true when there is one.
bool raise_class_window(ProductRoot& root, Cx& cx) {
  if (!root.class_window) return false;
  native::show_window(*root.class_window, cx.app());
  return true;
}

void end_running_call(ProductRoot& root, Cx& cx) {
  if (cx.read(root.media_session).phase() > 0)
    cx.update(root.media_session,
              [](call_session::MediaSession& m, call_session::MediaSession::Cx& c) {
                m.leave(__FILE__, __LINE__, c);
              });
}

}  // namespace

void ProductRoot::refuse_if_in_class(std::optional<std::string> code, Cx& cx) {
  if (raise_class_window(*this, cx)) {
    status_is_error = true;
    status = quick::kInClassText;
    cx.notify();
    return;
  }
  join_form = quick::JoinForm{.code = code};
  cx.update(join_link_input, [](TextInput& t, TextInput::Cx& c) { t.clear(c); });
  if (code) look_up_join_code(std::move(*code), cx);
  cx.notify();
}

void ProductRoot::submit_join_link(Cx& cx) {
  if (!join_form) return;
  if (auto code = control::site::parse_join_code(cx.read(join_link_input).text())) {
    join_form->code = *code;
    join_form->about.reset();
    join_form->notice.clear();
    look_up_join_code(std::move(*code), cx);
  } else {
    join_form->notice = quick::kUnrecognisedLinkText;
  }
  cx.notify();
}

void ProductRoot::look_up_join_code(std::string code, Cx& cx) {
  // Connected, the class is read where it would be joined, whatever the address field says.
  cx.spawn([connected = client, address = cx.read(service_address_input).text(),
            options = client_options,
            code = std::move(code)](gui::WeakEntity<ProductRoot> weak, gui::App& app) mutable {
      return lookup_task(weak, app, std::move(connected), std::move(address), std::move(options),
                         std::move(code));
    }).detach();
}

void ProductRoot::apply_quick_class_lookup(quick::Lookup result, Cx& cx) {
  if (!join_form) return;
  cx.notify();
  if (!result) {
    join_form->notice = std::move(result.error());
    return;
  }
  auto& [code, about] = *result;
  if (join_form->code != code) return;  // for a code the form no longer shows
  if (!about.open)
    join_form->notice = quick::kEndedClassText;
  else if (about.taken)
    join_form->notice = quick::kTakenClassText;
  join_form->about = std::move(about);
}

void ProductRoot::submit_join_form(Cx& cx) {
  if (!join_form) return;
  if (!join_form->code)
    submit_join_link(cx);
  else if (join_form->use_name || !user())
    join_by_name(cx);
  else
    enter_quick_class(cx);
}

void ProductRoot::join_by_name(Cx& cx) {
  if (!join_form || !join_form->code) return;
  const std::string name = quick::trim_space(cx.read(guest_name_input).text());
  if (const auto problem = quick::guest_name_problem(name)) {
    join_form->notice = *problem;
    cx.notify();
    return;
  }
  if (raise_class_window(*this, cx)) return;
  end_running_call(*this, cx);
  std::optional<control::ControlClient> own = client;
  std::string address = cx.read(service_address_input).text();
  record_event("class-entering", Json{{"quickClass", true}, {"guest", true}});
  run_task(
      "正在进入课堂…",
      [open = realtime_opener, own = std::move(own), address = std::move(address),
       options = client_options, code = *join_form->code, name, device = device_id] {
        return guest_join_work(open, own, address, options, code, name, device);
      },
      cx);
  // Saved while the entry already runs on the pool: the file's flush to disk is not on the
  // entry's way, and the name is still saved before the press is answered.
  quick::save_guest_name(name);
}

void ProductRoot::enter_quick_class(Cx& cx) {
  if (!join_form || !join_form->code || !client || !user()) return;
  if (raise_class_window(*this, cx)) return;
  end_running_call(*this, cx);
  record_event("class-entering", Json{{"quickClass", true}, {"guest", false}});
  run_task(
      "正在进入课堂…",
      [open = realtime_opener, own = *client, code = *join_form->code, device = device_id] {
        return quick_class_entry_work(open, own, code, device);
      },
      cx);
}

void ProductRoot::start_quick_class(Cx& cx) {
  auto context = class_entry_context(cx);
  if (!context) return;
  record_event("class-entering", Json{{"quickClass", true}});
  run_task(
      "正在打开快速上课…",
      [open = realtime_opener, context = std::move(*context)] {
        return quick_class_start_work(open, context.client, context.studio, context.device_id);
      },
      cx);
}

void ProductRoot::sign_in_to_join(Cx& cx) {
  if (!join_form) return;
  pending_quick_class = std::move(join_form->code);
  join_form.reset();
  auth_panel = 0;
  cx.notify();
}

void ProductRoot::close_join_form(Cx& cx) {
  join_form.reset();
  cx.notify();
}

}  // namespace product
