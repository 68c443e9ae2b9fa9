// The shared PDF reading record: the default, control transfers and the controller's lease.
#include <gtest/gtest.h>

#include "classroom_fixture.hpp"
#include "core/realtime/document/pdf_view.hpp"

namespace {

using test::Classroom;
using test::J;
using test::Json;
using test::oid;

TEST(ReadingRecord, DefaultIsCentredOnTheMaterialsPage) {
  const Json material =
      J(R"({"id": "m", "assetVersionId": "a", "classSessionId": "s", "pageId": "p1"})");
  EXPECT_EQ(
      base::json::dump(realtime::document::pdf_view(material)),
      R"({"instanceId":"m","assetVersionId":"a","classSessionId":"s","revision":"0",)"
      R"("controlEpoch":"0","sequence":"0","anchor":{"pageId":"p1","point":{"x":0.5,"y":0.5},)"
      R"("viewport":{"x":0.5,"y":0.5},"zoom":1.0}})");
  // A material without a page still gets a record, with a null page instead of a failure.
  EXPECT_TRUE(realtime::document::pdf_view(J("{}"))["anchor"]["pageId"].is_null());
  // A null pdfView counts as absent and gives the default. Any other value, even a text or an
  // empty object, comes back as it is.
  EXPECT_EQ(realtime::document::pdf_view(J(R"({"id": "m", "pdfView": null})"))["instanceId"], "m");
  EXPECT_EQ(realtime::document::pdf_view(J(R"({"pdfView": "text"})")), Json("text"));
  EXPECT_EQ(realtime::document::pdf_view(J(R"({"pdfView": {}})")), Json::object());
}

class Reading : public ::testing::Test {
 protected:
  // Adding the PDF is the first change to the room, which is why the first transfer below gives
  // revision 2.
  void SetUp() override { room.pdf(oid(50)); }  // S 1

