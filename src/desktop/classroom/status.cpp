/*
 * Chooses the wording of the bottom bar from plain state, with no side effects. sync_problem_text
 * gives the board's state, live_sync_text may replace its in-step text, call_status_text reduces
 * the call to one text, and status_text picks among the results. The kInStepText string also
 * serves as the signal for "no problem" between these steps, so it must be compared and passed on
 * unchanged.
 */
#include "desktop/classroom/status.hpp"

#include <charconv>

namespace classroom {

std::string sync_problem_text(const SharedBoardState& s) {
  const std::string hint = s.is_teacher ? "请在本课备课中重试" : "请点左下角「同步问题」重试";
  // The order is the priority: lost writes come first, then work still being saved, then failed
  // loads. With one failed image and one unsaved kind the text is about saving, and the image
  // failure shows once the saving is done.
  if (s.failed_scene_change || s.failed_ink_writes || s.failed_text_writes)
    return "保存失败 · " + hint;
  if (!s.unsaved_kinds.empty()) return "共享课件 · 正在保存";
  if (s.failed_ink_loads) return "笔迹加载失败 · " + hint;
  if (s.failed_images) return "图片加载失败 · " + hint;
  return std::string(kInStepText);
}

std::string live_sync_text(const std::string& sync, const LiveLink& link) {
  // A problem text passes through untouched, so a dropped live path never hides a failed save.
  if (!link.shared || sync != kInStepText) return sync;
  if (!link.live_path)
    return link.is_teacher ? "实时连接中断 · 你的书写照常保存，学生暂时看不到，正在重连"
                           : "实时连接中断 · 暂时看不到老师的书写，正在重连";
  if (!link.in_step) return "正在同步课堂…";
  return sync;
}

std::optional<std::string> camera_failure_text(media_diagnostics::CameraHealth health) {
  using media_diagnostics::CameraHealth;
  switch (health) {
    case CameraHealth::Missing:
      return "未检测到摄像头 · 请连接摄像头，再点“重试摄像头”";
    case CameraHealth::SelectedMissing:
      return "所选摄像头未连接 · 请重新连接，或点摄像头旁的箭头选择其他设备";
    case CameraHealth::SelectionFailed:
      return "无法启用所选摄像头 · 请检查设备占用，或选择其他摄像头";
    case CameraHealth::NoFrames:
      return "摄像头没有画面 · 请检查连接、供电或是否被占用，再重试";
    case CameraHealth::Interrupted:
      return "摄像头画面已中断 · 请检查摄像头连接，再点“重试摄像头”";
    default:
      return std::nullopt;
  }
}

std::string call_error_words(const base::json::Json& error) {
  // The host's own codes in words; any other code follows the words, for support, never alone.
  if (error == "ENTER_TIMEOUT") return "音视频未连接：媒体服务器没有响应，可点“重试连接”";
  if (error == "SDK_MISSING") return "音视频不可用：缺少通话组件";
  // A string code is taken without its JSON quotes; a number or an object is written out as JSON,
  // so 5 reads as 5.
  const std::string code = error.is_string() ? error.get<std::string>() : error.dump();
  return "音视频连接出错（错误码 " + code + "）";
}

std::optional<std::string> call_status_text(const CallNotices& call) {
  std::optional<std::string> text;
  if (call.status.is_object()) {
    if (const auto it = call.status.find("error"); it != call.status.end() && !it->is_null())
      text = call_error_words(*it);
  }
  if (auto camera = camera_failure_text(call.camera)) text = std::move(camera);
  if (!call.message.empty()) text = call.message;
  if (call.status.is_object()) {
    // The type is tested before the value is read, so a missing or non-boolean field counts as
    // false.
    if (const auto it = call.status.find("micSelectionMissing");
        it != call.status.end() && it->is_boolean() && it->get<bool>())
      text = "未检测到所选麦克风，请连接设备或在麦克风菜单中重新选择";
  }
  if (!call.screen_notice.empty()) text = call.screen_notice;
  return text;
}

namespace {
// The lead ends exactly at the limit: a message set at second 10 leads at 14.9 and no longer at
// 15. Without a time it never leads.
bool message_leads(const StatusInputs& in) {
  return !in.board_message.empty() && in.board_message_at &&
         in.now - *in.board_message_at < kBoardMessageLead;
}
}  // namespace

std::string status_text(const StatusInputs& in) {
  // A present sync_text wins over the board message even when it is empty.
  std::string text = !in.notice.empty() ? in.notice
                     : in.sync_text     ? *in.sync_text
                                        : in.board_message;
  if (in.call_text) {
    text = *in.call_text;
    // A failed call leaves the board's own path: the line says what still works.
    if (in.call_failed && in.sync_text && in.notice.empty())
      text +=
          " · " + (*in.sync_text == kInStepText ? std::string("白板和聊天照常") : *in.sync_text);
  }
  // Tested last, so a fresh board message replaces the notice and the call text as well.
  if (message_leads(in)) text = in.board_message;
  return text;
}

std::optional<gui::TimePoint> board_message_lead_end(const StatusInputs& in) {
  if (!message_leads(in)) return std::nullopt;
  return *in.board_message_at + kBoardMessageLead;
}

// Pages count from 0 inside and from 1 on screen.
std::string page_label(scene::PageRange pages) {
  if (pages.first == pages.last) return std::to_string(pages.first + 1) + " / 20 页";
  return std::to_string(pages.first + 1) + "–" + std::to_string(pages.last + 1) + " / 20 页";
}

std::string zoom_label(float zoom) {
  char buffer[32];
  const float percent = zoom * 100.0f;
  // to_chars writes no terminating zero, so the string is built up to the end pointer it returns.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, percent).ptr;
  return std::string(buffer, end) + "%";
}

}  // namespace classroom
