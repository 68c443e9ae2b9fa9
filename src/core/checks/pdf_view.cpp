/*
 * Plays one fixed sequence on a single PDF with two joined clients, where each answer supplies the
 * revision or control epoch for a later call. The student's local sync object takes each answer to
 * its two updates through validate_state, so its shown anchor can be compared with what it last
 * asked for. The steps must keep their order, and the first failed call or unmet expectation ends
 * the run with its text.
 */
#include "core/checks/pdf_view.hpp"

#include "core/checks/refusal.hpp"
#include "core/checks/settings.hpp"
#include "core/control/pdf_view/sync.hpp"
#include "core/control/pdf_view_check/client.hpp"
#include "core/control/session_join.hpp"

namespace checks::pdf_view {
using namespace control;
using control::pdf_view_check::Client;
namespace {

using Failure = std::unexpected<std::string>;
using control::pdf_view::Anchor;
using control::pdf_view::Controller;
using control::pdf_view::LeaseIdentity;
using control::pdf_view::State;

constexpr const char* kReleaseFailedText = "释放或恢复阅读位置失败";

Client client_of(const SessionJoin& joined) {
  return Client{joined.client, joined.tenant_id, joined.session_id, joined.connection_id_text,
                joined.lease_term_text};
}

Anchor with_y(Anchor anchor, double y) {
  anchor.point.y = y;
  return anchor;
}

}  // namespace

std::expected<void, std::string> run() {
  // Filled in the order of names: the first three go into the join settings, the last must parse
  // as a UUID.
  std::string values[4];
  const char* names[4] = {"WEXA_CLASSROOM_URL", "WEXA_VIEW_TENANT", "WEXA_VIEW_ROOM",
                          "WEXA_VIEW_INSTANCE"};
  for (int i = 0; i < 4; ++i) {
    auto value = checks::setting(names[i]);
    if (!value) return Failure(std::string("缺少测试参数 ") + names[i]);
    values[i] = std::move(*value);
  }
  const auto instance = base::Uuid::parse(values[3]);
  if (!instance) return Failure("素材编号无效");

  const JoinSettings settings{values[0], values[1], values[2], checks::observed_options()};
  auto teacher_join = join_session(settings, "teacher");
  if (!teacher_join) return Failure(teacher_join.error());
  auto student_join = join_session(settings, "student");
  if (!student_join) return Failure(student_join.error());
  const Client teacher = client_of(*teacher_join);
  const Client student = client_of(*student_join);
  // Taken from the student's own join, since the grant below names this participant and the queued
  // updates are made under this lease.
  const LeaseIdentity identity{student_join->participant_id, student_join->connection_id,
                               student_join->participant_version, student_join->lease_term};

  auto v0 = teacher.fetch(*instance);
  if (!v0) return Failure(v0.error());
  auto v1 = teacher.claim_control(*instance, v0->control_epoch, identity.participant_id);
  if (!v1) return Failure(v1.error());

  auto v2 = student.fetch(*instance);
  if (!v2) return Failure(v2.error());
  auto sync = control::pdf_view::validate_control(*v2);
  if (!sync) return Failure(sync.error());

  // Two positions that differ only in y; 0.9 is the later one, so it is what the student should
  // see from here on.
  const Anchor a1 = with_y(v1->anchor, 0.7);
  const Anchor a2 = with_y(v1->anchor, 0.9);
  // Both updates are made before either is sent, so u1 is answered while u2 is already waiting.
  auto u1 = sync->next_update(a1, identity, 0);
  if (!u1) return Failure(u1.error());
  auto u2 = sync->next_update(a2, identity, 0);
  if (!u2) return Failure(u2.error());

  auto v3 = student.update(*instance, *u1);
  if (!v3) return Failure(v3.error());
  if (auto taken = control::pdf_view::validate_state(*sync, *v3); !taken)
    return Failure(taken.error());
  // The answer to u1 must not pull the view back: the shown anchor is still a2, with y at 0.9.
  if (!(sync->shown_anchor(identity, 0) == a2)) return Failure("迟到确认回退了本地视野");

  auto v4 = student.update(*instance, *u2);
  if (!v4) return Failure(v4.error());
  if (auto taken = control::pdf_view::validate_state(*sync, *v4); !taken)
    return Failure(taken.error());
  if (sync->pending && Controller::held_by(sync->state.controller, identity, 0))
    return Failure("确认后仍保留待提交视野");

  // Sends u2 unchanged a second time; an answer equal to v4 shows that the retry made no new
  // revision.
  auto v5 = student.update(*instance, *u2);
  if (!v5) return Failure(v5.error());
  if (!(*v5 == *v4)) return Failure("重复提交创建了新版本");

  auto v6 = student.renew(*instance, v4->revision, v4->control_epoch);
  if (!v6) return Failure(v6.error());
  if (v6->revision <= v4->revision) return Failure("续租未更新版本");

  auto v7 = teacher.claim_control(*instance, v6->control_epoch, teacher_join->participant_id);
  if (!v7) return Failure(v7.error());

  // Clears the status of earlier exchanges, so only the answer to the stale update can count as
  // its refusal.
  checks::forget_status();
  auto stale = student.update(*instance, *u2);
  if (auto refused = checks::expect_http_refusal(stale, "旧控制者仍可写入"); !refused)
    return Failure(refused.error());

  // Claiming for nobody releases control, yet the last accepted anchor, a2, has to remain.
  auto v8 = teacher.claim_control(*instance, v7->control_epoch, std::nullopt);
  if (!v8) return Failure(v8.error());
  if (v8->controller || !(v8->anchor == a2)) return Failure(kReleaseFailedText);

  auto v9 = student.fetch(*instance);
  if (!v9) return Failure(v9.error());
  if (!(*v9 == *v8)) return Failure(kReleaseFailedText);

  checks::print_line(kPdfViewSmokeOk);
  return {};
}

}  // namespace checks::pdf_view
