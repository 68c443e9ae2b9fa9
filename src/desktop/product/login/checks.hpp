#pragma once
// The sign-in card's input rules, apart from the window so that they read as plain functions:
// what an address must look like, what a code must look like, and how both are sent.
#include <string>
#include <string_view>

namespace product::login {

// The address the e-mail message names as an example.
inline constexpr const char* kExampleEmail = "name@example.com";
inline constexpr const char* kEmailFaultText = "请输入有效的邮箱地址，例如 name@example.com";
inline constexpr const char* kPasswordMissingText = "请输入密码";
inline constexpr const char* kNoChallengeText = "请先为当前邮箱获取验证码";
inline constexpr const char* kCodeFaultText = "请输入邮件中的 6 位数字验证码";

// Without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text);
// Trimmed and in Unicode lower case: the form the service knows the address by.
std::string sign_in_email(std::string_view typed);
// One "@" not first; a domain with a "." not first; no "." at the end; no white space inside;
// at most 254 bytes. Spaces around the address are ignored.
bool email_valid(std::string_view typed);
// Six ASCII digits once trimmed.
bool code_well_formed(std::string_view typed);

}  // namespace product::login
