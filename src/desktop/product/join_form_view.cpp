// The join-by-link form over the window: the link step, the class line, the name or account
// step, the ended class, its notice and the way out.
#include "desktop/product/product_root.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = ProductRoot::Cx;
using quick::JoinStep;

constexpr std::uint32_t kErrorText = 0xB74444;

// A press is checked against `busy` when it happens, since the button may have been drawn before a
// task began. The redraw after the action lets handlers that only set a field, such as use_name,
// leave out their own notify.
template <class F>
gui::Div form_button(const ProductRoot& root, const char* id, const std::string& label, bool filled,
                     Cx& cx, F action) {
  // The button's own label is left empty and the text added as a child, which lets it have size 13
  // and be centred in the fixed height.
  gui::Div b =
      ui::text_button(id, "", filled, cx,
                      [action = std::move(action)](ProductRoot& r, gui::Window&, Cx& c) {
                        if (r.busy) return;
                        action(r, c);
                        c.notify();
                      })
          .flex_row()
          .items_center()
          .justify_center()
          .h(px(30))
          .padding_x(px(10))
          .padding_y(px(0))
          .child(ui::text_string(label, 13, filled ? ui::palette::kWhite : ui::palette::kAccent));
  if (root.busy) b.opacity(0.45f).cursor(gui::Cursor::Arrow);
  return b;
}

gui::Div end_row() {
  return ui::row().items_center().justify_end();
}

}  // namespace

std::optional<gui::Div> ProductRoot::render_join_form(Cx& cx) {
  if (!join_form) return std::nullopt;
  // This reference is good for the current render only. The press handlers run later, when the
  // form may be gone, so they go through the root's join_form again.
  const quick::JoinForm& form = *join_form;
  // The step is worked out on each render from the form and whether a user is signed in. No
  // separate step is stored that could fall out of line with them.
  const JoinStep step = quick::join_step(form, user() != nullptr);
  const std::string entering = "正在进入…";
  gui::Div card = overlay_dialog(400);
  card.id("join-form")
      .child(ui::text("加入课堂", 17, ui::palette::kInk).font_weight(ui::kSemibold));
  if (step == JoinStep::Link) {
    card.child(ui::text("把老师发来的课堂链接粘贴到这里。", 13, ui::palette::kMuted))
        .child(gui::div().id("join-link").w_full().child(join_link_input))
        .child(end_row().child(form_button(*this, "join-next", "下一步", true, cx,
                                           [](ProductRoot& r, Cx& c) { r.submit_join_link(c); })));
  } else {
    // Shown at every step but the link one. Until the lookup has filled `about`, the line says
    // that the link is being read. A step that is neither Account nor Name adds nothing below it
    // except the notice and the cancel button.
    card.child(ui::text_string(form.about ? "快速上课 · " + form.about->teacher_name
                                          : std::string("正在读取课堂链接…"),
                               13, ui::palette::kMuted)
                   .id("join-class-line"));
  }
  const std::string name = user() ? user()->display_name : std::string();
  if (step == JoinStep::Account) {
    card.child(form_button(*this, "join-account", busy ? entering : "以「" + name + "」进入", true,
                           cx, [](ProductRoot& r, Cx& c) { r.enter_quick_class(c); })
                   .w_full()
                   .justify_center())
        .child(form_button(*this, "join-by-name", "不用这个账号，填名字进入", false, cx,
                           [](ProductRoot& r, Cx&) {
                             if (!r.join_form) return;
                             // submit_join_form reads the same flag, so after this press the Enter
                             // key also joins by name instead of by account.
                             r.join_form->use_name = true;
                             // The old notice belongs to the step being left and would otherwise
                             // stay under the new one.
                             r.join_form->notice.clear();
                           }));
  } else if (step == JoinStep::Name) {
    card.child(
            gui::div().id("join-name").w_full().child(labeled_field("你的名字", guest_name_input)))
        .child(ui::text("老师看到的就是这个名字，不用注册账号。", 11, ui::palette::kMuted))
        .child(form_button(*this, "join-guest", busy ? entering : std::string("进入课堂"), true, cx,
                           [](ProductRoot& r, Cx& c) { r.join_by_name(c); })
                   .w_full()
                   .justify_center());
    // A signed-in user gets the way back to the account step. Signed out, the login button appears
    // only when `config` is set; without it the name is the one way in.
    if (user())
      card.child(form_button(*this, "join-as-account", "用账号「" + name + "」进入", false, cx,
                             [](ProductRoot& r, Cx&) {
                               if (!r.join_form) return;
                               r.join_form->use_name = false;
                               r.join_form->notice.clear();
                             }));
    else if (config)
      card.child(form_button(*this, "join-login", "有佩露课堂账号？登录后进入", false, cx,
                             [](ProductRoot& r, Cx& c) { r.sign_in_to_join(c); }));
  }
  if (!form.notice.empty())
    card.child(ui::text_string(form.notice, 12, kErrorText).id("join-notice"));
  // The cancel button is built by form_button too, so the form can't be closed by it while a task
  // runs.
  card.child(end_row().child(form_button(*this, "join-cancel", "取消", false, cx,
                                         [](ProductRoot& r, Cx& c) { r.close_join_form(c); })));
  gui::Div overlay = window_overlay("join-backdrop", std::move(card));
  // Enter goes to submit_join_form, which picks the action for the current step, so the keyboard
  // and the filled buttons lead to the same calls. Other keys return at once and stay available to
  // the text fields. The zero-sized child gives join_focus a place inside the overlay without
  // taking up room.
  overlay
      .on_key_down(
          [weak = cx.weak_entity()](const gui::KeyDownEvent& e, gui::Window& w, gui::App& app) {
            const std::string& key = e.keystroke.key;
            if (key != "escape" && key != "enter") return;
            (void)weak.update(app, [&](ProductRoot& r, Cx& c) {
              // While busy the key is neither acted on nor stopped. Propagation ends only for a
              // key the form has handled.
              if (r.busy) return;
              if (key == "escape")
                r.close_join_form(c);
              else
                r.submit_join_form(c);
              w.stop_propagation();
            });
          })
      .child(gui::div().id("join-form-focus").absolute().size(px(0)).track_focus(join_focus));
  return overlay;
}

}  // namespace product
