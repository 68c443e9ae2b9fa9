#pragma once
// The shared PDF view self-check: a teacher hands the reading position of one PDF of a running
// class to a student, who scrolls ahead of the confirmations; renewal, transfer and release
// follow, each checked against what the protocol demands.
#include <expected>
#include <string>

namespace checks::pdf_view {

inline constexpr const char* kPdfViewSmokeOk =
    "PDF_VIEW_SMOKE_OK: grant, optimistic scroll, commit, retry, renew, transfer, release, restore";

// Reads WEXA_CLASSROOM_URL, WEXA_VIEW_TENANT, WEXA_VIEW_ROOM and WEXA_VIEW_INSTANCE, in that
// order; prints its result line on success.
std::expected<void, std::string> run();

}  // namespace checks::pdf_view
