#pragma once
// Undo and redo of this participant's own confirmed strokes: the checks, in their order, and the
// writes that carry the revisions they expect. A refused request changes no local work.
#include <functional>
#include <string>

#include "desktop/cloud_scene/ink/sync.hpp"

namespace cloud_scene::ink {

struct HistoryRequest {
  bool redo = false;
  bool teacher = false;
  bool gesture_idle = true;
  // The parent is an object of the shared scene replica.
  std::function<bool(const Uuid& parent)> parent_held;
};

struct HistoryAnswer {
  std::string notice;
  bool queued = false;  // the step's job is `queued` and its targets are in `changes`
  bool later = false;   // refused for now only (no right, a save under way, points loading)
};

HistoryAnswer request_history(InkSync& ink, const HistoryRequest& request);

// The trace line the UI self-checks read.
std::string history_trace_line(const InkSync& ink, bool redo, const std::string& notice);

inline constexpr const char* kNoInkRight = "当前没有标注权限";
inline constexpr const char* kWaitForSave = "请等当前笔迹保存完成后再撤销或重做";
inline constexpr const char* kNothingToUndo = "没有可撤销或重做的共享笔迹";
inline constexpr const char* kHistoryGone = "笔迹历史已失效";
inline constexpr const char* kOnlyOwnInk = "只能撤销自己的笔迹";
inline constexpr const char* kParentDeleted = "父课件已删除，不能恢复其笔迹";
inline constexpr const char* kWaitForPoints = "请等待笔迹加载完成";
inline constexpr const char* kUndone = "已在本机撤销笔迹 · 正在同步";
inline constexpr const char* kRedone = "已在本机重做笔迹 · 正在同步";

}  // namespace cloud_scene::ink
