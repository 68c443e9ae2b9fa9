#pragma once
// The join-by-link form's state and its steps, and the background read of what a class code
// leads to.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "core/control/control_client.hpp"
#include "core/control/quick/quick_class.hpp"

namespace product::quick {

using control::quick::About;

// Present while the form is open; its step follows from these and the signed-in user.
struct JoinForm {
  std::string notice;               // a failure or a hint, in red under the form
  std::optional<std::string> code;  // none: the link step
  std::optional<About> about;       // none while the class is read
  bool use_name = false;            // a signed-in user enters with a typed name instead
};

enum class JoinStep : std::uint8_t { Link, Name, Account, Closed };

JoinStep join_step(const JoinForm& form, bool signed_in);

inline constexpr const char* kUnrecognisedLinkText = "没认出这个课堂链接，请粘贴老师发来的完整链接";
inline constexpr const char* kInClassText = "正在上课中，离开这节课后再加入别的课堂";
inline constexpr const char* kEndedClassText = "这节课已经结束，链接失效了";
inline constexpr const char* kTakenClassText =
    "这节课已经有学生了。如果那就是你，在同一台电脑上照常进入即可";

using Lookup = std::expected<std::pair<std::string, About>, std::string>;

// Reads the class of `code` anonymously: through the connected client's service when there is
// one (the class read is then the class joined), else through a client for `address`.
Lookup look_up_quick_class(const std::optional<control::ControlClient>& connected,
                           const std::string& address, const control::ClientOptions& options,
                           const std::string& code);

}  // namespace product::quick
