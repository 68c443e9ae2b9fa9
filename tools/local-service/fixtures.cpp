/*
 * Loads a fixed list of JSON files and builds answers from copies of them. load() comes first;
 * at() then hands out a loaded sample, and the free functions fill it, trim it or pick a list item
 * from it, reaching members by JSON pointer. A pointer that names nothing in the sample throws
 * FixtureMismatch, so a misspelt key cannot add a member.
 */
#include "fixtures.hpp"

#include <fstream>
#include <sstream>

namespace local_service {
namespace {

// Every fixture some route sends.
constexpr std::string_view kServed[] = {
    "auth-config.email.configuration.json",
    "auth-config.browser.configuration.json",
    "oidc-discovery.discovery.json",
    "oidc-token.token.json",
    "auth-email-code.challenge.json",
    "auth-email-verify.tokens.json",
    "account.account.json",
    "tenant-courses.page-course.json",
    "tenant-lessons.page-lesson.json",
    "study-students.roster.json",
    "study-students.empty.roster.json",
    "study-student.profile.json",
    "study-student.minimal.profile.json",
    "study-student.own.profile.json",
    "preparation.preparation.json",
    "preparations.page-summary.json",
    "course-enrollments.page-course-member.json",
    "tenant-free-board.lesson.json",
    "tenant-quick-class.quick-class.json",
    "quick-class-about.about.json",
    "quick-class-join.entry.json",
    "quick-class-guest.guest-entry.json",
    "tenant-menu.teacher.menu.json",
    "tenant-menu.student.menu.json",
    "session-credentials.no-relay.grant.json",
    "session-stage.class-stage.json",
};

// The JSON type, with every kind of number as one.
std::string_view kind(const Json& value) {
  return value.is_number() ? "number" : value.type_name();
}

// A malformed pointer makes the library throw; the empty catch lets it end in the same
// FixtureMismatch as a missing member.
Json::json_pointer pointer_in(const Json& sample, std::string_view pointer) {
  try {
    Json::json_pointer at{std::string(pointer)};
    if (sample.contains(at)) return at;
  } catch (const Json::exception&) {
  }
  throw FixtureMismatch("fixture has no member " + std::string(pointer));
}

}  // namespace

std::filesystem::path default_fixture_folder() {
  return LOCAL_SERVICE_FIXTURES;
}

std::expected<Fixtures, std::string> Fixtures::load(const std::filesystem::path& folder) {
  Fixtures fixtures;
  // Only the listed names are read: another file in the folder is ignored, and at() throws for it.
  // A fixture for a new route therefore has to be added to kServed.
  for (std::string_view name : kServed) {
    const auto path = folder / name;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("missing fixture " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    Json value = Json::parse(text.str(), nullptr, false);
    if (value.is_discarded()) return std::unexpected("fixture is not JSON: " + path.string());
    fixtures.answers_.emplace(name, std::move(value));
  }
  return fixtures;
}

const Json& Fixtures::at(std::string_view name) const {
  // The map's std::less<> allows a lookup by string_view without building a string.
  auto found = answers_.find(name);
  if (found == answers_.end()) throw FixtureMismatch("fixture not loaded: " + std::string(name));
  return found->second;
}

Json filled(Json sample, const Fill& values) {
  // Applied in order, so a later pointer is looked up in the sample as already filled: "/user"
  // followed by "/user/id" changes the id of the new user.
  for (const auto& [pointer, value] : values) {
    const auto at = pointer_in(sample, pointer);
    Json& slot = sample[at];
    // Null fits both ways: it may replace a value, and a value may replace it. Otherwise 3 may
    // replace 1.5, but the text "3" may not.
    if (!value.is_null() && !slot.is_null() && kind(value) != kind(slot))
      throw FixtureMismatch("fixture member " + pointer + " is a " + std::string(kind(slot)) +
                            ", not a " + std::string(kind(value)));
    slot = value;
  }
  return sample;
}

Json without(Json sample, std::initializer_list<std::string_view> pointers) {
  // Naming the same member twice throws, since the first round has already removed it.
  for (std::string_view pointer : pointers) {
    const auto at = pointer_in(sample, pointer);
    Json& parent = sample[at.parent_pointer()];
    // An element of a list, such as "/items/0", is refused: erasing it would shift the indexes of
    // those behind it.
    if (!parent.is_object())
      throw FixtureMismatch("fixture member " + std::string(pointer) +
                            " is not a member of an object");
    parent.erase(at.back());
  }
  return sample;
}

// The result refers into sample, which must outlive it.
const Json& first_item(const Json& sample, std::string_view pointer) {
  const Json& list = sample.at(pointer_in(sample, pointer));
  if (!list.is_array() || list.empty())
    throw FixtureMismatch("fixture member " + std::string(pointer) + " has no item");
  return list.front();
}

}  // namespace local_service
