// Classroom document operations. The input is a JSON array of operations [author, path, body,
// at?] applied in turn to a small class (teacher "t", students "s1" and "s2", one stroke, a PDF
// and a web package). Applying never throws; a refused operation (a refused batch included)
// leaves the document byte-identical; a replica that forgets what apply keeps about the document
// reaches the same outcome and the same document.
#include <fmt/format.h>

#include <string>

#include "core/base/json.hpp"
#include "core/realtime/document/document.hpp"
#include "support.hpp"

namespace {

using base::json::Json;
using realtime::document::Document;

// Passed to every setup operation, and to any input operation whose fourth element is missing or
// not a string.
constexpr std::string_view kAt = "2024-03-01T10:00:00Z";
// Elements are counted before their shape is checked, so malformed ones use up this allowance too.
constexpr std::size_t kMaxOperations = 24;

// Pads the number with zeros to the twelve digits of the last group: oid(1) ends in 000000000001.
std::string oid(int n) {
  return fmt::format("00000000-0000-4000-8000-{:012}", n);
}

// The dereference relies on fuzz::broken never returning.
Json parsed(std::string_view text) {
  auto value = base::json::parse(text);
  if (!value) fuzz::broken("the setup text parses", text);
  return *value;
}

// The keys match the participant ids in classroom(); the same table goes into every apply call.
const Json& connections() {
  static const Json value = parsed(R"({"t": {"id": "c-t", "leaseTerm": "1"},
      "s1": {"id": "c-s1", "leaseTerm": "1"}, "s2": {"id": "c-s2", "leaseTerm": "1"}})");
  return value;
}

// Runs as the teacher and aborts on a refusal, so that fuzzing never goes on with a class that
// lacks part of its content.
void setup(Document& doc, std::string_view path, const std::string& body) {
  if (!realtime::document::apply(doc, "t", path, parsed(body), kAt, connections()))
    fuzz::broken("the setup operation applies", path);
}

// Doubled braces are fmt escapes for literal ones; the nine single placeholders take the arguments
// in order. The id 902 is passed twice so that source and manifest name the same manifestId. Every
// material made here has the same page ids, 801 and 802.
std::string material(int id, std::string_view kind) {
  return fmt::format(R"({{"instanceId": "{}",
      "placement": {{"x": 0, "y": 0, "width": 800, "height": 600, "zIndex": 0}},
      "source": {{"assetVersionId": "{}", "manifestId": "{}",
                 "sourcePreparationSnapshotId": "{}", "sourceItemId": "{}"}},
      "manifest": {{"kind": "{}", "manifestId": "{}",
                   "pages": [{{"pageId": "{}"}}, {{"pageId": "{}"}}]}},
      "item": {{"label": "Lesson"}}}})",
                     oid(id), oid(901), oid(902), oid(903), oid(904), kind, oid(902), oid(801),
                     oid(802));
}

// Built once per process and handed out as const; the entry point copies it, so that no input sees
// the changes of an earlier one.
const Document& classroom() {
  static const Document doc = [] {
    Document d = realtime::document::from_snapshot(parsed(R"({
      "session": {"id": "s-1", "status": "live"},
      "participants": [
        {"id": "t", "role": "teacher", "version": "1"},
        {"id": "s1", "role": "student", "version": "3", "status": "present",
         "canPublishAudio": false, "canPublishVideo": false, "canShareScreen": false,
         "canWriteBoard": true, "canEditMaterials": true},
        {"id": "s2", "role": "student", "version": "1", "status": "present",
         "canPublishAudio": false, "canPublishVideo": false, "canShareScreen": false,
         "canWriteBoard": false, "canEditMaterials": false}]})"));
    // An input can address the content by fixed ids: the stroke is oid(1), the PDF oid(2) and the
    // web package oid(3). Of the two students only s1 may write on the board and edit materials,
    // which gives operations both a permitted and a forbidden author.
    setup(d, "ink", R"({"id": ")" + oid(1) + R"(",
        "placement": {"x": 10, "y": 20, "width": 100, "height": 50, "zIndex": 1},
        "color": 4278190080, "width": 2.5, "size": {"x": 100, "y": 50},
        "points": [{"x": 0, "y": 0}, {"x": 10, "y": 0}, {"x": 20, "y": 0}]})");
    setup(d, "materials/from-preparation", material(2, "pdf"));
    setup(d, "materials/from-preparation", material(3, "web_package"));
    return d;
  }();
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = base::json::parse(fuzz::text_of(data, size));
  if (!input || !input->is_array()) return 0;
  Document kept = classroom();
  Document fresh = classroom();
  std::size_t count = 0;
  for (const Json& op : *input) {
    if (++count > kMaxOperations) break;
    // Elements of the wrong shape are skipped rather than ending the run. The string checks must
    // come before the get_ref calls below, which need a string.
    if (!op.is_array() || op.size() < 2 || !op[0].is_string() || !op[1].is_string()) continue;
    const auto& author = op[0].get_ref<const std::string&>();
    const auto& path = op[1].get_ref<const std::string&>();
    // A missing body becomes a JSON null.
    const Json body = op.size() > 2 ? op[2] : Json();
    const std::string at =
        op.size() > 3 && op[3].is_string() ? op[3].get<std::string>() : std::string(kAt);

    // Taken before apply, which changes the document in place.
    const std::string before = base::json::dump(kept.value());
    fresh.edit_value();  // forget everything apply keeps about it
    const auto a = realtime::document::apply(kept, author, path, body, at, connections());
    const auto b = realtime::document::apply(fresh, author, path, body, at, connections());
    // This has to come first: the branches below test only a, yet read the value or the error of b
    // as well.
    fuzz::expect(a.has_value() == b.has_value(), "a fresh replica reaches the same outcome", path);
    if (a) {
      fuzz::expect(base::json::dump(*a) == base::json::dump(*b), "the replies agree", path);
    } else {
      fuzz::expect(a.error() == b.error(), "the refusals agree", path);
      // Only kept is compared with its earlier text; fresh is covered by the comparison after the
      // branches.
      fuzz::expect(base::json::dump(kept.value()) == before,
                   "a refused operation leaves the document byte-identical", path);
    }
    fuzz::expect(base::json::dump(kept.value()) == base::json::dump(fresh.value()),
                 "both replicas hold the same document", path);
  }
  return 0;
}
