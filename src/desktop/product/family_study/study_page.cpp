/*
 * Passes a student and an optional bank to the site module as a Learn page and returns the address
 * or error that module gives, adding no checks of its own.
 */
#include "desktop/product/family_study/study_page.hpp"

#include "core/control/site/site.hpp"

namespace product::family_study {

std::expected<base::Url, std::string> study_page_url(std::string_view website_base,
                                                     std::string student_id,
                                                     std::optional<std::string> bank_id) {
  return control::site::study_page_url(
      website_base, control::site::StudyPage::Learn(std::move(student_id), std::move(bank_id)));
}

}  // namespace product::family_study
