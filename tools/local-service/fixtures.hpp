#pragma once
// The hand-written answers of tests/fixtures/service, loaded once at start. The routes send them
// with only their live values put in (the ids the service allocates, its tokens, times from its
// own clock, the test-set sign-in settings), so every key of those answers comes from its
// fixture and a key spelt wrong cannot hide on both the client's side and the service's.
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace local_service {

using Json = nlohmann::ordered_json;

// The folder the fixtures are loaded from when neither "--fixtures" nor the environment names
// one: the source tree's tests/fixtures/service, fixed when the service is built.
std::filesystem::path default_fixture_folder();

class Fixtures {
 public:
  // Loads every fixture the routes send; an error text naming the first one that is missing or
  // is not one JSON value.
  static std::expected<Fixtures, std::string> load(const std::filesystem::path& folder);
  // The fixture of that file name; throws FixtureMismatch for one that was not loaded.
  const Json& at(std::string_view name) const;

 private:
  std::map<std::string, Json, std::less<>> answers_;
};

// A live value that does not fit its fixture: a bug of the service, answered with 500.
class FixtureMismatch : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Live values by JSON pointer ("/user/id").
using Fill = std::vector<std::pair<std::string, Json>>;

// `sample` with the live values put in. Each pointer must name a member the sample has, and
// each value must have the JSON type of the value it replaces (null stands in for any, as the
// none of an optional member); otherwise FixtureMismatch.
Json filled(Json sample, const Fill& values);
// `sample` without the optional members at `pointers`, each of which it must have.
Json without(Json sample, std::initializer_list<std::string_view> pointers);
// The first element of the list at `pointer`, the sample of the list's items.
const Json& first_item(const Json& sample, std::string_view pointer);

}  // namespace local_service
