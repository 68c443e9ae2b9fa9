#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/clock.hpp"
#include "core/base/json.hpp"
#include "core/realtime/document/id_index.hpp"
#include "core/realtime/document/version.hpp"

// The classroom document: each client's replica of a class's shared state, changed only by the
// committed operations it applies, all or nothing.
namespace realtime::document {

using Json = base::json::Json;
class Edit;

class Document {
 public:
  Document();
  explicit Document(Json value);
  // A copy keeps no journals: they point into the original.
  Document(const Document& other);
  Document& operator=(const Document& other);
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  const Json& value() const { return value_; }
  // Puts the value into `slot` while `use` runs and takes it back after, so that a message that
  // carries the whole document (a snapshot) is written without a copy of it. The containers keep
  // their storage, so what the document keeps about them stays valid; `use` must not touch the
  // document.
  template <class Use>
  void lend(Json& slot, Use&& use) {
    slot.swap(value_);
    struct Back {
      Json& slot;
      Json& value;
      ~Back() { slot.swap(value); }
    } back{slot, value_};
    use();
  }
  // The document as an immutable version for other threads, sharing with the version before
  // what did not change since.
  const std::shared_ptr<const Version>& version();
  // Changes whenever the value may have changed; equal generations mean equal values (copies
  // keep theirs), so a reader can tell that a copy it made is still current.
  std::uint64_t generation() const { return generation_; }
  // Length of the document's compact text, kept by apply (worked out when it is not).
  std::size_t text_size();
  // The realtime client's own bookkeeping (participants, receipts) made through the journal:
  // what apply keeps about the document stays valid.
  void change(const std::function<void(Edit&)>& make);
  // Keeps an operation's receipt under key, the newest kMaxReceipts (realtime/checks.hpp) in
  // "receiptOrder"; byte-identical to realtime::record_receipt, without losing the kept length.
  void record_receipt(std::string_view key, Json receipt);
  // The receipt kept under key, found through the index rather than a walk of the receipts;
  // nothing when none is kept.
  const Json* receipt(std::string_view key);
  // Whether the snapshot event of this document with these connections fits one event; the
  // encoder's refusal text otherwise.
  std::expected<void, std::string> fits_snapshot(const Json& connections);

  // A point to roll back to: from here every change's journal is kept until settle(), so that a
  // group of commits is undone exactly without copying the document.
  std::size_t mark();
  // Undoes every change since the mark, newest first.
  void rollback(std::size_t mark);
  // Drops the kept journals: the changes stay.
  void settle();
  // Drops the journals before the mark: those changes stay for good, the later ones can still be
  // rolled back, to marks taken after it less `mark`.
  void forget(std::size_t mark);
  // The same bookkeeping made directly. What apply remembers about the document is dropped and
  // worked out again by the next apply.
  Json& edit_value() {
    generation_ = next_generation();
    text_size_.reset();
    index_.reset();
    index_built_ = false;
    compressed_.reset();
    log_.whole = true;
    settle();
    return value_;
  }

 private:
  void prepare();
  static std::uint64_t next_generation();
  // Whether the snapshot event of a document of document_size text bytes, `added` of them new
  // since the last measure, fits one event; measures the whole event only when the kept bound
  // comes near the limit.
  std::expected<void, std::string> check_snapshot(std::size_t document_size, std::size_t added,
                                                  const Json& connections);
  // Keeps the journal when a mark is open.
  void keep(std::unique_ptr<Edit> tx);

  friend std::expected<Json, std::string> apply(Document&, std::string_view, std::string_view,
                                                const Json&, std::string_view, const Json&);
  Json value_;
  // Length of value_'s compact text, kept up to date by apply so that the size limit of a
  // snapshot event is checked without writing the document out.
  std::optional<std::size_t> text_size_;
  // The ids in use, kept up to date by apply (built at its first use).
  std::optional<IdIndex> index_;
  bool index_built_ = false;
  // An upper bound of the snapshot event's compressed length: the length last measured, and the
  // text put in since (a value added to deflate's input costs at most its own bound).
  std::optional<std::size_t> compressed_;
  std::size_t added_since_measure_ = 0;
  bool measured_now_ = false;
  bool keeping_ = false;
  std::vector<std::unique_ptr<Edit>> journals_;
  ChangeLog log_{.touched = {}, .whole = true};
  std::shared_ptr<const Version> version_;
  std::uint64_t version_generation_ = 0;
  std::uint64_t generation_ = next_generation();
};

// A new document from the "snapshot" member of a join answer. Never fails.
Document from_snapshot(const Json& snapshot);

// "sequence" as a decimal-text counter (0 when missing or malformed).
std::uint64_t sequence(const Json& document);

// Applies one committed operation. On success gives the operation's reply; on failure the
// document is left byte-identical and the Chinese failure text is given.
std::expected<Json, std::string> apply(Document& document, std::string_view author,
                                       std::string_view path, const Json& body, std::string_view at,
                                       const Json& connections);

// A copy of "scene" with the receipt-time members added for the clock's wall-clock time now;
// the document is not changed.
Json add_receipt_times(const Json& document, const base::Clock& clock = base::system_clock());
// The same for a document's "scene" and "removed" given apart, at a time in ms since 1970.
Json add_receipt_times(Json scene, const Json& removed, std::int64_t now_unix_ms);
// Sets the time members of a scene made by add_receipt_times to the clock's time now.
void stamp_receipt_times(Json& scene, const base::Clock& clock);

// The scene commit: S into "sequence" and then "scene"."revision" (made an object when it is not).
void commit_scene(Json& document, std::string_view next);

// The snapshot event {"type": "snapshot", "document", "connections"}.
Json snapshot_event(const Json& document, const Json& connections);

}  // namespace realtime::document
