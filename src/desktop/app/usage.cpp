/*
 * Keeps one table of options that feeds both the help text and the test for unknown options, so a
 * new entry reaches both. The start-up answer looks for help first, then version, then an unknown
 * option, and gives the exit code of the first that applies. An empty answer lets the program
 * start.
 */
#include "desktop/app/usage.hpp"

#include <algorithm>
#include <cstdio>

#include "core/base/version.hpp"

namespace app {

namespace {

constexpr std::string_view kUsageLine = "usage: peluclass [OPTION]... [peluclass:LINK]";

// Compares the whole argument, so "--courseware-check=FILE" does not match "--courseware-check";
// the value has to be an argument of its own.
const KnownOption* find_option(std::string_view name) {
  for (const KnownOption& option : known_options())
    if (option.option == name) return &option;
  return nullptr;
}

}  // namespace

std::span<const KnownOption> known_options() {
  // Static storage keeps the returned span, and the pointers that find_option takes from it, valid
  // after the call.
  static const KnownOption options[] = {
      {"--help", "", "print this help and exit"},
      {"--version", "", "print the version and exit"},
      {"--studio", "", "open the studio window in place of the product window"},
      {"--email-auth-smoke", "", "check e-mail sign-in against WEXA_CLASSROOM_URL"},
      {"--oidc-provider-smoke", "", "check browser (OpenID Connect) sign-in, course and live room"},
      {"--material-smoke", "", "check pictures, preparations and the board's pinned image"},
      {"--pdf-view-smoke", "", "check the shared PDF view of WEXA_VIEW_ROOM"},
      {"--control-smoke", "", "check a course, an invitation, lessons and the live room"},
      {"--windows-update-smoke", "", "check the update feed WEXA_UPDATE_TEST_URL"},
      {"--windows-runtime-smoke", "", "check the installed runtime beside the program"},
      {"--tray-smoke", "", "check the tray, hiding and showing the home window"},
      {"--text-smoke", "", "check writing texts on the board"},
      {"--courseware-check", "FILE", "open a courseware page on the board"},
      {"--scene-smoke", "", "open the board's import check window"},
      {"--scene-rtc-smoke", "", "open the board's realtime check window"},
      {"--video-object-smoke", "", "open the board's video check window"},
      {"--classroom-ui-smoke", "", "open the classroom check window"},
      {"--smoke", "", "open the studio check window"},
      {"--rtc-smoke", "", "open the studio's call check window"},
      {"--embed-smoke", "", "open the studio's embedding check window"},
      {"--login-ui-smoke", "", "open the product window for its sign-in check"},
      {"--product-ui-smoke", "", "open the product window for its check"},
      {"--family-ui-smoke", "", "open the product window for its family check"},
      {"--classroom-media-smoke", "", "open the product window for its media check"},
      {"--class-end-check", "", "end a class across two processes (WEXA_CLASS_END_ROLE)"},
  };
  return options;
}

// Joins the usage line, a fixed paragraph and one row for each table entry, in table order.
std::string help_text() {
  std::string text(kUsageLine);
  text +=
      "\nPeluClass (佩露中文), the desktop client of live online Chinese lessons, against the\n"
      "classroom service WEXA_CLASSROOM_URL names. A peluclass: link goes to the copy already\n"
      "running, if any. A self-check prints its ..._OK line and exits 0, or its ..._FAILED: line\n"
      "and exits 1. Qt's own options (-platform NAME, ...) are taken as well.\n";
  for (const KnownOption& option : known_options()) {
    std::string name(option.option);
    if (!option.value.empty()) name += " " + std::string(option.value);
    // Pads the name to 26 characters so that the descriptions line up: "--courseware-check FILE"
    // has 23 and gets three spaces. A name of 26 or more still gets one space before its text.
    name.resize(std::max<std::size_t>(name.size() + 1, 26), ' ');
    text += "  " + name + std::string(option.text) + "\n";
  }
  return text;
}

// Starts at 1 to pass over the program path. Links, file names and single-dash arguments are
// passed over too, as only a leading "--" is tested.
std::optional<std::string> unknown_option(const Arguments& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!argument.starts_with("--")) continue;
    const KnownOption* option = find_option(argument);
    if (!option) return argument;
    // The next argument is the option's value and is not tested, even if it begins with "--". When
    // the option comes last, the index moves past the end and the loop simply stops.
    if (!option->value.empty()) ++i;
  }
  return std::nullopt;
}

std::optional<int> answer_without_starting(const Arguments& arguments) {
  if (has_argument(arguments, "--help")) {
    std::fputs(help_text().c_str(), stdout);
    return 0;
  }
  if (has_argument(arguments, "--version")) {
    // The version is a string view, which need not end in a NUL, so its length is passed as the
    // precision, which printf takes as an int.
    std::printf("peluclass %.*s\n", static_cast<int>(base::version().size()),
                base::version().data());
    return 0;
  }
  if (auto unknown = unknown_option(arguments)) {
    std::fprintf(stderr, "peluclass: unknown option %s\n%.*s\n", unknown->c_str(),
                 static_cast<int>(kUsageLine.size()), kUsageLine.data());
    return 2;
  }
  return std::nullopt;
}

}  // namespace app
