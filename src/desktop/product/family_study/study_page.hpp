#pragma once
// The address of a student's literacy practice page on the website.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/url.hpp"

namespace product::family_study {

// The website base (checked as a service address) with "study/learn/", the student and the
// bank when one is given as form-encoded query values; the base's error or "网页地址无效".
std::expected<base::Url, std::string> study_page_url(std::string_view website_base,
                                                     std::string student_id,
                                                     std::optional<std::string> bank_id);

}  // namespace product::family_study