  std::string path(const char* suffix = "") { return "materials/" + oid(50) + "/view" + suffix; }
  // A null owner leaves the member out of the body, which asks for control to be given back.
  Json transfer(const char* epoch, const char* owner) {
    Json body = Json::object();
    body["expectedControlEpoch"] = epoch;
    if (owner != nullptr) body["ownerParticipantId"] = owner;
    return body;
  }
  // The defaults make a valid move, so a test changes only the part it wants refused.
  Json move(const char* epoch, const char* sequence, double x = 0.25, int page = 2) {
    Json body = J(R"({"anchor": {"point": {"y": 0.5}, "viewport": {"x": 0, "y": 0}, "zoom": 2}})");
    body["controlEpoch"] = epoch;
    body["sequence"] = sequence;
    body["anchor"]["pageId"] = Classroom::page(page);
    body["anchor"]["point"]["x"] = x;
    return body;
  }
  const Json& record() { return room.scene()["materials"][0]["pdfView"]; }
  Classroom room;
};

TEST_F(Reading, TransferRaisesTheEpochAndGrantsALease) {
  room.refused("s1", path("/control"), transfer("0", "s1"), "没有白板操作权限");
  // The expected epoch must equal the stored one, still 0 here, so a request based on an outdated
  // view changes nothing.
  room.refused("t", path("/control"), transfer("1", "s1"), "阅读控制权已变化");
  room.refused("t", path("/control"), transfer("0", "ghost"), "控制者不存在");
  // A null connection makes s2 a known participant who is not connected, a different refusal from
  // the unknown one above.
  room.connections["s2"] = nullptr;
  room.refused("t", path("/control"), transfer("0", "s2"), "控制者尚未连接");
  // Expiry is 30 s after this time. It keeps the +08:00 offset, and the fraction .25 is written
  // out as .250.
  room.at = "2024-03-01T18:00:00.25+08:00";
  const Json reply = room.ok("t", path("/control"), transfer("0", "s1"));
  EXPECT_EQ(base::json::dump(reply["controller"]),
            R"({"participantId":"s1","participantVersion":"3","connectionId":"c-s1",)"
            R"("leaseTerm":"1","expiresAt":"2024-03-01T18:00:30.250+08:00"})");
  EXPECT_EQ(reply["controlEpoch"], "1");
  EXPECT_EQ(reply["revision"], "2");
  EXPECT_EQ(record(), reply);
  // Repeating the very same request fails, because the first one raised the epoch to 1.
  room.refused("t", path("/control"), transfer("0", "s1"), "阅读控制权已变化");
  // Handing control back leaves nobody leading.
  const Json back = room.ok("t", path("/control"), transfer("1", nullptr));
  EXPECT_FALSE(back.contains("controller"));
  EXPECT_EQ(back["sequence"], "0");
  // Knowing the new epoch is not enough: without a controller, nobody's move is accepted.
  room.refused("s1", path(), move("2", "1"), "阅读控制权已失效");
}

TEST_F(Reading, TheLeaseEndsAtItsInstantOnReconnectAndOnAPermissionChange) {
  room.ok("t", path("/control"), transfer("0", "s1"));  // expires 10:00:30Z
  room.at = "2024-03-01T10:00:29.999Z";
  // One millisecond before expiry the lease still holds. The sequence jumps from 0 to 7, so it has
  // to grow but not by one.
  const Json moved = room.ok("s1", path(), move("1", "7"));
  EXPECT_EQ(moved["sequence"], "7");
  EXPECT_EQ(moved["anchor"]["pageId"], Classroom::page(2));
  room.refused("s1", path(), move("1", "7"), "阅读序号过期");
  // From here each refused move carries the fresh sequence 8, so only the fault under test can
  // stop it. None of them uses the number up: the last move of this test still succeeds with 8.
  room.refused("s1", path(), move("0", "8"), "阅读控制权已失效");
  room.refused("s1", path(), move("1", "8", 1.5), "PDF 视野锚点超出范围");
  room.refused("s1", path(), move("1", "8", 0.5, 9), "页面不属于此 PDF");
  Json not_anchor = move("1", "8");
  // An id of the wrong form makes the whole anchor invalid, whereas the well-formed page 9 above
  // is refused for not belonging to the PDF.
  not_anchor["anchor"]["pageId"] = "p2";
  room.refused("s1", path(), not_anchor, "阅读位置无效");
  room.refused("t", path(), move("1", "8"), "阅读控制权已失效");

  room.at = "2024-03-01T10:00:29Z";
  // Renewing counts 30 s from now, 10:00:29 to 10:00:59, and keeps the epoch, so the controller
  // can go on with epoch 1.
  const Json renewed = room.ok("s1", path("/renew"), J(R"({"controlEpoch": "1"})"));
  EXPECT_EQ(renewed["controller"]["expiresAt"], "2024-03-01T10:00:59+00:00");

  room.at = "2024-03-01T10:00:59Z";  // the instant of expiry: already over
  room.refused("s1", path(), move("1", "8"), "阅读控制权已失效");

  // Later than the first expiry at 10:00:30 but within the renewed lease. Each case below changes
  // its own copy of the room, so one cannot affect the next.
  room.at = "2024-03-01T10:00:40Z";
  Classroom reconnected = room;
  // The lease recorded term 1 of the connection, so a new term ends it although the participant is
  // the same.
  reconnected.connections["s1"]["leaseTerm"] = "2";
  reconnected.refused("s1", path(), move("1", "8"), "阅读控制权已失效");
  Classroom regranted = room;
  // The board stays allowed in the new permissions, and the lease ends all the same.
  regranted.ok("t", "control/participant.permissions",
               J(R"({"participantId": "s1", "audio": true, "video": true, "screen": false,
                     "board": true, "materials": false})"));
  regranted.refused("s1", path(), move("1", "8"), "阅读控制权已失效");
  // The untouched room accepts this same move, so the two refusals above come from the changes
  // made to the copies.
  room.ok("s1", path(), move("1", "8"));
}

TEST_F(Reading, OnlyPdfMaterialsHaveAReadingPosition) {
  Classroom pictures;
  pictures.pdf(oid(50), "image");
  pictures.refused("t", path("/control"), transfer("0", "t"), "不是 PDF");
  // The expiry is derived from the current time, so a time that cannot be read refuses the
  // transfer.
  room.at = "not a time";
  room.refused("t", path("/control"), transfer("0", "t"), "时间无效");
}

}  // namespace
