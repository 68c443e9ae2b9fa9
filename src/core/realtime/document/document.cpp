/*
 * Holds a classroom document together with facts derived from it: its text length, an id index, a
 * bound on its compressed size and a shared version. Changes run through an Edit, which records
 * how to undo them; apply refuses and undoes an operation whose snapshot event would not fit,
 * while change makes internal edits without that test. Kept Edits form a stack, so a caller takes
 * a mark, applies, then either rolls back to the mark or settles. Each change takes a new
 * generation number, which tells version() that its cached result is stale.
 */
#include "core/realtime/document/document.hpp"

#include <algorithm>
#include <atomic>

#include "core/base/rfc3339.hpp"
#include "core/literacy/filters.hpp"
#include "core/realtime/checks.hpp"
#include "core/realtime/document/edit.hpp"
#include "core/realtime/document/operation.hpp"
#include "core/realtime/document/queries.hpp"
#include "core/realtime/queue_event.hpp"

namespace realtime::document {
namespace {

// Together with a closing brace these pieces give the same members in the same order as
// snapshot_event, so the event's length can be added up without building it. A change to one must
// be made in the other.
constexpr std::string_view kEventHead = R"({"type":"snapshot","document":)";
constexpr std::string_view kEventMiddle = R"(,"connections":)";
// How near the compression limit the kept bound may come before the whole event is measured.
constexpr std::size_t kBoundSlack = 65'536;

}  // namespace

// The sequence starts at "0", so the first accepted operation commits as "1". Session and
// participants are copied from the snapshot, and a missing one becomes null.
Document from_snapshot(const Json& snapshot) {
  const Json& session = member_or_null(snapshot, "session");
  Json document = Json::object();
  document["room"] = member_or_null(session, "id");
  document["sequence"] = "0";
  document["session"] = session;
  document["participants"] = member_or_null(snapshot, "participants");
  document["hands"] = Json::array();
  document["rewards"] = Json::array();
  document["messages"] = Json::array();
  Json scene = Json::object();
  scene["revision"] = "0";
  scene["materials"] = Json::array();
  scene["liveVideos"] = Json::array();
  scene["ink"] = Json::array();
  scene["texts"] = Json::array();
  document["scene"] = std::move(scene);
  document["inkContent"] = Json::object();
  document["removed"] = Json::object();
  document["receipts"] = Json::object();
  document["receiptOrder"] = Json::array();
  return Document(std::move(document));
}

Document::Document() = default;
Document::Document(Json value) : value_(std::move(value)) {}
// The kept journals and the keeping state are left out: they belong to edits of the source's own
// value, so a mark taken on the source means nothing on the copy.
Document::Document(const Document& other)
    : value_(other.value_),
      text_size_(other.text_size_),
      index_(other.index_),
      index_built_(other.index_built_),
      compressed_(other.compressed_),
      added_since_measure_(other.added_since_measure_),
      version_(other.version_),
      version_generation_(other.version_generation_),
      generation_(other.generation_) {}
Document& Document::operator=(const Document& other) {
  // Copies first and then moves, so an exception during the copy leaves the target as it was.
  if (this != &other) *this = Document(other);
  return *this;
}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

// Builds on the previous version and the logged edits only when the generation has moved, so
// several changes between two calls end up in one new version. The log is cleared because the new
// version already covers it.
const std::shared_ptr<const Version>& Document::version() {
  if (!version_ || version_generation_ != generation_) {
    version_ = Version::next(version_, value_, log_);
    log_.clear();
    version_generation_ = generation_;
  }
  return version_;
}

// Starts keeping Edits and returns the current depth of the stack. Without a mark, keep drops each
// Edit and the change can no longer be rolled back.
std::size_t Document::mark() {
  keeping_ = true;
  return journals_.size();
}

void Document::keep(std::unique_ptr<Edit> tx) {
  if (keeping_) journals_.push_back(std::move(tx));
}

void Document::rollback(std::size_t mark) {
  if (journals_.size() <= mark) return;
  // Newest first, because each Edit can only be undone on the document as it stood right after
  // that Edit.
  while (journals_.size() > mark) {
    journals_.back()->undo();
    journals_.pop_back();
  }
  // Rare (a refused commit or a failed save): what apply keeps is worked out again.
  generation_ = next_generation();
  text_size_.reset();
  index_built_ = false;
  compressed_.reset();
}

void Document::settle() {
  journals_.clear();
  keeping_ = false;
}

// Gives up the oldest journals, so those changes can no longer be undone. The rest move down: with
// five kept, forget(3) leaves two, and a position that was 4 is now 1, so callers must lower the
// marks they still hold.
void Document::forget(std::size_t mark) {
  const std::size_t dropped = std::min(mark, journals_.size());
  journals_.erase(journals_.begin(), journals_.begin() + static_cast<std::ptrdiff_t>(dropped));
}

std::expected<void, std::string> Document::check_snapshot(std::size_t document_size,
                                                          std::size_t added,
                                                          const Json& connections) {
  measured_now_ = false;
  const std::string connections_text = base::json::dump(connections);
  // The final 1 is the closing brace of the event.
  const std::size_t event_size =
      kEventHead.size() + document_size + kEventMiddle.size() + connections_text.size() + 1;
  return event_fits_empty_queue(event_size, [&]() -> std::optional<std::size_t> {
    // Adds to the last measured length a bound for all text added since and the connections at
    // full, uncompressed length. Removed text is not subtracted, so the estimate errs on the high
    // side. If it stays at least kBoundSlack below the limit, the costly compression is skipped.
    if (compressed_) {
      const std::size_t bound = *compressed_ +
                                compressed_length_bound(added_since_measure_ + added) +
                                connections_text.size();
      if (bound + kBoundSlack <= kMaxEventCompressedBytes) return bound;
    }
    CompressedLength compressed;
    compressed.write(kEventHead);
    compressed.write_json(value_);
    compressed.write(kEventMiddle);
    compressed.write(connections_text);
    compressed.write("}");
    auto length = compressed.finish();
    // The measured length covers the document as it stands, pending change included, so the count
    // of added text restarts at zero. measured_now_ lets apply know this.
    compressed_ = length;
    added_since_measure_ = 0;
    measured_now_ = true;
    return length;
  });
}

std::uint64_t Document::next_generation() {
  // One counter serves all documents, so two documents never draw the same number. Relaxed order
  // is enough because only uniqueness matters.
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Must run before an Edit is made, since the new text length is worked out from the old one. The
// separate index_built_ flag is needed because index_ may be empty even after a build.
void Document::prepare() {
  if (!index_built_) {
    index_ = IdIndex::build(value_);
    index_built_ = true;
  }
  if (!text_size_) text_size_ = Edit::text_size(value_);
}

void Document::change(const std::function<void(Edit&)>& make) {
  generation_ = next_generation();
  prepare();
  auto tx = std::make_unique<Edit>(value_);
  tx->track(index_ ? &*index_ : nullptr);
  tx->log(&log_);
  make(*tx);
  // The sum is signed because an edit can shrink the text: 1000 with a change of -40 gives 960.
  text_size_ =
      static_cast<std::size_t>(static_cast<std::int64_t>(*text_size_) + tx->text_size_change());
  added_since_measure_ += tx->added_text();
  if (tx->index_lost()) index_built_ = false;
  keep(std::move(tx));
}

void Document::record_receipt(std::string_view key, Json receipt) {
  if (!value_.is_object()) return;
  change([&](Edit& tx) {
    Json& doc = tx.document();
    Json& order = tx.list_member(doc, "receiptOrder");
    Json& receipts = tx.object_member(doc, "receipts");
    tx.set(receipts, key, std::move(receipt));
    tx.push(order, std::string(key));
    // Trims from the front, where the oldest key stands, and removes the receipt along with its
    // key so that the two members stay in step. An entry that is not a string names no receipt and
    // is just dropped.
    while (order.size() > realtime::kMaxReceipts) {
      if (order[0].is_string()) {
        const std::string oldest = order[0].get<std::string>();
        tx.remove(receipts, oldest);
      }
      tx.erase(order, 0);
    }
  });
}

const Json* Document::receipt(std::string_view key) {
  const Json* receipts = base::json::member(value_, "receipts");
  if (receipts == nullptr || !receipts->is_object()) return nullptr;
  prepare();
  if (!index_) return base::json::member(*receipts, key);
  const auto found = index_->receipts.find(std::string(key));
  if (found == index_->receipts.end()) return nullptr;
  const auto& members = receipts->get_ref<const Json::object_t&>();
  // The indexed position is only a hint: it is used if it is in range and the name there matches,
  // otherwise the key is searched for. The returned pointer leads into the document, so a later
  // change may invalidate it.
  if (found->second < members.size()) {
    const auto& [name, value] = *(members.begin() + static_cast<std::ptrdiff_t>(found->second));
    if (name == key) return &value;
  }
  return base::json::member(*receipts, key);
}

std::size_t Document::text_size() {
  if (!text_size_) text_size_ = Edit::text_size(value_);
  return *text_size_;
}

std::expected<void, std::string> Document::fits_snapshot(const Json& connections) {
  prepare();
  return check_snapshot(*text_size_, 0, connections);
}

std::uint64_t sequence(const Json& document) {
  return base::json::counter_or_zero(member_or_null(document, "sequence"));
}

Json snapshot_event(const Json& document, const Json& connections) {
  Json event = Json::object();
  event["type"] = "snapshot";
  event["document"] = document;
  event["connections"] = connections;
  return event;
}

std::expected<Json, std::string> apply(Document& document, std::string_view author,
                                       std::string_view path, const Json& body, std::string_view at,
                                       const Json& connections) {
  // Taken before the outcome is known, so even a refused operation makes version() build again.
  document.generation_ = Document::next_generation();
  document.prepare();
  auto tx = std::make_unique<Edit>(document.value_);
  tx->track(document.index_ ? &*document.index_ : nullptr);
  tx->log(&document.log_);
  // An operation that replaced a container the index covers leaves it behind: build it again.
  const auto settle_index = [&] {
    if (tx->index_lost()) document.index_built_ = false;
  };
  Reply reply = apply_operation(*tx, author, path, body, at, connections);
  if (!reply) {
    // text_size_ needs no repair here, as it is assigned only after the operation has been
    // accepted.
    tx->undo();
    settle_index();
    return reply;
  }
  // The snapshot event's text length, from the kept length of the document and its change, and
  // its compressed length from the kept bound: the event is written out only when neither
  // settles the compression limit.
  const auto document_size = static_cast<std::size_t>(
      static_cast<std::int64_t>(*document.text_size_) + tx->text_size_change());
  auto fits = document.check_snapshot(document_size, tx->added_text(), connections);
  if (!fits) {
    tx->undo();
    settle_index();
    // A length measured with the refused change in it bounds nothing once it is undone.
    if (document.measured_now_) document.compressed_.reset();
    return std::unexpected(std::move(fits.error()));
  }
  // A fresh measurement already includes this operation's text; adding it again would count it
  // twice and push the bound up for nothing.
  if (!document.measured_now_) document.added_since_measure_ += tx->added_text();
  document.text_size_ = document_size;
  settle_index();
  document.keep(std::move(tx));
  return reply;
}

void commit_scene(Json& document, std::string_view next) {
  Edit tx(document);
  commit_scene(tx, std::string(next));
}

namespace {

// Writes one instant in two forms, as UTC text and as milliseconds, so the fields cannot disagree.
void stamp_at(Json& scene, std::int64_t now_unix_ms) {
  scene["serverTime"] = base::rfc3339::format_utc(now_unix_ms);
  scene["_serverAtReceiptMs"] = now_unix_ms;
  scene["_receiptTimeMs"] = now_unix_ms;
}

}  // namespace

void stamp_receipt_times(Json& scene, const base::Clock& clock) {
  stamp_at(scene, clock.unix_ms());
}

// Works on its own copy of the scene and replaces anything but an object with an empty one.
// _removedPictures is always written, as an empty array when removed is null.
Json add_receipt_times(Json scene, const Json& removed, std::int64_t now_unix_ms) {
  if (!scene.is_object()) scene = Json::object();
  stamp_at(scene, now_unix_ms);
  scene["_serverUncertaintyMs"] = 500;
  Json pictures = Json::array();
  if (!removed.is_null()) {
    for (auto& id : literacy::roster_entry_participant(removed)) pictures.push_back(std::move(id));
  }
  scene["_removedPictures"] = std::move(pictures);
  return scene;
}

Json add_receipt_times(const Json& document, const base::Clock& clock) {
  return add_receipt_times(member_or_null(document, "scene"), member_or_null(document, "removed"),
                           clock.unix_ms());
}

}  // namespace realtime::document
