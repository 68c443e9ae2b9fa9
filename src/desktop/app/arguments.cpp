/*
 * Answers questions about the command line by scanning the argument list for exact options,
 * option-like text and deep links. The functions keep no state and can be called in any order.
 * Exact option lookups search the whole list, while the other scans skip the first element, the
 * place of the program's own name.
 */
#include "desktop/app/arguments.hpp"

#include <algorithm>

#include "desktop/native/single_instance.hpp"

namespace app {

bool has_argument(const Arguments& arguments, std::string_view option) {
  return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

StartFlags read_start_flags(const Arguments& arguments) {
  StartFlags flags;
  // The value is whatever element follows, even another option; as the last argument the option
  // sets nothing.
  const auto check = std::find(arguments.begin(), arguments.end(), "--courseware-check");
  if (check != arguments.end() && check + 1 != arguments.end())
    flags.courseware_check = *(check + 1);
  flags.smoke = has_argument(arguments, "--smoke");
  flags.classroom_ui = has_argument(arguments, "--classroom-ui-smoke");
  flags.text = has_argument(arguments, "--text-smoke");
  flags.scene = has_argument(arguments, "--scene-smoke");
  flags.scene_rtc = has_argument(arguments, "--scene-rtc-smoke");
  flags.video_object = has_argument(arguments, "--video-object-smoke");
  flags.rtc = has_argument(arguments, "--rtc-smoke");
  flags.embed = has_argument(arguments, "--embed-smoke");
  // Three of the smoke runs also turn on studio: "--rtc-smoke" alone sets both rtc and studio.
  flags.studio = flags.smoke || flags.rtc || flags.embed || has_argument(arguments, "--studio");
  return flags;
}

bool has_option_argument(const Arguments& arguments) {
  // The min keeps the start iterator within an empty list.
  return std::any_of(arguments.begin() + std::min<std::size_t>(1, arguments.size()),
                     arguments.end(),
                     [](const std::string& a) { return a.size() >= 2 && a.starts_with("--"); });
}

// The first link wins and later ones are ignored.
std::optional<std::string> deep_link_argument(const Arguments& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i)
    if (is_deep_link(arguments[i])) return arguments[i];
  return std::nullopt;
}

bool is_deep_link(std::string_view text) {
  return native::has_link_scheme(text);
}

bool skips_application_menu(const Arguments& arguments) {
  // Matches by suffix, so a new option ending in "-smoke" is covered without a change here.
  for (std::size_t i = 1; i < arguments.size(); ++i)
    if (arguments[i].ends_with("-smoke") || arguments[i] == "--studio") return true;
  return false;
}

}  // namespace app
