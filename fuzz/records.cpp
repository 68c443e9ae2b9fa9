// The record reader through its three front ends. For every record type the text is read in
// memory, as a stream fed one byte at a time, in pieces of a size taken from the input, and at
// once: all four give the same record or the same refusal, byte position and all. Text that
// parses as JSON is also read as a value, which agrees with the text reader of its compact
// form; a text the in-memory reader accepts is accepted as a value with the same record.
#include <optional>
#include <string>
#include <utility>

#include "core/base/json.hpp"
#include "core/model/assets.hpp"
#include "core/model/board.hpp"
#include "core/model/ink.hpp"
#include "core/model/menus.hpp"
#include "core/model/pdf_view.hpp"
#include "core/model/preparation.hpp"
#include "core/model/preparation_snapshot.hpp"
#include "core/model/service/class_entry.hpp"
#include "core/model/service/grant.hpp"
#include "core/model/service/local_files.hpp"
#include "core/model/service/page.hpp"
#include "core/model/service/sign_in.hpp"
#include "core/model/study.hpp"
#include "core/model/uint63.hpp"
#include "support.hpp"

namespace {

using namespace model;

std::string outcome(const auto& result) {
  return result ? std::string("a record") : result.error().text();
}

template <class Result>
void same(const Result& a, const Result& b, const char* property) {
  if (!(a == b)) fuzz::broken(property, outcome(a) + " / " + outcome(b));
}

// The input as the readers see it: the text, a piece size for the stream, and the JSON value it
// parses to (if any) with that value's compact text.
struct Input {
  std::string_view text;
  std::size_t chunk;
  std::optional<base::json::Json> value;
  std::string compact;
};

template <class Read>
void agree(const Input& input, Read read) {
  const std::string_view text = input.text;
  const auto slice = read.slice(text);
  wire::ChunkedText bytewise(text, 1);
  same(slice, read.stream(bytewise), "stream fed by bytes agrees with the slice");
  wire::ChunkedText pieces(text, input.chunk);
  same(slice, read.stream(pieces), "stream fed in pieces agrees with the slice");
  wire::ChunkedText whole(text, text.size() + 1);
  same(slice, read.stream(whole), "stream fed at once agrees with the slice");

  if (!input.value) return;
  const auto as_value = read.value(*input.value);
  auto compact = read.slice(input.compact);
  if (!compact) compact.error().offset = wire::ReadError::npos;
  same(as_value, compact, "the value reads as its compact text");
  if (slice) {
    if (!as_value) fuzz::broken("an accepted text is accepted as a value", outcome(as_value));
    fuzz::expect(*as_value == *slice, "the value gives the text's record");
  }
}

template <class T>
struct Front {
  static auto slice(std::string_view text) { return wire::from_slice<T>(text); }
  static auto stream(wire::ByteStream& s) { return wire::from_reader<T>(s); }
  static auto value(const base::json::Json& v) { return wire::from_value<T>(v); }
};
struct Uint63Front {
  static auto slice(std::string_view text) { return uint63::from_slice(text); }
  static auto stream(wire::ByteStream& s) { return uint63::from_reader(s); }
  static auto value(const base::json::Json& v) { return uint63::from_value(v); }
};

template <class... T>
void agree_all(const Input& input) {
  (agree(input, Front<T>{}), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input{fuzz::text_of(data, size), 2 + size % 7, {}, {}};
  if (auto value = base::json::parse(input.text)) {
    input.compact = base::json::dump(*value);
    input.value = std::move(value);
  }
  agree(input, Uint63Front{});
  agree_all<assets::Asset, assets::Upload, board::Placement, board::Playback, board::Material,
            board::Snapshot, ink::Point, ink::Head, menus::Title, menus::Target, menus::Item,
            pdf_view::Point, pdf_view::Anchor, pdf_view::Controller, pdf_view::State,
            pdf_view::Viewport, preparation::Stage, preparation::Source, preparation::Item,
            preparation_snapshot::Item, preparation_snapshot::Snapshot>(input);
  agree_all<study::Counts, study::Literacy, study::Char, study::LiteracyTest, study::LiteracyDetail,
            study::Lesson, study::Entry, study::GuestEntry>(input);
  agree_all<service::User, service::Membership, service::PendingInvitation, service::Account,
            service::Enrollment, service::CourseMember, service::Person, service::Student,
            service::QuickClass, service::About, service::ClassStage, service::Course,
            service::RelayFields, service::Grant, service::Saved, service::Kept,
            service::CoursePage, service::LessonPage, service::CourseMemberPage, service::AssetPage,
            service::Configuration, service::Discovery, service::Token, service::Tokens,
            service::Challenge>(input);
  return 0;
}
