// The library's self-check: ten steps a teacher would take on a course's library, each checked
// against what the view then holds. The product check runs them after it opened the library.
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "core/base/uuid.hpp"
#include "desktop/gui/app/context_impl.hpp"
#include "desktop/library/draft.hpp"
#include "desktop/library/library_view.hpp"
#include "desktop/native/web_page.hpp"

namespace library {

namespace {

using Cx = LibraryView::Cx;

// The fixture pages of the web variant, on a host reserved for tests.
// The page host shows its built-in page for this address under the web scene test, so that
// the preview and the class never go to the network for it.
constexpr std::string_view kFixtureAddress = native::kWebFixtureAddress;
constexpr const char* kDeleteMeAddress = "https://pelu-web-selftest.invalid/delete-me";
constexpr const char* kRenamed = "改名后的素材";
constexpr const char* kLinkToDelete = "待删除网页";
constexpr const char* kGoal = "复习上节课的颜色词";
constexpr const char* kNote = "未点击应用也必须保存的教师笔记";

// Thrown by the checks below and caught in run_library_fixture_step, which hands the text back as
// its error.
struct CheckFailed {
  std::string text;
};

// Both sides share one type that fmt can print, which is why callers wrap string views and
// literals in std::string.
template <class T>
void expect_equal(const T& found, const T& wanted, const char* what) {
  if (found != wanted)
    throw CheckFailed{fmt::format("{}: found {}, expected {}", what, found, wanted)};
}

void set_text(const gui::Entity<TextInput>& input, std::string_view text, Cx& cx) {
  cx.update(input, [&](TextInput& t, TextInput::Cx& c) { t.set_text(text, c); });
}

// The reference leads into the loaded list, in its loaded order and untouched by the search. Steps
// that go on to change the library take a copy.
const Asset& first_asset(const LibraryView& view) {
  if (!view.catalogue.library || view.catalogue.library->assets.empty())
    throw CheckFailed{"no material in the library"};
  return view.catalogue.library->assets.front();
}

// Gives the draft itself, so a step can change items behind the view's back; ask again after an
// edit rather than keeping the reference.
Preparation& open_draft(LibraryView& view) {
  if (!view.editor.draft) throw CheckFailed{"no preparation open"};
  return *view.editor.draft;
}

const Item& first_item(LibraryView& view) {
  Preparation& draft = open_draft(view);
  if (draft.items.empty()) throw CheckFailed{"no item in the preparation"};
  return draft.items.front();
}

// "A:温故 B:新知": ids and stages, for equality messages.
std::string items_text(const Preparation& draft) {
  std::string out;
  for (const Item& item : draft.items) {
    if (!out.empty()) out += " ";
    out += item.id + ":" + std::string(stage_name(item.stage));
  }
  return out;
}

std::string names_text(const LibraryView& view) {
  std::string out;
  if (view.catalogue.library)
    for (const Asset& asset : view.catalogue.library->assets) {
      if (!out.empty()) out += ", ";
      out += "\"" + asset.name + "\"";
    }
  return out;
}

bool has_name(const LibraryView& view, std::string_view name) {
  if (!view.catalogue.library) return false;
  for (const Asset& asset : view.catalogue.library->assets)
    if (asset.name == name) return true;
  return false;
}

// Adds the material that the later steps expect at the front of the list: a web link in the web
// variant, otherwise an upload of the file named by the environment. Either way the result arrives
// only when the task finishes.
void add_fixture(LibraryView& view, Cx& cx) {
  if (std::getenv("WEXA_WEB_SCENE_TEST")) {
    set_text(view.adding.link_name, "网页课堂", cx);
    set_text(view.adding.link_url, kFixtureAddress, cx);
    view.save_web_link(cx);
    return;
  }
  const char* path = std::getenv("WEXA_MATERIAL_FIXTURE");
  if (!path) throw CheckFailed{"material fixture: WEXA_MATERIAL_FIXTURE is not present"};
  view.upload_paths({path}, cx);
}

void edit_preparation(LibraryView& view, Cx& cx) {
  // A copy, since the moves below reorder and change the items it came from.
  const Item first = first_item(view);
  // The step before added the material to the review stage.
  expect_equal(std::string(stage_name(first.stage)), std::string(stage_name(LessonStage::review)),
               "the first item's stage");
  std::string stages;
  for (const auto& stage : open_draft(view).stages)
    stages += fmt::format("({}, {})", word(stage.kind), stage.minutes);
  // The four default lengths add up to 5 + 9 + 22 + 9 = 45 minutes.
  expect_equal(stages, std::string("(warmup, 5)(review, 9)(teach, 22)(wrapup, 9)"),
               "the new preparation's stages");

  // A second item in the next stage shows where a crossing item lands. It needs its own id, since
  // moves and removals find items by id, and going at the end keeps the list in stage order.
  Item copy = first;
  copy.id = base::Uuid::new_v4().to_string();
  copy.stage = LessonStage::teach;
  open_draft(view).items.push_back(copy);
  const std::string a = std::string(stage_name(LessonStage::teach));
  const std::string r = std::string(stage_name(LessonStage::review));
  // The item is the only one in review, so it crosses to teach and must stand before the copy, not
  // after it.
  view.move_item_step(first.id, false, cx);
  expect_equal(items_text(open_draft(view)), first.id + ":" + a + " " + copy.id + ":" + a,
               "items after moving the first down");
  // Nothing stands above it in teach, so it goes back to review and the order stays the same.
  view.move_item_step(first.id, true, cx);
  expect_equal(items_text(open_draft(view)), first.id + ":" + r + " " + copy.id + ":" + a,
               "items after moving the first up");
  // Taken out again so that the save holds the one real item.
  remove_item(open_draft(view).items, copy.id);

  // Takes review from 9 to 12 minutes, the number check_saved expects.
  for (int i = 0; i < 3; ++i) view.change_minutes(LessonStage::review, 1, cx);  // "＋" thrice
  view.edit_goal(LessonStage::review, cx);
  // Neither finish_goal nor finish_note is called in this step, so goal and note sit only in their
  // inputs and the save has to collect them.
  set_text(view.editor.goal, kGoal, cx);
  view.catalogue.selected =
      view.catalogue.library && !view.catalogue.library->assets.empty()
          ? std::optional<std::string>(view.catalogue.library->assets.front().id)
          : std::nullopt;
  // An active search must not disturb the later steps, which read the whole list rather than the
  // visible part.
  set_text(view.catalogue.search, "课堂", cx);
  set_text(view.editor.title, "真实备课界面 🪴", cx);
  // Set directly instead of through select_note_item, so the note typed next belongs to this item.
  view.editor.editing_note = first.id;
  set_text(view.editor.note, kNote, cx);
  if (!view.editor.dirty(cx.app())) throw CheckFailed{"assertion failed: self.dirty(cx)"};
  view.save_preparation(cx);
  // run_task locks the inputs before it returns, so a title still enabled here means the save
  // never started.
  if (cx.read(view.editor.title).is_enabled())
    throw CheckFailed{"assertion failed: !self.title.read(cx).is_enabled()"};
}

void check_saved(LibraryView& view, Cx& cx) {
  const Item& first = first_item(view);
  expect_equal(first.teacher_note.value_or("<none>"), std::string(kNote), "the first item's note");
  const auto& stages = open_draft(view).stages;
  const auto review =
      std::ranges::find(stages, LessonStage::review, &model::preparation::Stage::kind);
  if (review == stages.end()) throw CheckFailed{"no review stage"};
  // The 12 minutes are the default 9 plus the three steps of one minute, and the goal is the text
  // that was left in its input.
  expect_equal(fmt::format("({}, {}, {})", word(first.stage), review->minutes,
                           review->goal.value_or("<none>")),
               fmt::format("(review, 12, {})", kGoal), "the review stage as saved");
  // Publishing refuses a draft with unsaved changes, so this also needs the save to have left the
  // editor unchanged.
  view.publish_preparation(cx);
}

void open_first(LibraryView& view, Cx& cx) {
  const Asset asset = first_asset(view);
  // Web materials are let off the picture check. For the others a missing entry means the picture
  // was never asked for, and a null one that none could be made; both fail.
  if (asset.kind != "web_package" && asset.kind != "web_link") {
    if (!asset.current_version_id) throw CheckFailed{"the first material has no current version"};
    const auto picture = view.catalogue.thumbnails.find(*asset.current_version_id);
    if (picture == view.catalogue.thumbnails.end() || !picture->second)
      throw CheckFailed{fmt::format("no card picture for the {} just uploaded", asset.kind)};
  }
  view.open_viewer(asset, cx);
}

void check_viewer_then_rename(LibraryView& view, Cx& cx) {
  // The viewer was opened in the step before and must have finished loading by now.
  if (!view.preview.viewer) throw CheckFailed{"preview layer"};
  const Shown& shown = view.preview.viewer->shown;
  if (std::holds_alternative<shown::Loading>(shown) || std::holds_alternative<shown::Failed>(shown))
    throw CheckFailed{"assertion failed: !matches!(shown, Shown::Loading | Shown::Failed(_))"};
  // Pages count from 0, so one turn from the first page must give page 1; a PDF of one page has
  // nothing to turn.
  if (const auto* pdf = std::get_if<shown::Pdf>(&shown); pdf && pdf->document.pages.size() > 1) {
    view.turn_viewer_page(1, cx);
    // Looked up again, because turning the page may have replaced the viewer or what it shows.
    const auto* turned =
        view.preview.viewer ? std::get_if<shown::Pdf>(&view.preview.viewer->shown) : nullptr;
    if (!turned || turned->page != 1)
      throw CheckFailed{
          "assertion failed: matches!(self.viewer.as_ref().unwrap().shown, Shown::Pdf(_, 1, _))"};
  }
  view.close_viewer(cx);
  const Asset asset = first_asset(view);
  // The material is used by the open preparation, so the request must end in an error that says to
  // remove it there first, without opening the dialog.
  view.request_delete(asset, cx);
  if (view.adding.dialog || !view.task.status_error ||
      view.task.status.find("先从备课中移除") == std::string::npos)
    throw CheckFailed{view.task.status};
  // The one expected error, cleared so that the view can settle.
  view.task.status_error = false;
  // The spaces around the name are there to be trimmed: the next step looks for the exact name
  // without them.
  set_text(view.adding.asset_name, std::string("  ") + kRenamed + " ", cx);
  // Puts the dialog up as if the teacher had opened it; the next step checks that the rename
  // closed it.
  view.adding.dialog = dialog::Rename{asset};
  view.rename_asset(asset, cx);
}

void check_rename_then_link(LibraryView& view, Cx& cx) {
  if (view.adding.dialog) throw CheckFailed{"assertion failed: self.dialog.is_none()"};
  if (!has_name(view, kRenamed)) throw CheckFailed{"rename not listed: " + names_text(view)};
  // This link stays out of the preparation, so that deleting it can go through.
  set_text(view.adding.link_name, kLinkToDelete, cx);
  set_text(view.adding.link_url, kDeleteMeAddress, cx);
  view.save_web_link(cx);
}

void delete_link(LibraryView& view, Cx& cx) {
  const Asset* link = nullptr;
  if (view.catalogue.library)
    for (const Asset& asset : view.catalogue.library->assets)
      if (asset.name == kLinkToDelete) {
        link = &asset;
        break;
      }
  if (!link) throw CheckFailed{"the added link"};
  // The pointer leads into the loaded list, which a reload replaces, so the calls below work on a
  // copy.
  const Asset copy = *link;
  // In contrast to the material in use, this one must bring up the delete dialog, and for this
  // very asset.
  view.request_delete(copy, cx);
  const auto* asked =
      view.adding.dialog ? std::get_if<dialog::Delete>(&*view.adding.dialog) : nullptr;
  if (!asked || asked->asset.id != copy.id)
    throw CheckFailed{
        "assertion failed: matches!(&self.dialog, Some(Dialog::Delete(a)) if a.id == link.id)"};
  view.delete_asset(copy, cx);
}

void finish(LibraryView& view, Cx& cx) {
  // Checks both sides: the link is gone and the renamed material is still there.
  if (has_name(view, kLinkToDelete) || !has_name(view, kRenamed))
    throw CheckFailed{"after delete: " + names_text(view)};
  view.close_library(cx);
}

}  // namespace

// Steps build on the state the earlier ones left, so they run in order from 0 to 9. The caller has
// to let the view settle in between, since run_task ignores a call while another task is running.
std::expected<void, std::string> run_library_fixture_step(LibraryView& view, unsigned step,
                                                          Cx& cx) {
  // A wrong step number is a mistake in the caller, not a failed check, so it stops the program.
  if (step > 9) {
    std::fprintf(stderr, "library check: step %u does not exist\n", step);
    std::abort();
  }
  try {
    switch (step) {
      case 0:
        add_fixture(view, cx);
        break;
      case 1:
        // No id is given, which asks for the new preparation that the next steps fill.
        view.choose_preparation(std::nullopt, cx);
        break;
      case 2:
        view.add_asset_to_stage(first_asset(view), LessonStage::review, cx);
        break;
      case 3:
        edit_preparation(view, cx);
        break;
      case 4:
        check_saved(view, cx);
        break;
      case 5:
        open_first(view, cx);
        break;
      case 6:
        check_viewer_then_rename(view, cx);
        break;
      case 7:
        check_rename_then_link(view, cx);
        break;
      case 8:
        delete_link(view, cx);
        break;
      case 9:
        finish(view, cx);
        break;
    }
  } catch (const CheckFailed& failed) {
    // Redraws after a failure too, since the step may have changed the view before it failed.
    cx.notify();
    return std::unexpected(failed.text);
  }
  cx.notify();
  return {};
}

}  // namespace library
