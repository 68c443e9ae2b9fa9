// The side panels (members with the class link, messages with the chat input), their rows, the
// level meters and the device check's cover.
#include <map>
#include <memory>

#include "desktop/cloud_scene/room_rules.hpp"
#include "desktop/gui/platform/clipboard.hpp"
#include "desktop/room/device_check.hpp"
#include "desktop/room/page.hpp"
#include "desktop/room/room_view.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace room {

namespace {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;
using Cx = gui::Context<RoomView>;

using cloud_scene::member;

bool is_text(const Json& value, std::string_view key, std::string_view text) {
  const Json& v = member(value, key);
  return v.is_string() && v.get_ref<const std::string&>() == text;
}

gui::Div header(const char* title, Cx& cx, const char* close_id, const char* hint,
                SidePanel which) {
  return ui::row()
      .h(px(48))
      .padding_x(rems(1))
      .gap(rems(0.5f))
      .items_center()
      .border_b(1)
      .border_color(ui::color(ui::palette::kLine))
      .child(ui::text(title, 14, ui::palette::kInk))
      .child(gui::div().flex_1())
      .child(ui::icon_label_button(close_id, "close", gui::SharedString(std::string(hint)), false,
                                   false, cx, [which](RoomView& v, gui::Window&, Cx& c) {
                                     v.panel = v.panel == which ? SidePanel::None : which;
                                     c.notify();
                                   }));
}

struct RowInputs {
  const Json& document;
  bool is_teacher;
  bool can_act;
  const std::vector<std::pair<Json, std::uint64_t>>& counts;
  const Json& local_id;
  const std::optional<std::string>& expanded;
};

gui::Div participant_row(const Json& p, std::uint64_t i, const RowInputs& in, Cx& cx) {
  const Json& id = member(p, "id");
  const std::string id_text = id.is_string() ? id.get<std::string>() : std::string();
  const bool raised = hand_raised(member(in.document, "hands"), id);
  const bool expanded = in.expanded && *in.expanded == id_text;
  const bool manageable = in.is_teacher && in.can_act && is_text(p, "role", "student") &&
                          is_text(p, "status", "present");
  std::uint64_t stars = 0;
  for (const auto& [who, count] : in.counts) {
    if (who == id) {
      stars = count;
      break;
    }
  }
  const bool me = id == in.local_id;
  const bool teacher = is_text(p, "role", "teacher");

  gui::Div status = ui::row()
                        .items_center()
                        .gap(rems(0.5f))
                        .child(ui::text(raised                            ? "正在举手"
                                        : is_text(p, "status", "present") ? "在线"
                                                                          : "已离开",
                                        11, ui::palette::kMuted));
  if (stars > 0) {
    status.child(ui::row()
                     .items_center()
                     .gap(px(2))
                     .child(ui::icon("star").size(px(11)).text_color(ui::color(0xD9A93C)))
                     .child(ui::text_string(std::to_string(stars), 11, 0xB8882A)));
  }
  gui::Div line = ui::row()
                      .items_center()
                      .gap(rems(0.5f))
                      .child(gui::div()
                                 .size(px(30))
                                 .rounded_full()
                                 .bg(ui::color(ui::palette::kPale))
                                 .flex()
                                 .items_center()
                                 .justify_center()
                                 .child(ui::text(teacher ? "师" : "学", 12, ui::palette::kAccent)))
                      .child(ui::column()
                                 .flex_1()
                                 .min_w(px(0))
                                 .gap(rems(0.25f))
                                 .child(ui::text_string(
                                     std::string(teacher ? "老师" : "学生") + (me ? "（我）" : ""),
                                     13, ui::palette::kInk))
                                 .child(std::move(status)));
  if (manageable) {
    line.child(ui::icon_label_button(gui::ElementId("reward", i), "star",
                                     gui::SharedString(std::string("奖励一颗小星星")), false, false,
                                     cx,
                                     [id_text](RoomView& v, gui::Window&, Cx& c) {
                                       v.give_reward(id_text, c);
                                       c.notify();
                                     })
                   .size(px(26)));
    line.child(ui::text_button(gui::ElementId("permissions", i), expanded ? "音视频 ▴" : "音视频 ▾",
                               false, cx,
                               [id_text, expanded](RoomView& v, gui::Window&, Cx& c) {
                                 if (expanded) {
                                   v.expanded_participant.reset();
                                 } else {
                                   v.expanded_participant = id_text;
                                 }
                                 c.notify();
                               })
                   .h(px(24))
                   .padding_x(rems(0.5f))
                   .text_size(11));
  }
  gui::Div row = ui::column()
                     .padding_y(rems(0.75f))
                     .gap(rems(0.5f))
                     .border_b(1)
                     .border_color(ui::color(ui::palette::kLine))
                     .child(std::move(line));
  if (!manageable) return row;
  const auto toggle = [&](const char* name, const char* label, bool on, const char* permission) {
    return ui::switch_row(
        gui::SharedString(std::string(name) + "-" + std::to_string(i)), label, on, cx,
        [value = id, permission = std::string(permission), on](RoomView& v, gui::Window&, Cx& c) {
          v.set_participant_permission(value, permission, !on, c);
          c.notify();
        });
  };
  row.child(
      toggle("student-operation", "授权操作",
             cloud_scene::flag(p, "canWriteBoard") && cloud_scene::flag(p, "canEditMaterials"),
             "operation"));
  row.child(ui::text("写字、点 PPT 和网页课件、播放视频", 10, ui::palette::kMuted));
  if (expanded) {
    row.child(toggle("audio", "麦克风", cloud_scene::flag(p, "canPublishAudio"), "audio"));
    row.child(toggle("video", "摄像头", cloud_scene::flag(p, "canPublishVideo"), "video"));
    row.child(toggle("screen", "共享屏幕", cloud_scene::flag(p, "canShareScreen"), "screen"));
  }
  return row;
}

// Each participant's name as chat shows it: the display name, or the role when it has none.
using SenderNames = std::map<std::string, std::string>;

std::shared_ptr<const SenderNames> sender_names(const Json& participants) {
  auto names = std::make_shared<SenderNames>();
  if (!participants.is_array()) return names;
  for (const Json& p : participants) {
    const Json& id = member(p, "id");
    if (!id.is_string()) continue;
    const Json& name = member(p, "displayName");
    (*names)[id.get<std::string>()] =
        name.is_string() && !name.get_ref<const std::string&>().empty() ? name.get<std::string>()
        : is_text(p, "role", "teacher")                                 ? "老师"
                                                                        : "学生";
  }
  return names;
}

std::string sender_label(const Json& message, const SenderNames& names) {
  const Json& sender = member(message, "senderParticipantId");
  if (!sender.is_string()) return "对方";
  const auto found = names.find(sender.get<std::string>());
  return found == names.end() ? "对方" : found->second;
}

gui::Div chat_row(const Json& message, const Json& local_id, const SenderNames& names) {
  const bool mine = member(message, "senderParticipantId") == local_id;
  const Json& text = member(message, "text");
  gui::Div bubble = ui::text_string(text.is_string() ? text.get<std::string>() : std::string(), 13,
                                    ui::palette::kInk)
                        .p(rems(0.75f))
                        .rounded(rems(0.375f))
                        .bg(ui::color(mine ? ui::palette::kPale : ui::palette::kWhite));
  gui::Div stack = ui::column().gap(rems(0.25f)).min_w(px(0));
  if (mine) stack.items_end();
  stack.child(ui::text_string(mine ? std::string("我") : sender_label(message, names), 10,
                              ui::palette::kMuted));
  stack.child(std::move(bubble));
  return stack;
}

}  // namespace

