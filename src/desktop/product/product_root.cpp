/*
 * Builds the main window's root and runs its background tasks one at a time. make fills in the
 * inputs, pages and openers, then defers the first connection and the loops. run_task closes the
 * busy gate and starts the work on the pool; finish_task awaits it and hands the result, with its
 * generation, to login_shared_routine inside an update of the root. connect, reload_account_data
 * and run_save_request all go through that gate. Readers such as user and courses look straight
 * into data, so what they return holds only until data changes.
 */
#include "desktop/product/product_root.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "core/control/service_address.hpp"
#include "core/media_diagnostics/recorder.hpp"
#include "core/realtime/room_link/room_link.hpp"
#include "desktop/product/device_id.hpp"
#include "desktop/product/quick/guest_name.hpp"
#include "desktop/product/works.hpp"
#include "desktop/room/recording_files.hpp"

namespace product {

namespace {

// How long the quit waits for recording uploads to stop.
constexpr std::chrono::milliseconds kUploadStopWait{3000};

// The first argument, the program's own name, is skipped; the empty check keeps begin() + 1 from
// passing the end of an empty list.
bool has_option(const std::vector<std::string>& arguments) {
  return std::any_of(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
                     [](const std::string& a) { return a.starts_with("--"); });
}

bool has(const std::vector<std::string>& arguments, std::string_view option) {
  return std::ranges::find(arguments, option) != arguments.end();
}

gui::Entity<TextInput> input(ProductRoot::Cx& cx, std::string text, const char* placeholder) {
  return cx.new_entity<TextInput>([&](TextInput::Cx& c) {
    return TextInput::with_text(c, std::move(text), gui::SharedString(placeholder));
  });
}

gui::Entity<TextInput> masked(ProductRoot::Cx& cx, const char* placeholder) {
  return cx.new_entity<TextInput>(
      [&](TextInput::Cx& c) { return TextInput::new_masked(c, placeholder); });
}

// A variable that is set but empty counts as unset and gives the default address.
std::string service_address_setting() {
  const char* set = std::getenv("WEXA_CLASSROOM_URL");
  return set != nullptr && *set != '\0' ? std::string(set) : std::string(kDefaultServiceAddress);
}

// The member pointer picks the list, so one body serves courses and lessons. The span points into
// data and must not outlive its next reset or reload.
template <class T>
std::span<const T> part(const std::optional<control::AccountData>& data,
                        const std::vector<T> control::AccountData::*list) {
  if (!data) return {};
  return (*data).*list;
}

// tenant_id returns a reference, so the signed-out case needs an object that lives as long as the
// program.
const std::optional<std::string> kNoStudio;

}  // namespace

ProductRoot ProductRoot::make(const std::vector<std::string>& arguments, Cx& cx) {
  ProductRoot root;
  root.media_session = cx.new_entity<call_session::MediaSession>(
      [](call_session::MediaSession::Cx& c) { return call_session::MediaSession(c); });
  // One argument starting with "--" is enough to keep classes inside this window.
  root.class_in_own_window = !has_option(arguments);
  root.join_link_input = input(cx, "", "https://peluclass.com/j/?c=ab12cd");
  root.guest_name_input = input(cx, quick::saved_guest_name(), "例如：小明");
  root.device_id = read_or_create_device_id(data_folder());
  root.browser_sign_in_cancel = control::auth::new_cancel_flag();
  root.service_address_input = input(cx, service_address_setting(), "课堂服务地址");
  root.email = input(cx, "", "name@example.com");
  root.code_input = input(cx, "", "输入 6 位验证码");
  root.password = masked(cx, "输入密码");
  root.password_confirm = masked(cx, "再次输入密码");
  // The sign-in card draws the box around these.
  for (auto* field : {&root.email, &root.code_input, &root.password})
    cx.update(*field, [](TextInput& t, TextInput::Cx&) { t.tall = true; });
  root.studio_name_input = input(cx, "", "学校 / 工作室名称");
  root.studio_region_input = input(cx, "nz", "机构地区");
  root.invitee_email_input = input(cx, "", "对方的邮箱");
  root.students_page = cx.new_entity<students::StudentsPage>(
      [](students::StudentsPage::Cx& c) { return students::StudentsPage::make("", c); });
  // The page is an entity of its own, so its changes are passed on as a redraw of the root; the
  // subscription is kept in a member, as are those of the other pages below.
  root.students_observation_ = cx.observe(
      root.students_page,
      [](ProductRoot&, const gui::Entity<students::StudentsPage>&, Cx& c) { c.notify(); });
  root.record_page = cx.new_entity<student::RecordPage>(
      [](student::RecordPage::Cx&) { return student::RecordPage::make(""); });
  root.family_pages = cx.new_entity<family::FamilyPages>(
      [](family::FamilyPages::Cx&) { return family::FamilyPages::make(""); });
  root.family_observation_ =
      cx.observe(root.family_pages,
                 [](ProductRoot&, const gui::Entity<family::FamilyPages>&, Cx& c) { c.notify(); });
  root.record_observation_ =
      cx.observe(root.record_page,
                 [](ProductRoot&, const gui::Entity<student::RecordPage>&, Cx& c) { c.notify(); });
  const ScheduleForm form = default_schedule_form(root.clock->unix_ms() / 1000);
  root.courses_page = cx.new_entity<courses::CoursesPage>(
      [&](courses::CoursesPage::Cx& c) { return courses::CoursesPage::make("", form, c); });
  root.courses_observation_ =
      cx.observe(root.courses_page,
                 [](ProductRoot&, const gui::Entity<courses::CoursesPage>&, Cx& c) { c.notify(); });
  // Keeps the form date's year and month and sets the day to 1: 31 March becomes 1 March.
  root.calendar_month = form.date.year() / form.date.month() / std::chrono::day(1);
  root.realtime_opener = realtime::room_link::opener();
  root.class_window_opener = &open_classroom_window;
  // Recording uploads still running at the end are asked to stop; the next start sends the rest.
  cx.app().on_quit([](gui::App&) {
    (void)room::recording::UploadWorkers::instance().stop_all(kUploadStopWait);
  });
  root.arguments = arguments;
  root.record_event = [](std::string_view event, Json fields) {
    media_diagnostics::record(event, std::move(fields));
  };
  root.openers = system_openers();
  // A sign-in or product check promises no network at start.
  root.connects_at_start =
      !has(arguments, "--login-ui-smoke") && !has(arguments, "--product-ui-smoke");
  // The connection is the first task, once the root is in place.
  if (root.connects_at_start) cx.defer([](ProductRoot& r, Cx& c) { r.connect(c); });
  // The class-link watcher comes with the join form.
  cx.defer([](ProductRoot& r, Cx& c) { r.start_loops(c); });
  return root;
}

gui::AnyView new_root_view(const std::vector<std::string>& arguments, gui::App& app) {
  return gui::AnyView(app.new_entity<ProductRoot>(
      [&](ProductRoot::Cx& cx) { return ProductRoot::make(arguments, cx); }));
}

const model::service::User* ProductRoot::user() const {
  return data ? &data->account.user : nullptr;
}

std::span<const model::service::Membership> ProductRoot::memberships() const {
  if (!data) return {};
  return data->account.memberships;
}

std::span<const model::service::PendingInvitation> ProductRoot::invitations() const {
  if (!data) return {};
  return data->account.invitations;
}

std::span<const control::Course> ProductRoot::courses() const {
  return part(data, &control::AccountData::courses);
}

std::span<const control::Lesson> ProductRoot::lessons() const {
  return part(data, &control::AccountData::lessons);
}

const std::optional<std::string>& ProductRoot::tenant_id() const {
  return data ? data->studio : kNoStudio;
}

// The first membership of the studio decides and the search ends there: a student entry ahead of a
// teacher entry for the same studio gives false.
bool ProductRoot::is_staff() const {
  const auto& studio = tenant_id();
  if (!studio) return false;
  for (const auto& membership : memberships()) {
    if (membership.tenant_id != *studio) continue;
    return membership.role == "owner" || membership.role == "admin" || membership.role == "teacher";
  }
  return false;
}

// A studio id that tenant_path refuses gives the same empty answer as no studio, so callers can't
// tell the two apart.
std::optional<std::string> ProductRoot::tenant_endpoint(std::string_view name) const {
  const auto& studio = tenant_id();
  if (!studio) return std::nullopt;
  auto path = control::tenant_path(*studio, name);
  if (!path) return std::nullopt;
  return std::move(*path);
}

void ProductRoot::set_sign_in_inputs_editable(bool editable, Cx& cx) {
  for (auto* field : {&email, &code_input, &password, &service_address_input})
    cx.update(*field, [&](TextInput& t, TextInput::Cx& c) { t.set_editable(editable, c); });
}

namespace {

// The handle, the job and the numbers are taken by value, so they live in the coroutine across the
// wait; a reference to a caller's local would dangle by then.
gui::Task<void> finish_task(gui::WeakEntity<ProductRoot> weak, gui::App& app,
                            gui::Task<ProductTaskResult> job, std::uint64_t generation,
                            std::chrono::steady_clock::time_point started) {
  ProductTaskResult result = std::move(co_await job);
  // Gone with the window: the result goes with it.
  (void)weak.update(app, [&](ProductRoot& root, ProductRoot::Cx& cx) {
    // The result is applied before the time is added, so task_time includes the applying.
    login_shared_routine(root, std::move(result), generation, cx);
    root.task_time += std::chrono::steady_clock::now() - started;
  });
}

}  // namespace

// A refused call leaves the status and the generation untouched and gives the caller no sign of
// it. The inputs are locked before the work starts, so what was typed can't change under it.
void ProductRoot::run_task(std::string status_text, Work work, Cx& cx) {
  if (busy) return;
  busy = true;
  // Cleared for each new task, so a caller that ties its task to a page must set this after the
  // call; a value set before it is lost.
  task_page_.reset();
  set_sign_in_inputs_editable(false, cx);
  status_is_error = false;
  status = std::move(status_text);
  // The first task gets 1 and each later one a higher number, which is how a late result is told
  // from the newest.
  const std::uint64_t generation = ++task_generation;
  // The work starts on the pool now, not when the waiting task first runs on a later turn:
  // the busy frame is drawn beside the work instead of before it.
  const auto started = std::chrono::steady_clock::now();
  gui::Task<ProductTaskResult> job = cx.app().background().spawn(std::move(work));
  cx.spawn([job = std::move(job), generation, started](gui::WeakEntity<ProductRoot> weak,
                                                       gui::App& app) mutable {
      return finish_task(weak, app, std::move(job), generation, started);
    }).detach();
  cx.notify();
}

// The busy check comes first because the lines below sign the window out; a running task must not
// lose its client and data to a connect that run_task would then refuse.
void ProductRoot::connect(Cx& cx) {
  if (busy) return;
  status_field.reset();
  code_resend_at.reset();
  std::string address = cx.read(service_address_input).text();
  // The account goes before renew_pages, which compares the sign-in and so has to see it gone.
  data.reset();
  renew_pages(cx);
  client.reset();
  config.reset();
  email_challenge.reset();
  // The code and both passwords are wiped on each connect, while the e-mail and the service
  // address stay as typed.
  for (auto* field : {&code_input, &password, &password_confirm})
    cx.update(*field, [](TextInput& t, TextInput::Cx& c) { t.clear(c); });
  // The work runs off the UI thread, so it takes copies of the address and options instead of
  // reaching into the root.
  run_task(
      kConnectingText,
      [address = std::move(address), options = client_options] {
        return start_up_work(address, options);
      },
      cx);
}

void ProductRoot::reload_account_data(Cx& cx) {
  // run_task makes the busy check; this one only guards the copy of the client made for the work.
  if (!client) return;
  // The students data of the route is the students pages' own to reload.
  run_task(
      "正在加载课程…",
      [client = *client, studio = tenant_id()] { return reload_work(client, studio); }, cx);
}

void ProductRoot::run_save_request(std::string path, std::string method, Json body, Cx& cx) {
  if (!client) return;
  run_task(
      "正在保存…",
      [client = *client, studio = tenant_id(), path = std::move(path), method = std::move(method),
       body = std::move(body)] { return save_work(client, studio, path, method, body); },
      cx);
}

// Being called while drawing, it asks for the next redraw itself, even when it then answers 0.
std::uint64_t ProductRoot::resend_wait_seconds(Cx& cx) const {
  cx.notify();
  if (!code_resend_at) return 0;
  // The deadline has to be measured on the foreground executor's clock, not on the root's clock
  // member, which tests may move.
  const auto left = *code_resend_at - cx.foreground().now();
  // Without this a deadline 5 s past would become a huge number in the unsigned result.
  if (left <= gui::Duration::zero()) return 0;
  // Rounded up, so 1.2 s left shows as 2 and the answer reaches 0 only when the wait is really
  // over.
  return std::uint64_t(std::chrono::ceil<std::chrono::seconds>(left).count());
}

}  // namespace product
