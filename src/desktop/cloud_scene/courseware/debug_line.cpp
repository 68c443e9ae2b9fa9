/*
 * Prints one control record without changing it. Values that mean something only together are
 * paired first, the restore id with its hash and the saved hash with its revision, so a number
 * left from a finished restore or save is not shown as current.
 */
#include "desktop/cloud_scene/courseware/debug_line.hpp"

#include <fmt/format.h>

#include "core/base/utf8.hpp"

namespace cloud_scene::courseware {

namespace {

// The first 8 characters (code points, so a cut never splits one); a shorter text whole.
std::string short_hash(std::string_view hash) {
  // `at` counts bytes while `taken` counts characters, so eight two-byte characters give a cut at
  // byte 16.
  std::size_t at = 0;
  for (int taken = 0; taken < 8 && at < hash.size(); ++taken)
    at += base::utf8::decode(hash, at).length;
  return std::string(hash.substr(0, at));
}

// Dumping as JSON adds the quotes and escapes what is inside, so a"b prints as "a\"b" and a line
// break cannot split the line.
std::string json_text(std::string_view text) {
  return Json(std::string(text)).dump();
}

// `show` runs only when there is a value, so it may dereference freely.
template <class T, class Show>
std::string optional_form(const std::optional<T>& value, Show show) {
  return value ? "Some(" + show(*value) + ")" : "None";
}

}  // namespace

std::string instance_debug_line(const CoursewareControl& c) {
  const auto text = [](const std::string& s) { return json_text(s); };
  const auto hash = [](const std::string& s) { return json_text(short_hash(s)); };
  std::optional<std::pair<std::uint64_t, std::string>> restore;
  // restore_id keeps its last value after a restore ends; only restoring_hash tells whether one is
  // under way.
  if (c.restoring_hash) restore.emplace(c.restore_id, *c.restoring_hash);
  std::optional<std::pair<std::string, std::uint64_t>> inflight;
  if (c.saved_hash) inflight.emplace(*c.saved_hash, c.saved_revision);

  // Printed bare, and empty when it is no text, whereas the revision is dumped as JSON: a text
  // revision shows as rev="12".
  const Json& shared_hash = base::json::member_or_null(c.record, "hash");
  return fmt::format(
      "connected={} role={} path={} shown={} restore={} local={} inflight={} busy={} "
      "mismatches={} error={} record(rev={} hash={} state={})",
      c.connected, c.role_sent, optional_form(c.page_path, text),
      optional_form(c.applied_hash, hash),
      optional_form(restore,
                    [](const auto& p) {
                      return fmt::format("({}, {})", p.first, json_text(short_hash(p.second)));
                    }),
      c.pending.has_value(),
      optional_form(inflight,
                    [](const auto& p) {
                      return fmt::format("({}, {})", json_text(short_hash(p.first)), p.second);
                    }),
      c.saving, c.mismatches, c.status, base::json::member_or_null(c.record, "revision").dump(),
      shared_hash.is_string() ? short_hash(shared_hash.get_ref<const std::string&>())
                              : std::string(),
      base::json::member_or_null(c.record, "state").dump());
}

}  // namespace cloud_scene::courseware
