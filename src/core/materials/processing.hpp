#pragma once
// The user's text for an upload that the asset service did not finish processing.
#include <optional>
#include <string>
#include <string_view>

namespace materials {

// "{heading}：{message}（{code}）", or with the PowerPoint reason for the code in place of a
// missing message, or "{heading}：{code}" for the other kinds.
std::string processing_failure_text(std::string_view kind, std::string_view state,
                                    const std::optional<std::string>& failure_code,
                                    const std::optional<std::string>& failure_message);

}  // namespace materials
