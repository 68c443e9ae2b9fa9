// The command line: start flags, the option test, unknown options, the deep link and the log
// sink's counting.
#include <gtest/gtest.h>

#include "desktop/app/arguments.hpp"
#include "desktop/app/deep_links.hpp"
#include "desktop/app/diagnostics_logger.hpp"
#include "desktop/app/one_shot_checks.hpp"
#include "desktop/app/root_view.hpp"
#include "desktop/app/usage.hpp"

namespace app {
namespace {

// These tests hand fixed argument lists to the command-line functions and compare whole results,
// then do the same for the help text, the pending-link queue and the log sink. The first element
// of a list stands for the program path, so cases that put an option or link there show that it is
// not read. The link queue and the logged_errors count outlive a single test, so their tests empty
// the queue or note the count before they start.
struct FlagsCase {
  const char* name;
  Arguments arguments;
  StartFlags expected;
};

// Starts from default flags and lets the callable change some, so a case spells out only what
// differs from a plain start.
StartFlags flags(auto&& set) {
  StartFlags f;
  set(f);
  return f;
}

class StartFlagsTable : public ::testing::TestWithParam<FlagsCase> {};

// Compares the whole struct, so a flag that is switched on by mistake fails the case just as a
// missing one does.
TEST_P(StartFlagsTable, ReadsTheFlags) {
  EXPECT_EQ(read_start_flags(GetParam().arguments), GetParam().expected);
}

// The case name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Arguments, StartFlagsTable,
    ::testing::Values(
        FlagsCase{"none", {"peluclass"}, StartFlags{}},
        FlagsCase{"courseware_last", {"peluclass", "--courseware-check"}, StartFlags{}},
        FlagsCase{"courseware_then_smoke",
                  {"peluclass", "--courseware-check", "--smoke"},
                  flags([](StartFlags& f) {
                    // The check takes the next argument as its value even when that looks like an
                    // option, and the same argument still counts as a flag: one "--smoke" sets
                    // both fields.
                    f.courseware_check = "--smoke";
                    f.smoke = true;
                    // A smoke run implies the studio, as the two cases after this one show for rtc
                    // and embed.
                    f.studio = true;
                  })},
        FlagsCase{"rtc_is_studio", {"peluclass", "--rtc-smoke"}, flags([](StartFlags& f) {
                    f.rtc = true;
                    f.studio = true;
                  })},
        FlagsCase{"embed_is_studio", {"peluclass", "--embed-smoke"}, flags([](StartFlags& f) {
                    f.embed = true;
                    f.studio = true;
                  })},
        FlagsCase{
            "studio", {"peluclass", "--studio"}, flags([](StartFlags& f) { f.studio = true; })},
        FlagsCase{"no_equals_values", {"peluclass", "--studio=1", "--SMOKE"}, StartFlags{}},
        FlagsCase{"board_checks",
                  {"peluclass", "--text-smoke", "--scene-smoke", "--scene-rtc-smoke",
                   "--video-object-smoke", "--classroom-ui-smoke"},
                  flags([](StartFlags& f) {
                    // None of these five turns on studio, and "--scene-rtc-smoke" leaves rtc
                    // false, so options are matched whole and not by a part of their text.
                    f.text = f.scene = f.scene_rtc = f.video_object = f.classroom_ui = true;
                  })}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct LinkCase {
  const char* name;
  Arguments arguments;
  std::optional<std::string> link;
};

class DeepLinkTable : public ::testing::TestWithParam<LinkCase> {};

// The scheme is matched without regard to case, but the link comes back exactly as it was typed.
TEST_P(DeepLinkTable, FindsTheLink) {
  EXPECT_EQ(deep_link_argument(GetParam().arguments), GetParam().link);
}

// The prefix "peluclass:" is ten bytes long. A nine-byte argument is too short to hold it, and
// "peluclassX//join" is long enough but has another character where the colon belongs.
INSTANTIATE_TEST_SUITE_P(
    Arguments, DeepLinkTable,
    ::testing::Values(
        LinkCase{"lower", {"p", "peluclass://join/1"}, "peluclass://join/1"},
        LinkCase{"capitals_unchanged", {"p", "PELUCLASS://Join/1"}, "PELUCLASS://Join/1"},
        LinkCase{"mixed_case", {"p", "PeluClass:x"}, "PeluClass:x"},
        LinkCase{"prefix_alone", {"p", "peluclass:"}, "peluclass:"},
        LinkCase{"nine_bytes", {"p", "peluclass"}, std::nullopt},
        LinkCase{"no_colon", {"p", "peluclassX//join"}, std::nullopt},
        LinkCase{"argument_zero_ignored", {"peluclass://x"}, std::nullopt},
        LinkCase{"first_of_two", {"p", "other", "peluclass:a", "peluclass:b"}, "peluclass:a"},
        // The 11th byte continues a character that began inside the prefix: no boundary there.
        LinkCase{"continuation_after_prefix", {"p", "peluclass:\x80x"}, std::nullopt},
        LinkCase{
            "character_after_prefix", {"p", "peluclass:\xE4\xB8\xAD"}, "peluclass:\xE4\xB8\xAD"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// An argument counts as an option once it starts with two dashes, even with nothing after them.
// Dashes further in do not count, and an empty list must give false although it has no program
// path to skip.
TEST(Arguments, OptionTestSkipsTheProgramPathAndShortDashes) {
  EXPECT_FALSE(has_option_argument({"--studio"}));
  EXPECT_FALSE(has_option_argument({"p", "-", "-x", "peluclass:--x"}));
  EXPECT_TRUE(has_option_argument({"p", "--"}));
  EXPECT_TRUE(has_option_argument({"p", "--anything"}));
  EXPECT_FALSE(has_option_argument({}));
}

TEST(Arguments, UnknownOptions) {
  struct Case {
    const char* name;
    Arguments arguments;
    // Empty when there is nothing to complain about, otherwise the first unknown argument in full,
    // including any "=value" part.
    std::optional<std::string> unknown;
  };
  const Case cases[] = {
      {"none", {"peluclass"}, std::nullopt},
      {"program_path_not_read", {"--no-such"}, std::nullopt},
      {"known", {"p", "--studio", "--tray-smoke"}, std::nullopt},
      {"value_skipped", {"p", "--courseware-check", "--page.html"}, std::nullopt},
      {"value_missing", {"p", "--courseware-check"}, std::nullopt},
      {"qt_and_links", {"p", "-platform", "offscreen", "peluclass://join/1"}, std::nullopt},
      {"with_value", {"p", "--studio=1"}, "--studio=1"},
      {"other_case", {"p", "--SMOKE"}, "--SMOKE"},
      {"dashes_alone", {"p", "--"}, "--"},
      {"first_of_two", {"p", "--studio", "--a", "--b"}, "--a"},
  };
  for (const auto& c : cases) EXPECT_EQ(unknown_option(c.arguments), c.unknown) << c.name;
}

// Every option the program reads is one the help lists.
TEST(Arguments, EveryOptionReadIsKnown) {
  // Written by hand, so a new start flag has to be added here as well. The one-shot options are
  // appended from their own table and follow it without an edit.
  std::vector<std::string> read = {"--courseware-check",
                                   "--smoke",
                                   "--classroom-ui-smoke",
                                   "--text-smoke",
                                   "--scene-smoke",
                                   "--scene-rtc-smoke",
                                   "--video-object-smoke",
                                   "--rtc-smoke",
                                   "--embed-smoke",
                                   "--studio",
                                   "--tray-smoke",
                                   "--windows-update-smoke",
                                   "--windows-runtime-smoke",
                                   "--help",
                                   "--version"};
  for (const OneShotCheck& check : one_shot_checks()) read.emplace_back(check.option);
  for (const char* option :
       {"--login-ui-smoke", "--product-ui-smoke", "--family-ui-smoke", "--classroom-media-smoke"}) {
    // Shows that the program really reads the option before it is required to be known and listed.
    ASSERT_EQ(product_checks({"p", option}), std::vector<std::string>{option});
    read.emplace_back(option);
  }
  for (const std::string& option : read) {
    EXPECT_EQ(unknown_option({"p", option}), std::nullopt) << option;
    // The line start, two spaces and the trailing space keep a longer option from matching:
    // "--text-smoke" in the help does not stand in for "--smoke".
    EXPECT_NE(help_text().find("\n  " + option + " "), std::string::npos) << option;
  }
  EXPECT_TRUE(help_text().starts_with("usage: peluclass "));
}

TEST(Arguments, ApplicationMenuRule) {
  EXPECT_FALSE(skips_application_menu({"p"}));
  EXPECT_FALSE(skips_application_menu({"p", "--courseware-check", "x"}));
  EXPECT_FALSE(skips_application_menu({"--studio"}));
  EXPECT_TRUE(skips_application_menu({"p", "--studio"}));
  EXPECT_TRUE(skips_application_menu({"p", "--tray-smoke"}));
  // Leading dashes are not needed here: an argument carrying "-smoke" already skips the menu.
  EXPECT_TRUE(skips_application_menu({"p", "anything-smoke"}));
}

TEST(DeepLinks, QueueKeepsOnlyLinksInOrder) {
  (void)take_pending_deep_links();
  // No link and a link of another scheme are both dropped silently, which the single comparison
  // below confirms.
  queue_deep_link(std::nullopt);
  queue_deep_link("https://example.com/");
  queue_deep_link("peluclass://a");
  // "peluclas:b" is one letter short of the scheme and the empty string has none, so two of these
  // four are kept, behind the link queued earlier.
  queue_opened_urls({"peluclas:b", "PELUCLASS://b", "", "peluclass:c"});
  EXPECT_EQ(take_pending_deep_links(),
            (std::vector<std::string>{"peluclass://a", "PELUCLASS://b", "peluclass:c"}));
  // Taking the links also clears them, so a link is delivered once.
  EXPECT_TRUE(take_pending_deep_links().empty());
}

TEST(DiagnosticsLogger, PrintsWarningsAndErrorsAndCountsErrorsButWindowNotFound) {
  using base::log::Level;
  EXPECT_TRUE(DiagnosticsLogger::enabled(Level::warn));
  EXPECT_TRUE(DiagnosticsLogger::enabled(Level::error));
  EXPECT_FALSE(DiagnosticsLogger::enabled(Level::info));
  // Other tests in the same process may have logged errors already, so only the difference is
  // checked at the end.
  const auto before = logged_errors.load();
  ::testing::internal::CaptureStderr();
  DiagnosticsLogger::log({Level::warn, "t", "window not found", 0});
  // An error with exactly this text is printed but not counted. With one more character, as in the
  // later "window not found!", it counts.
  DiagnosticsLogger::log({Level::error, "t", "window not found", 0});
  // Handed straight to log(), an info line still prints nothing, so the level is tested there too
  // and not just in enabled().
  DiagnosticsLogger::log({Level::info, "t", "quiet", 0});
  DiagnosticsLogger::log({Level::error, "t", "window not found!", 0});
  DiagnosticsLogger::log({Level::warn, "t", "slow", 0});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "WARN: window not found\nERROR: window not found\nERROR: window not found!\n"
            "WARN: slow\n");
  EXPECT_EQ(logged_errors.load() - before, 1u);
}

}  // namespace
}  // namespace app
