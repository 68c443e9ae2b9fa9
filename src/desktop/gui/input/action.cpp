/*
 * Keeps a process-wide table from action names to builders, which register_action fills and
 * build_action looks up.
 */
#include "desktop/gui/input/action.hpp"

#include <map>
#include <mutex>

namespace gui::inline input {
namespace {
struct Registry {
  std::mutex mutex;  // guards builders (actions register from static initialisers)
  // The transparent comparator lets find take a string_view without building a string.
  std::map<std::string, ActionBuilder, std::less<>> builders;
};
Registry& registry() {
  // Created on first use, so registration works whatever order static initialisers run in.
  static Registry r;
  return r;
}
}  // namespace

void register_action(std::string_view name, ActionBuilder builder) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // Registering a name again replaces its builder.
  r.builders[std::string(name)] = std::move(builder);
}

std::expected<std::unique_ptr<Action>, std::string> build_action(std::string_view name,
                                                                 std::string_view value) {
  auto& r = registry();
  ActionBuilder b;
  {
    std::lock_guard lock(r.mutex);
    auto it = r.builders.find(name);
    if (it == r.builders.end()) return std::unexpected("no action named " + std::string(name));
    // Copied so that the builder runs after the lock is released and may use the registry itself.
    b = it->second;
  }
  return b(value);
}

std::vector<std::string> registered_actions() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> out;
  for (const auto& [n, b] : r.builders) out.push_back(n);
  return out;
}

}  // namespace gui::inline input
