#pragma once
// The product's website: its base address, the study pages opened in the embedded page view,
// and the class join code read from whatever a user pastes.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/url.hpp"

namespace control::site {

// "WEXA_WEBSITE_URL" when set (even empty), else the build's website address; read every call.
std::string website_base();

// The study site of the service at `service_address`: "WEXA_WEBSITE_URL" when set; a service on
// a loopback host serves its own study site (the local service does), so its own address; else
// the build's website address. Never the production site for a local service.
std::string website_base_for(std::string_view service_address);

struct StudyPage {
  enum class Kind { AssignHomework, Homework, Bank, Learn };
  Kind kind;
  std::string id;                   // the student's id, or the homework's for Homework
  std::optional<std::string> bank;  // Learn's character bank, when one is chosen

  static StudyPage AssignHomework(std::string student) {
    return {Kind::AssignHomework, std::move(student), std::nullopt};
  }
  static StudyPage Homework(std::string homework) {
    return {Kind::Homework, std::move(homework), std::nullopt};
  }
  static StudyPage Bank(std::string student) {
    return {Kind::Bank, std::move(student), std::nullopt};
  }
  // The literacy practice page.
  static StudyPage Learn(std::string student, std::optional<std::string> bank) {
    return {Kind::Learn, std::move(student), std::move(bank)};
  }
};

// The page's path resolved against `base` (checked as a service address), its query pairs
// form-encoded and its fragment; the address error of the base, or "网页地址无效".
std::expected<base::Url, std::string> study_page_url(std::string_view base, const StudyPage& page);

// Ten characters of "23456789ABCDEFGHJKMNPQRSTUVWXYZ" from a web link's "c" value, an app link
// "peluclass://join/{code}" or the bare code, white space and "-" left out, ASCII letters upper
// cased; nothing for anything else.
std::optional<std::string> parse_join_code(std::string_view text);

inline constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
inline constexpr std::size_t kCodeLength = 10;

}  // namespace control::site
