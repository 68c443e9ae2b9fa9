#pragma once
// What an upload shares with the view that follows it: the cancel flag, the byte counters and
// the progress text.
#include <atomic>
#include <cstdint>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>

namespace materials {

inline constexpr std::string_view kCancelledText = "已取消等待，已提交的上传任务仍可在刷新后核对";

using CancelFlag = std::atomic<bool>;

struct TransferProgress {
  std::atomic<std::uint64_t> total{0};  // the file's size, once hashed
  std::atomic<std::uint64_t> sent{0};   // bytes taken from the file by the transfer
};

// A text behind a mutex, replaced by the upload and read by the view.
struct ProgressText {
  mutable std::mutex mutex;
  std::string text;
  std::string read() const {
    std::lock_guard lock(mutex);
    return text;
  }
};

std::expected<void, std::string> check_cancelled(const CancelFlag& cancel);
void report_progress(ProgressText& target, std::string_view text);
void store_progress_text(ProgressText& target, std::string text);

}  // namespace materials
