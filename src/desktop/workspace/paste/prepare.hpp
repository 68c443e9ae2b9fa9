#pragma once
// A pasted picture or copied file made into a local file the shared board's insertion accepts.
// Runs on a background thread; touches no view.
#include <QImage>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include "desktop/workspace/paste/payload.hpp"

namespace workspace::paste {

inline constexpr std::size_t kKeptBytes = 6 * 1024 * 1024;  // PNG or JPEG kept, PNG written
inline constexpr int kKeptSide = 4096;
inline constexpr int kDecodeSide = 16384;
inline constexpr std::uint64_t kDecodeBytes = 256ull * 1024 * 1024;
inline constexpr int kJpegQuality = 90;
inline constexpr std::size_t kHeaderBytes = 16;

inline constexpr std::string_view kUnreadablePicture = "剪贴板里的图片无法读取";
inline constexpr std::string_view kTooLarge = "图片太大或无法解码";
inline constexpr std::string_view kNotConverted = "图片无法转换";
inline constexpr std::string_view kUnreadableFile = "无法读取复制的文件";
inline constexpr std::string_view kNotSaved = "无法保存粘贴的图片";

struct PrepareContext {
  std::filesystem::path paste_root;  // the "peluclass-paste" folder
  std::chrono::system_clock::time_point now;
};

// The context of a real paste: the private paste folder and the system clock; none when the
// private folder cannot be made.
std::expected<PrepareContext, std::string> paste_context();

// The path of the file to send, or the message for the user.
std::expected<std::filesystem::path, std::string> prepare_pasted_file(
    PastePayload payload, const PrepareContext& context);
// The same in the real paste folder ("无法保存粘贴的图片" when there is none to write a picture).
std::expected<std::filesystem::path, std::string> prepare_pasted_file(PastePayload payload);

// The picture as 8-bit RGB laid over white, with integer arithmetic per channel:
// (c·a + (255 − a)·255) / 255, a being the pixel's alpha.
QImage over_white(const QImage& image);

// "粘贴图片 2026-12-15 07.14.32": a clipboard picture's name, in local time.
std::string clipboard_picture_name(std::chrono::system_clock::time_point now);

}  // namespace workspace::paste
