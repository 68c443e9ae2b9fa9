/*
 * Checks the courseware state: its canonical text and hash, merging and diffing of patches, the
 * limits on a state, and the applying of a patch to a stored entry. The parts build on each other,
 * since a request to apply_patch carries the hash of the merged state, and that hash is taken over
 * the canonical text. The fixture at the end keeps one entry that successful patches change in
 * place, so within a test each step depends on the revision left by the one before.
 */
#include "core/courseware/state.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using courseware::Json;

// Throws on text that does not parse, so a typo in a test's JSON fails that test at once.
Json J(std::string_view text) {
  return base::json::parse(text).value();
}

TEST(CoursewareCanonical, SortsKeysAndWritesFixedForms) {
  struct Case {
    const char* value;
    const char* text;
  };
  // Integers and floats stay apart, so "1" and "1.0" have different texts and therefore different
  // hashes. Floats are written plainly from 0.00001 up to 1e15 and with an exponent at 1e-6 and
  // 1e16. Keys sort by byte value, so "B" comes before "a". The largest unsigned 64-bit number
  // must stay an integer, since a double would round it.
  for (const Case& c : std::initializer_list<Case>{
           {R"({"b": 1, "a": {"d": [true, null], "c": "x"}})",
            R"({"a":{"c":"x","d":[true,null]},"b":1})"},
           {R"({"a": 1, "B": 2, "ab": 3})", R"({"B":2,"a":1,"ab":3})"},
           {"1.0", "1.0"},
           {"1", "1"},
           {"-7", "-7"},
           {"0.5", "0.5"},
           {"0.001234", "0.001234"},
           {"0.00001", "0.00001"},
           {"12.34", "12.34"},
           {"100.0", "100.0"},
           {"1e15", "1000000000000000.0"},
           {"1e16", "1e+16"},
           {"1e21", "1e+21"},
           {"1.5e-7", "1.5e-7"},
           {"1e-6", "1e-6"},
           {"1.234e33", "1.234e+33"},
           {"0.0", "0.0"},
           {"-0.0", "-0.0"},
           {"-2.5", "-2.5"},
           {"18446744073709551615", "18446744073709551615"},
           {R"("a\"b\\c/\u00e9\b\f\n\r\t\u0001\u001f")",
            "\"a\\\"b\\\\c/\xc3\xa9\\b\\f\\n\\r\\t\\u0001\\u001f\""},
       }) {
    EXPECT_EQ(courseware::canonical_json(J(c.value)), c.text) << c.value;
  }
}

TEST(CoursewareHash, InitialEntryAndHash) {
  // A "courseware" value that is not an object yields a fresh entry. The revision is text, not a
  // number.
  const Json entry = courseware::states_from_snapshot(J(R"({"courseware": "nope"})"));
  EXPECT_EQ(courseware::canonical_json(entry["state"]), R"({"data":{},"path":""})");
  EXPECT_EQ(entry["revision"], "0");
  EXPECT_EQ(entry["hash"], courseware::state_hash(J(R"({"data":{},"path":""})")));
  // The SHA-256 of the two bytes "{}", which pins the hash to the canonical text with nothing
  // added.
  EXPECT_EQ(courseware::state_hash(J("{}")),
            "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a");
  // An object is handed back as it is, even without a state or a hash.
  EXPECT_EQ(courseware::states_from_snapshot(J(R"({"courseware": {"revision": "4"}})")),
            J(R"({"revision": "4"})"));
}

TEST(CoursewareMerge, PatchesAndDiffsRoundTrip) {
  // A null in the patch removes "x", "y" is not mentioned and stays, and "z" is added. make_patch
  // must find the same patch again from the two states.
  const Json state = J(R"({"path": "a.html", "data": {"x": 1, "y": 2}})");
  const Json patch = J(R"({"data": {"x": null, "z": [1]}})");
  const Json merged = courseware::merge_state(state, patch);
  EXPECT_EQ(base::json::dump(merged), R"({"path":"a.html","data":{"y":2,"z":[1]}})");
  EXPECT_EQ(courseware::make_patch(state, merged), patch);
  EXPECT_EQ(courseware::make_patch(state, state), Json::object());
  // A patch that is not an object replaces the whole state.
  EXPECT_EQ(courseware::merge_state(state, J("[1]")), J("[1]"));
  EXPECT_TRUE(courseware::merge_state(state, Json()).is_null());
}

// A state whose "data" holds `levels` nested arrays around a number under key "k".
Json nested(int levels) {
  Json value = 1;
  for (int i = 0; i < levels; ++i) value = Json::array({value});
  Json state = J(R"({"path": "index.html", "data": {}})");
  state["data"]["k"] = value;
  return state;
}

