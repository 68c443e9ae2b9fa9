/*
 * Gives the operation tests a small live class and short ways to drive it. The constructor builds
 * the document from a snapshot and a table with one connection per participant, both parsed by J.
 * Operations go through run, which hands the document, author, path, body, a fixed time and the
 * connections to realtime::document::apply; ok and refused wrap run with the expected outcome.
 * Each successful operation changes the shared document, so calls within one test build on each
 * other in order. The static builders make bodies to pass in, while pdf also applies its body as
 * the teacher.
 */
#pragma once
// A small class to run operations against: teacher "t", student "s1" (may write on the board),
// student "s2" (no rights), all connected.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "core/base/json.hpp"
#include "core/realtime/document/document.hpp"

namespace test {

using base::json::Json;
using realtime::document::Document;

// Text that does not parse records a non-fatal failure showing the text and yields null, so the
// calling test carries on instead of throwing.
inline Json J(std::string_view text) {
  auto value = base::json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(Json());
}

// A canonical object id numbered n.
inline std::string oid(int n) {
  // The number is padded with zeros to twelve digits, so oid(7) ends in 000000000007 and the
  // result keeps the usual 36-character UUID shape.
  return fmt::format("00000000-0000-4000-8000-{:012}", n);
}

struct Classroom {
  Document doc;
  Json connections;
  std::string at = "2024-03-01T10:00:00Z";

  Classroom()
      : doc(realtime::document::from_snapshot(J(R"({
          "session": {"id": "s-1", "status": "live"},
          "participants": [
            {"id": "t", "role": "teacher", "version": "1"},
            {"id": "s1", "role": "student", "version": "3", "status": "present",
             "canPublishAudio": false, "canPublishVideo": false, "canShareScreen": false,
             "canWriteBoard": true, "canEditMaterials": false},
            {"id": "s2", "role": "student", "version": "1", "status": "present",
             "canPublishAudio": false, "canPublishVideo": false, "canShareScreen": false,
             "canWriteBoard": false, "canEditMaterials": false}]})"))),
        connections(J(R"({"t": {"id": "c-t", "leaseTerm": "1"},
                         "s1": {"id": "c-s1", "leaseTerm": "1"},
                         "s2": {"id": "c-s2", "leaseTerm": "1"}})")) {}

  // The time passed on is the fixed `at`, which lets tests compare stored timestamps literally. A
  // call without a body can only pick this overload and sends JSON null.
  std::expected<Json, std::string> run(std::string_view author, std::string_view path,
                                       const Json& body = Json()) {
    return realtime::document::apply(doc, author, path, body, at, connections);
  }
  std::expected<Json, std::string> run(std::string_view author, std::string_view path,
                                       std::string_view body) {
    return run(author, path, J(body));
  }
  // Runs an operation that must succeed.
  Json ok(std::string_view author, std::string_view path, const Json& body) {
    auto reply = run(author, path, body);
    // EXPECT is needed here because the ASSERT macros return without a value and so work only in
    // void functions. After a failure the caller gets null.
    EXPECT_TRUE(reply.has_value()) << path << ": " << (reply ? "" : reply.error());
    return reply.value_or(Json());
  }
  // Runs an operation that must fail with `message` and leave the document byte-identical.
  void refused(std::string_view author, std::string_view path, const Json& body,
               std::string_view message) {
    // The text is copied before the operation, since doc is changed in place and could not be
    // compared with its former state afterwards.
    const std::string before = text();
    auto reply = run(author, path, body);
    // A fatal failure returns from this helper only, not from the test that called it. The return
    // also keeps reply.error() below from being read when there is no error.
    ASSERT_FALSE(reply.has_value()) << path << " gave " << base::json::dump(*reply);
    EXPECT_EQ(reply.error(), message) << path;
    EXPECT_EQ(text(), before) << path;
  }
  std::string text() const { return base::json::dump(doc.value()); }
  const Json& scene() const { return doc.value().at("scene"); }

  // A stroke body with `count` points on a line.
  static Json stroke(const std::string& id, int count = 3) {
    // The points run along y = 0 in steps of 10: a count of 3 gives x = 0, 10 and 20, and a count
    // of 0 gives an empty list.
    Json body = J(R"({"placement": {"x": 10, "y": 20, "width": 100, "height": 50, "zIndex": 1},
                      "color": 4278190080, "width": 2.5, "size": {"x": 100, "y": 50}})");
    body["id"] = id;
    Json points = Json::array();
    for (int i = 0; i < count; ++i)
      points.push_back(J(fmt::format(R"({{"x": {}, "y": 0}})", 10 * i)));
    body["points"] = points;
    return body;
  }
  // Places a PDF material with pages p1 and p2 (page ids are UUIDs).
  Json pdf(const std::string& id, std::string_view kind = "pdf") {
    // Doubled braces are literal braces for fmt. oid(902) is passed twice so that the source and
    // the manifest name the same manifestId.
    Json body = J(fmt::format(R"({{
      "instanceId": "{}",
      "placement": {{"x": 0, "y": 0, "width": 800, "height": 600, "zIndex": 0}},
      "source": {{"assetVersionId": "{}", "manifestId": "{}",
                 "sourcePreparationSnapshotId": "{}", "sourceItemId": "{}"}},
      "manifest": {{"kind": "{}", "manifestId": "{}",
                   "pages": [{{"pageId": "{}"}}, {{"pageId": "{}"}}]}},
      "item": {{"label": "Lesson"}}}})",
                              id, oid(901), oid(902), oid(903), oid(904), kind, oid(902), page(1),
                              page(2)));
    return ok("t", "materials/from-preparation", body);
  }
  // Pages use numbers from 801 up, so page(1) is oid(801) and does not collide with the ids 901 to
  // 904 used in pdf.
  static std::string page(int n) { return oid(800 + n); }
};

}  // namespace test
