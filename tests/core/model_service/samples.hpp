/*
 * Gives the JSON texts as inline constants, so that several source files can include them without
 * duplicate definitions. Larger records are joined from smaller ones during initialisation, so a
 * part has to stand above the text that splices it in: kEnrollment before kCourseMember, kTicket
 * and kKey before kRelay.
 */
#pragma once
#include <string>

// Valid JSON texts of the nested records, shared by the tests of this folder.
namespace model::service::samples {

inline const std::string kLesson =
    R"({"id":"l1","courseId":"c1","title":"第一课","startsAt":"2026-12-21T10:00:00+08:00",)"
    R"("endsAt":"2026-12-21T10:45:00+08:00","timeZone":"Asia/Shanghai","status":"scheduled",)"
    R"("version":"3"})";
// The values of kLesson in the same order, without the field names; an edit to one has to be
// repeated here for both to describe the same lesson.
inline const std::string kLessonArray =
    R"(["l1","c1","第一课","2026-12-21T10:00:00+08:00","2026-12-21T10:45:00+08:00",)"
    R"("Asia/Shanghai","scheduled","3"])";
inline const std::string kCourse =
    R"({"id":"c1","title":"HSK 1","teacherIds":["u1","u2"],"status":"active","version":"7"})";
inline const std::string kEnrollment =
    R"({"userId":"u9","role":"student","status":"active","version":"2"})";
inline const std::string kCourseMember =
    R"({"enrollment":)" + kEnrollment + R"(,"displayName":"小明","accountAvailable":true})";
inline const std::string kAsset =
    R"({"id":"a1","name":"课件.pdf","kind":"pdf","currentVersionId":"v1",)"
    R"("createdAt":"2026-12-01T00:00:00Z","revision":"4"})";
inline const std::string kStudent = R"({"displayName":"小明","temporary":true})";
// 74 and 32 bytes, standard Base64.
inline const std::string kTicket =
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BBQkNE"
    "RUZHSEk=";
inline const std::string kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
inline const std::string kRelay =
    R"({"address":"127.0.0.1:47001","ticket":")" + kTicket + R"(","key":")" + kKey + R"("})";

}  // namespace model::service::samples
