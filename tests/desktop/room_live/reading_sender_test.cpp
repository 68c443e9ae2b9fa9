// Whose live reading position a packet is: only a present, bound participant with a readable id
// and version, never our own echo.
#include "desktop/workspace/room/live/reading_sender.hpp"

#include <gtest/gtest.h>

namespace wl = workspace::room::live;
using base::json::Json;

namespace {

const char* kTeacher = "6f1c2a3b-4d5e-4f60-8172-839405a6b7c8";
const char* kStudent = "0a1b2c3d-4e5f-4061-8273-8495a6b7c8d9";

// Id and version are Json values and not strings, so a row can pass null or a bare number to test
// the type checks.
Json person(Json id, const char* status, Json version) {
  return Json{{"id", id}, {"status", status}, {"version", version}};
}
// Ties a participant to the id under which the transport reports its packets.
Json bind(Json participant, const char* vendor) {
  return Json{{"participantId", participant}, {"vendorUserId", vendor}};
}

// Follows the lookup from transport id to binding to participant, then checks that participant's
// status, id and version. A failed link gives no sender.
TEST(ReadingSender, OnlyAPresentBoundParticipantWithAReadableIdAndVersion) {
  const base::Uuid connection = *base::Uuid::parse("11111111-2222-4333-8444-555555555555");
  // The expected version doubles as the verdict: a value means a sender is found and has this
  // version.
  struct Case {
    const char* name;
    Json participants;
    Json bindings;
    const char* sender;
    std::optional<std::uint64_t> version;  // none: no sender
  };
  // The leading plus is accepted and "+7" reads as 7, whereas a lone "+" is refused further down.
  const Json teacher = person(kTeacher, "present", "+7");
  // Where u-t is bound twice, the student's binding comes first and wins with version 2, though
  // the teacher's is valid too. In the row without a participantId the participant's id is null,
  // so a lookup that treated missing and null as equal would wrongly match. The text
  // 18446744073709551616 is 2 to the 64th, one more than an unsigned 64-bit integer can hold.
  const Case cases[] = {
      {"present and bound", Json::array({teacher}), Json::array({bind(kTeacher, "u-t")}), "u-t", 7},
      {"our own echo", Json::array({teacher}), Json::array({bind(kTeacher, "u-me")}), "u-me",
       std::nullopt},
      {"not bound", Json::array({teacher}), Json::array({bind(kTeacher, "u-t")}), "u-x",
       std::nullopt},
      {"bound but left", Json::array({person(kTeacher, "left", "7")}),
       Json::array({bind(kTeacher, "u-t")}), "u-t", std::nullopt},
      {"a present entry after a left one", Json::array({person(kTeacher, "left", "6"), teacher}),
       Json::array({bind(kTeacher, "u-t")}), "u-t", 7},
      {"only the first binding counts", Json::array({teacher, person(kStudent, "present", "2")}),
       Json::array({bind(kStudent, "u-t"), bind(kTeacher, "u-t")}), "u-t", 2},
      {"a binding without a participant", Json::array({person(nullptr, "present", "7")}),
       Json::array({Json{{"vendorUserId", "u-t"}}}), "u-t", std::nullopt},
      {"version with a letter", Json::array({person(kTeacher, "present", "7a")}),
       Json::array({bind(kTeacher, "u-t")}), "u-t", std::nullopt},
      {"version a lone sign", Json::array({person(kTeacher, "present", "+")}),
       Json::array({bind(kTeacher, "u-t")}), "u-t", std::nullopt},
      {"version a number", Json::array({person(kTeacher, "present", 7)}),
       Json::array({bind(kTeacher, "u-t")}), "u-t", std::nullopt},
      {"version beyond 64 bits", Json::array({person(kTeacher, "present", "18446744073709551616")}),
       Json::array({bind(kTeacher, "u-t")}), "u-t", std::nullopt},
      {"id no uuid", Json::array({person("p-1", "present", "7")}),
       Json::array({bind("p-1", "u-t")}), "u-t", std::nullopt},
      {"bindings not a list", Json::array({teacher}), Json::object(), "u-t", std::nullopt},
  };
  for (const Case& c : cases) {
    // The two lists live in different places: participants at the top level, bindings inside the
    // media plan.
    const Json document{{"participants", c.participants},
                        {"mediaPlan", {{"bindings", c.bindings}}}};
    // "u-me" is our own transport id, which is why the echo row gives no sender although its
    // binding and participant are valid.
    const auto who = wl::reading_sender(document, c.sender, "u-me", connection, 42);
    // ASSERT stops before the dereferences below if the lookup and the row disagree.
    ASSERT_EQ(who.has_value(), c.version.has_value()) << c.name;
    if (!who) continue;
    EXPECT_EQ(who->participant_version, *c.version) << c.name;
    // The connection id and the lease term are not looked up in the document; they have to come
    // back as they were passed in.
    EXPECT_EQ(who->connection_id, connection) << c.name;
    EXPECT_EQ(who->lease_term, 42u) << c.name;
    // Comparing through std::string compares the characters, not the addresses of two literals.
    // That one row resolves to the student, the other accepted rows to the teacher.
    EXPECT_EQ(who->participant_id.to_string(),
              c.name == std::string("only the first binding counts") ? kStudent : kTeacher)
        << c.name;
  }
}

}  // namespace
