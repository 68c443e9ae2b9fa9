#pragma once
#include <string_view>

#include "core/base/json.hpp"

// Whole-document questions the realtime client asks outside the operation rules: whether a
// document from outside the running class may replace the current one, the bounded ledger of
// receipts, and the summary of one write for diagnostics.
namespace realtime {

inline constexpr std::size_t kMaxReceipts = 2048;

// Whether the value has the full shape of a classroom document of `room` (JSON equality).
bool is_valid_document(const base::json::Json& value, const base::json::Json& room);

// Keeps the receipt under key and appends key to "receiptOrder", trimming the oldest keys (and
// their receipts, removed by swap) beyond kMaxReceipts.
void record_receipt(base::json::Json& document, std::string_view key, base::json::Json receipt);

// {"kind", "action", "object", "objectState", "authorRole", "expectedObjectRevision", "points",
// "textLength", "font", "numbers"} of one submitted write.
base::json::Json describe_write(const base::json::Json& document, std::string_view author,
                                std::string_view path, const base::json::Json& body);

}  // namespace realtime