std::uint32_t lit_segments(std::uint32_t level, std::uint32_t segments, std::uint32_t step) {
  std::uint32_t lit = 0;
  for (std::uint32_t k = 0; k < segments; ++k) lit += k * step < level;
  return lit;
}

gui::Div level_meter(std::uint32_t level, std::uint32_t segments, std::uint32_t step, float width,
                     float height, float space) {
  gui::Div meter = ui::row().gap(px(space));
  for (std::uint32_t k = 0; k < segments; ++k) {
    meter.child(gui::div()
                    .w(px(width))
                    .h(px(height))
                    .rounded(px(1))
                    .bg(ui::color(k * step < level ? 0x86B6DC : 0x41494B)));
  }
  return meter;
}

gui::Div members_panel(RoomView& view, Cx& cx) {
  const Json& document = view.state.document_value();
  const Json& participants = member(document, "participants");
  std::size_t present = 0;
  if (participants.is_array()) {
    for (const Json& p : participants) present += is_text(p, "status", "present");
  }
  gui::Div panel = ui::column().size_full().child(
      header("课堂成员", cx, "close-members", "关闭成员面板", SidePanel::Members)
          .child(ui::text_string(std::to_string(present) + " 人", 11, ui::palette::kMuted)));
  if (view.invite_link && view.state.is_open() && view.is_teacher()) {
    const std::string link = *view.invite_link;
    panel.child(ui::column()
                    .p(rems(1))
                    .gap(rems(0.5f))
                    .border_b(1)
                    .border_color(ui::color(ui::palette::kLine))
                    .child(ui::text("邀请学生", 13, ui::palette::kInk))
                    .child(ui::text_string(link, 11, ui::palette::kMuted)
                               .id("invite-link")
                               .p(rems(0.5f))
                               .rounded(rems(0.375f))
                               .bg(ui::color(ui::palette::kPale)))
                    .child(ui::row().items_center().child(
                        ui::text_button("copy-invite",
                                        view.invite_link_copied ? "已复制" : "复制链接", true, cx,
                                        [link](RoomView& v, gui::Window&, Cx& c) {
                                          gui::write_to_clipboard({.text = link});
                                          v.invite_link_copied = true;
                                          c.notify();
                                        })
                            .h(px(28))
                            .padding_x(rems(0.75f))
                            .text_size(12)))
                    .child(ui::text("发给学生：点开链接、填名字就能进来，不用注册。", 11,
                                    ui::palette::kMuted)));
  }
  const auto counts =
      std::make_shared<const std::vector<std::pair<Json, std::uint64_t>>>(reward_counts(document));
  const bool can_act = view.state.joined && !view.state.pending && !view.state.is_ended();
  const std::size_t count = participants.is_array() ? participants.size() : 0;
  const auto key = std::tuple{view.state.revision, view.expanded_participant, can_act};
  if (view.measured_participants != key) {
    view.participant_heights->reset(count);
    view.measured_participants = key;
  }
  // The rows read the document the view holds now; it lives as long as this frame's state.
  const std::shared_ptr<const Json> held = view.state.document;
  const gui::WeakEntity<RoomView> weak = cx.weak_entity();
  panel.child(
      gui::list(
          "room-participants", count, view.participant_heights,
          [weak, held, counts](std::size_t begin, std::size_t end, gui::Window&, gui::App& app) {
            std::vector<gui::AnyElement> rows;
            (void)weak.update(app, [&](RoomView& v, Cx& c) {
              const Json& doc = held ? *held : v.state.document_value();
              const Json& list = member(doc, "participants");
              if (!list.is_array()) return;
              const bool act = v.state.joined && !v.state.pending && !v.state.is_ended();
              const Json& own = member(v.state.participant, "id");
              const RowInputs in{doc, v.is_teacher(), act, *counts, own, v.expanded_participant};
              for (std::size_t i = begin; i < std::min(end, list.size()); ++i) {
                rows.push_back(gui::into_element(gui::div()
                                                     .padding_x(rems(1))
                                                     .pt(rems(i == 0 ? 0.25f : 0.0f))
                                                     .child(participant_row(list[i], i, in, c))));
              }
            });
            return rows;
          })
          .flex_1()
          .min_h(px(0)));
  panel.child(
      ui::text("授权后学生可以写字、点 PPT "
               "和网页课件、播放视频，随时可以收回。课件的位置和大小、PDF 的翻页始终由老师决定。",
               11, ui::palette::kMuted)
          .p(rems(1)));
  return panel;
}