TEST(CoursewareCheck, FormDepthNullsAndSize) {
  struct Case {
    Json state;
    const char* failure;
  };
  Json big = J(R"({"path": "a", "data": {"s": ""}})");
  // The canonical text with an empty "s" is measured first. Each "x" then adds exactly one byte,
  // so big has 32,768 bytes and bigger has 32,769.
  const std::size_t room = 32768 - courseware::canonical_json(big).size();
  big["data"]["s"] = std::string(room, 'x');
  Json bigger = big;
  bigger["data"]["s"] = std::string(room + 1, 'x');
  // A null pointer means that the state passes. With the state object and "data", 23 arrays make
  // 25 nested levels, and one more array is refused.
  for (const Case& c : std::vector<Case>{
           {J(R"({"path": "a.html", "data": {}})"), nullptr},
           {J(R"({"data": {}})"), "课件页面无效"},
           {J("[]"), "课件页面无效"},
           {J(R"({"path": "../x", "data": {}})"), "课件状态格式无效"},
           {J(R"({"path": "a#b", "data": {}})"), "课件状态格式无效"},
           {J(R"({"path": "a", "data": []})"), "课件状态格式无效"},
           {J(R"({"path": "a", "data": {}, "more": 1})"), "课件状态格式无效"},
           {J(R"({"path": "a", "data": {"a": [1, null]}})"), "课件状态不能包含 null"},
           {nested(23), nullptr},
           {nested(24), "课件状态层级过深"},
           {big, nullptr},
           {bigger, "课件状态超过 32 KB"},
       }) {
    const auto failure = courseware::check_state(c.state);
    if (c.failure == nullptr) {
      // The streamed text is evaluated only when the check fails, which is when failure holds a
      // value, so the dereference is sound.
      EXPECT_FALSE(failure.has_value()) << *failure;
    } else {
      EXPECT_EQ(failure.value_or("passes"), c.failure);
    }
  }
}

class CoursewarePatch : public ::testing::Test {
 protected:
  // Computes the hash from the entry as it is at the time of the call, like a client that has
  // merged the patch itself. The revision is passed as Json so that a test can send the wrong
  // type.
  Json body(const Json& expected, const Json& patch) {
    Json b = Json::object();
    b["expectedRevision"] = expected;
    b["patch"] = patch;
    b["hash"] = courseware::state_hash(courseware::merge_state(entry["state"], patch));
    return b;
  }
  // Returns an empty text on success and the error otherwise. Each refusal also checks that the
  // entry was not partly changed.
  std::string apply(const Json& b, std::string_view author, bool teacher) {
    const Json before = entry;
    auto result =
        courseware::apply_patch(entry, b, author, teacher, participants, "2024-03-01T10:00:00Z");
    if (!result) {
      EXPECT_EQ(entry, before);
      return result.error();
    }
    return "";
  }
  Json entry = courseware::states_from_snapshot(Json::object());
  // Both students hold both rights, but only the first of them, "a", is the operator.
  Json participants = J(R"([
      {"id": "t", "role": "teacher"},
      {"id": "a", "role": "student", "status": "present", "canWriteBoard": true, "canEditMaterials": true},
      {"id": "b", "role": "student", "status": "present", "canWriteBoard": true, "canEditMaterials": true}])");
  const Json go = J(R"({"path": "p1.html", "data": {"n": 1}})");
};

TEST_F(CoursewarePatch, AppliesAChangeAndStampsTheEntry) {
  EXPECT_EQ(apply(body("0", go), "a", false), "");
  // The dump keeps insertion order, with "path" before "data", while the hash uses sorted keys.
  // The hash of go fits because go sets every field of the initial state.
  EXPECT_EQ(base::json::dump(entry),
            R"({"revision":"1","state":{"path":"p1.html","data":{"n":1}},"hash":")" +
                courseware::state_hash(go) + R"(","by":"a","at":"2024-03-01T10:00:00Z"})");
}

TEST_F(CoursewarePatch, RefusalsLeaveTheEntryAlone) {
  EXPECT_EQ(apply(body("0", go), "b", false), "老师尚未授权你操作课件");
  // This success moves the entry to revision 1, and the refusals after it leave it there.
  EXPECT_EQ(apply(body("0", go), "t", true), "");
  // The number 1 does not match the text "1", so it is treated like an outdated revision.
  EXPECT_EQ(apply(body(J("1"), go), "t", true), "课件状态已更新，请重试");
  EXPECT_EQ(apply(body("0", go), "t", true), "课件状态已更新，请重试");
  for (const char* patch : {"[1]", R"("x")", "null"}) {
    Json b = body("1", go);
    // The patch is replaced after the hash was made, yet the error is about the patch, so its form
    // is checked before the hash.
    b["patch"] = J(patch);
    EXPECT_EQ(apply(b, "t", true), "课件状态变化无效") << patch;
  }
  Json huge = J(R"({"data": {"s": ""}})");
  // Far over the state limit too, but the error names the patch, so the patch's own size is
  // checked before the merged state.
  huge["data"]["s"] = std::string(70000, 'x');
  EXPECT_EQ(apply(body("1", huge), "t", true), "课件状态变化无效");
  // The null removes "path" during the merge, and the merged state then fails its check.
  EXPECT_EQ(apply(body("1", J(R"({"path": null})")), "t", true), "课件页面无效");
  EXPECT_EQ(apply(body("1", J(R"({"extra": 1})")), "t", true), "课件状态格式无效");
  Json wrong = body("1", J(R"({"data": {"n": 2}})"));
  // The hash belongs to the state with n = 1, while this patch gives n = 2. A missing hash is
  // refused in the same way.
  wrong["hash"] = courseware::state_hash(go);
  EXPECT_EQ(apply(wrong, "t", true), "课件状态校验失败");
  wrong.erase("hash");
  EXPECT_EQ(apply(wrong, "t", true), "课件状态校验失败");
}

}  // namespace
