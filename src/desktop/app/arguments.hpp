#pragma once
// The command line: whole-argument options compared byte for byte, the start flags, and the
// deep link. The option scans cover every argument, the program path included; the option and
// link tests below skip it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

using Arguments = std::vector<std::string>;

struct StartFlags {
  std::optional<std::string> courseware_check;  // the argument after "--courseware-check"
  bool courseware_check_flag = true;
  bool smoke = false;
  bool classroom_ui = false;
  bool studio = false;
  bool text = false;
  bool scene = false;
  bool scene_rtc = false;
  bool video_object = false;
  bool rtc = false;
  bool embed = false;
  friend bool operator==(const StartFlags&, const StartFlags&) = default;
};

bool has_argument(const Arguments& arguments, std::string_view option);
StartFlags read_start_flags(const Arguments& arguments);
// Some argument after the program path of at least 2 bytes begins with "--".
bool has_option_argument(const Arguments& arguments);
// The first argument after the program path that is a deep link, whole and unchanged.
std::optional<std::string> deep_link_argument(const Arguments& arguments);
// "peluclass:" in any letter case as the first 10 bytes, ending on a character boundary.
bool is_deep_link(std::string_view text);
// Some argument after the program path ends in "-smoke" or is "--studio": no application menu.
bool skips_application_menu(const Arguments& arguments);

}  // namespace app