gui::Div messages_panel(RoomView& view, Cx& cx) {
  const std::shared_ptr<const Json> messages = view.state.messages;
  const Json& own = member(view.state.participant, "id");
  const auto names = sender_names(member(view.state.document_value(), "participants"));
  const std::size_t count = messages && messages->is_array() ? messages->size() : 0;
  gui::AnyElement list;
  if (count == 0) {
    list =
        gui::into_element(ui::column()
                              .id("room-messages")
                              .flex_1()
                              .min_h(px(0))
                              .p(rems(1))
                              .child(ui::text("课堂消息会显示在这里。", 12, ui::palette::kMuted)));
  } else {
    // Messages only ever join the end of the list: the rows measured before keep their heights.
    if (count < view.measured_messages) {
      view.message_heights->reset(count);
    } else if (count > view.measured_messages) {
      view.message_heights->splice(view.measured_messages, 0, count - view.measured_messages);
    }
    view.measured_messages = count;
    list = gui::into_element(
        gui::list(
            "room-messages", count, view.message_heights,
            [messages, own, names](std::size_t begin, std::size_t end, gui::Window&, gui::App&) {
              std::vector<gui::AnyElement> rows;
              for (std::size_t i = begin; i < std::min(end, messages->size()); ++i) {
                rows.push_back(
                    gui::into_element(gui::div()
                                          .padding_x(rems(1))
                                          .pt(rems(i == 0 ? 1.0f : 0.75f))
                                          .child(chat_row((*messages)[i], own, *names))));
              }
              return rows;
            })
            .flex_1()
            .min_h(px(0)));
  }
  const bool live = view.state.joined && !view.state.pending && !view.state.is_ended();
  gui::Div send = ui::icon_label_button("send", "send", gui::SharedString(std::string("发送消息")),
                                        true, false, cx, [](RoomView& v, gui::Window&, Cx& c) {
                                          v.send_chat(c);
                                          c.notify();
                                        });
  if (!live) send.opacity(0.4f);
  return ui::column()
      .size_full()
      .child(header("课堂消息", cx, "close-chat", "关闭消息面板", SidePanel::Messages))
      .child(std::move(list))
      .child(ui::row()
                 .p(rems(0.75f))
                 .gap(rems(0.5f))
                 .items_center()
                 .border_t(1)
                 .border_color(ui::color(ui::palette::kLine))
                 .child(gui::div()
                            .id("chat-field")
                            .flex_1()
                            .min_w(px(0))
                            // Enter sends; a composition's Enter belongs to the input method.
                            .on_key_down([weak = cx.weak_entity()](const gui::KeyDownEvent& e,
                                                                   gui::Window& w, gui::App& app) {
                              if (e.keystroke.key != "enter" || e.keystroke.modifiers.shift) return;
                              (void)weak.update(app, [](RoomView& v, Cx& c) {
                                if (c.read(v.chat_input).composing()) return;
                                v.send_chat(c);
                                c.notify();
                              });
                              w.stop_propagation();
                            })
                            .child(gui::into_element(view.chat_input)))
                 .child(std::move(send)));
}

gui::Div device_check_cover(RoomView& view, Cx& cx) {
  return gui::div()
      .id("device-check")
      .absolute()
      .inset(px(0))
      .bg(gui::rgba(0x1B2026F0))
      .occlude()  // nothing beneath takes a press
      .flex()
      .items_center()
      .justify_center()
      .child(device_check_card(view, cx));
}

}  // namespace room
