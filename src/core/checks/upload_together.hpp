#pragma once
// Several uploads at once, one scoped thread each, sharing one signed-in client and cancel flag.
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/control/control_client.hpp"
#include "core/control/materials/upload.hpp"

namespace checks {

inline constexpr std::string_view kSendPanickedText = "send panicked";

using Uploader = std::function<std::expected<control::materials::Asset, std::string>(
    const control::materials::UploadInput& input)>;
// control::materials::upload_asset, its progress texts dropped.
std::expected<control::materials::Asset, std::string> upload_quietly(
    const control::materials::UploadInput& input);

// The assets in the order of the paths, or the first error in that order ("send panicked" for a
// thread that ended abnormally). Returns once every thread has ended.
std::expected<std::vector<control::materials::Asset>, std::string> upload_together(
    const control::ControlClient& client, std::string_view tenant, std::string_view course_id,
    std::span<const std::filesystem::path> paths, const control::materials::CancelFlag& cancel,
    const Uploader& upload = upload_quietly);

}  // namespace checks
