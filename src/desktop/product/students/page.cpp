/*
 * Runs the roster loads of one page. load takes a generation from the slot and spawns roster_task,
 * which fetches in the background and brings the result back through a weak handle to apply; apply
 * offers it to the slot, and roster reads what the slot holds. The generation travels the whole
 * way, since it decides whether an answer is still wanted.
 */
#include "desktop/product/students/page.hpp"

#include "core/control/study/study.hpp"

namespace product::students {

namespace {

using model::service::Roster;
using workspace::input::TextInput;

// A coroutine: client and studio are taken by value because its caller has returned by the time it
// resumes after the wait.
gui::Task<void> roster_task(gui::WeakEntity<StudentsPage> weak, gui::App& app,
                            control::ControlClient client, std::string studio, std::int64_t since,
                            std::uint64_t generation) {
  gui::Task<std::expected<Roster, std::string>> job =
      app.background().spawn([client = std::move(client), studio = std::move(studio), since] {
        return control::study::load_roster(client, studio, since);
      });
  std::expected<Roster, std::string> result = co_await job;
  // A page of a sign-in that has ended is gone: its answer goes with it.
  (void)weak.update(app, [&](StudentsPage& page, StudentsPage::Cx& cx) {
    page.apply(generation, std::move(result), cx);
  });
}

}  // namespace

StudentsPage StudentsPage::make(std::string key, Cx& cx) {
  StudentsPage page;
  page.key_ = std::move(key);
  page.search_input = cx.new_entity<TextInput>(
      [](TextInput::Cx& c) { return TextInput::with_text(c, "", gui::SharedString("搜索学生")); });
  // A change in the input is passed on as a change of the page, and the page holds the
  // subscription as long as it lives.
  page.search_observation_ = cx.observe(
      page.search_input, [](StudentsPage&, const gui::Entity<TextInput>&, Cx& c) { c.notify(); });
  return page;
}

void StudentsPage::load(control::ControlClient client, std::string studio, std::int64_t since,
                        Cx& cx) {
  // A signed-out page has no key to file a roster under, so nothing is started.
  if (key_.empty()) return;
  // Taken before the task starts: if a second load begins meanwhile, this one's number is out of
  // date and its answer is dropped, even when it arrives last.
  const std::uint64_t generation = roster_slot.begin(key_);
  cx.spawn([client = std::move(client), studio = std::move(studio), since, generation](
               gui::WeakEntity<StudentsPage> weak, gui::App& app) mutable {
      return roster_task(weak, app, std::move(client), std::move(studio), since, generation);
    }).detach();
  // Announces the slot's new state at once, without waiting for the answer.
  cx.notify();
}

void StudentsPage::apply(std::uint64_t generation, std::expected<Roster, std::string> result,
                         Cx& cx) {
  roster_slot.finish(generation, key_, std::move(result));
  cx.notify();
}

std::optional<LoadSlot<Roster>::Shown> StudentsPage::roster() const {
  if (key_.empty()) return std::nullopt;
  return roster_slot.read(key_);
}

}  // namespace product::students
