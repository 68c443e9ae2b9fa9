#pragma once
// ProductRoot: the main window's root view when the program starts without a studio or check
// flag. It holds what every product screen reads: the device id, the service client and the
// signed-in account, the route, the status line with its one task gate, the inputs of the
// product forms and the views that open over it. Everything here runs on the UI thread.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/base/clock.hpp"
#include "core/control/account_data.hpp"
#include "core/control/auth/browser_login.hpp"
#include "core/control/control_client.hpp"
#include "core/control/room/realtime_link.hpp"
#include "core/control/sign_in_config.hpp"
#include "core/control/site/site.hpp"
#include "core/model/service/profile.hpp"
#include "core/model/service/roster.hpp"
#include "desktop/call_session/media_session.hpp"
#include "desktop/gui/gui.hpp"
#include "desktop/held_board/held_board_view.hpp"
#include "desktop/product/class_view.hpp"
#include "desktop/product/courses/filter.hpp"
#include "desktop/product/courses/page.hpp"
#include "desktop/product/family/pages.hpp"
#include "desktop/product/quick/join_form.hpp"
#include "desktop/product/sidebar/entries.hpp"
#include "desktop/product/site/site_page.hpp"
#include "desktop/product/student/page.hpp"
#include "desktop/product/students/load_slot.hpp"
#include "desktop/product/students/page.hpp"
#include "desktop/product/task_result.hpp"
#include "desktop/product/window_parts.hpp"
#include "desktop/workspace/input/text_input.hpp"
#include "desktop/workspace/members/members_view.hpp"

namespace library {
class LibraryView;
}  // namespace library

namespace product {

using workspace::input::TextInput;
using Work = std::function<ProductTaskResult()>;

enum class LoginField : std::uint8_t { Email, Code, Password };

// The product window's page; the site page is the product view's.
struct ProductRoute {
  enum class Page : std::uint8_t {
    Home,
    Courses,
    Schedule,
    Account,
    Preparations,
    Materials,
    Course,
    Students,
    Student,
    Lessons,
    Homework,
    Record,
    Personal,
    Site,
  };
  Page page = Page::Home;
  std::string id;  // the course or student of Course and Student
  bool operator==(const ProductRoute&) const = default;
};

using JoinForm = quick::JoinForm;

struct EmailChallenge {
  std::string email;
  std::string challenge;
};

using courses::FormPicker;
using courses::LessonRecordings;
using courses::ScheduleForm;

// The lesson form's schedule for a lesson, in local time; times that do not parse give the
// default: one hour from now, 45 minutes.
ScheduleForm schedule_form_of(const control::Lesson& lesson, std::int64_t now_unix_seconds);
ScheduleForm default_schedule_form(std::int64_t now_unix_seconds);

// What the 20-second refresh reads, taken on the UI thread.
struct RefreshSnapshot {
  control::ControlClient client;
  std::string user_id;
  std::optional<std::string> studio;
  std::uint64_t generation = 0;
};

// What an upload pass of finished recordings reads.
struct UploadSnapshot {
  std::optional<control::ControlClient> client;
  std::optional<std::string> studio;
  std::string device_id;
};

// An entry of the home page's students alert: what its button opens.
struct StudentAlert {
  enum class Kind : std::uint8_t { Review, Record, Lessons, AssignReview, Schedule };
  Kind kind = Kind::Review;
  std::string student_id;
  std::string course_id;  // the schedule kind's
};

// A lesson as a list shows it: with whether the signed-in user teaches it.
struct ListedLesson {
  control::Lesson lesson;
  bool teaches = false;
};

// Opens the class's own window; none when no window could be made.
using ClassWindowOpener = std::function<std::optional<gui::AnyWindowHandle>(
    gui::App&, const gui::Entity<ClassView>&, const std::string& lesson_title)>;

class ProductRoot {
 public:
  using Cx = gui::Context<ProductRoot>;

  // Builds the root in the order the window relies on; connects unless a sign-in or product
  // check was asked for.
  static ProductRoot make(const std::vector<std::string>& arguments, Cx& cx);

  // The framework's entry: what fills the window (render_window).
  gui::AnyElement render(gui::Window& window, Cx& cx);
  // The members view, the library, a class inside this window, the sign-in page or the product
  // view, in that order.
  gui::AnyElement render_window(gui::Window& window, Cx& cx);
  // The signed-in product view: sidebar, header, notices, the route's page, the overlays.
  gui::AnyElement render(float viewport_width, gui::Window& window, Cx& cx);
  // The page body of the route.
  gui::AnyElement render_page(float viewport_width, gui::Window& window, Cx& cx);
  // The join-by-link form over the window while it is open.
  std::optional<gui::Div> render_join_form(Cx& cx);
  // The course page of a staff member: the course's actions, the lesson form and its lessons;
  // "课程不可用" for a course the studio does not hold.
  gui::Div render_schedule_page(const std::string& course_id, gui::Window& window, Cx& cx);
  // The preparation and materials pages: the courses the user may prepare, each opening its
  // library.
  gui::Div render_preparations_page(Cx& cx);
  // The staff's schedule page: every lesson of the studio by start.
  gui::Div render_studio_schedule(Cx& cx);
  // The lesson form's write: a new lesson of the course, or the moved one; nothing is sent for
  // a start the clocks skip (the status says so).
  void save_lesson(const std::string& course_id, Cx& cx);
  // The courses page: the filter, the create form, the course cards and the to-do panel,
  // beside the cards when `wide`, above them otherwise.
  gui::Div render_courses_page(bool wide, Cx& cx);
  // The site bar over the website page of the route Site.
  gui::Div render_site_layout(gui::Window& window, Cx& cx);

  // --- the account data as the pages read it (empty when signed out)
  const model::service::User* user() const;
  std::span<const model::service::Membership> memberships() const;
  std::span<const model::service::PendingInvitation> invitations() const;
  std::span<const control::Course> courses() const;
  std::span<const control::Lesson> lessons() const;
  const std::optional<std::string>& tenant_id() const;
  bool signed_in() const { return data.has_value(); }
  // Scheduled lessons not yet ended, by start (an unreadable start first); none signed out.
  std::vector<const control::Lesson*> upcoming_lessons() const;
  // The name in a student's page title; "学生档案" until the student's data is loaded.
  std::string student_title(const std::string& student_id, const gui::App& app) const;
  // The first membership of the current studio is an owner's, admin's or teacher's.
  bool is_staff() const;
  // "v1/tenants/{studio}/{name}" for the current studio when its id is a UUID.
  std::optional<std::string> tenant_endpoint(std::string_view name) const;

  // --- the task gate
  // Starts the work unless a task runs (then nothing changes at all).
  void run_task(std::string status_text, Work work, Cx& cx);
  // Connects to the typed service address afresh.
  void connect(Cx& cx);
  void reload_account_data(Cx& cx);
  // The header's refresh: the account, the studio's courses and lessons, unless busy.
  void reload_account(Cx& cx);
  // The course's materials library over the whole window until it is left; a library already
  // open is released first. Nothing without a client, a user and a studio.
  void open_course_library(const control::Course& course, Cx& cx);
  // The same for a loaded course of the studio; nothing for another id.
  void open_course_library(const std::string& course_id, Cx& cx);
  void run_save_request(std::string path, std::string method, Json body, Cx& cx);

  // --- follow-ups the completion routine starts; their effects come with the pages
  void refresh_studio_data(Cx& cx);
  void load_sidebar_menu(Cx& cx);
  void open_recording(std::string recording_id, std::optional<std::string> url, Cx& cx);

  // --- joining a class by its link (join_by_link.cpp, join_form_view.cpp)
  // Opens the form, at the code's class when one is given; with a class window open only
  // raises it and says so in the status line.
  void refuse_if_in_class(std::optional<std::string> code, Cx& cx);
  void submit_join_link(Cx& cx);
  // Reads the code's class in the background; not a task: busy stays as it is.
  void look_up_join_code(std::string code, Cx& cx);
  void apply_quick_class_lookup(quick::Lookup result, Cx& cx);
  // Enter on the form: the link step, the name or the account entry.
  void submit_join_form(Cx& cx);
  // The guest entry with the typed name, after its checks.
  void join_by_name(Cx& cx);
  // The entry with the signed-in account.
  void enter_quick_class(Cx& cx);
  // A new quick class of the studio, its link copied once it is open.
  void start_quick_class(Cx& cx);
  // Closes the form; the code waits for the sign-in, which enters it.
  void sign_in_to_join(Cx& cx);
  void close_join_form(Cx& cx);
  // Class links handed to the window, in order: each brings it forward and opens the form
  // (join_link_watch.cpp).
  void accept_join_links(std::vector<std::string> links, Cx& cx);
  void on_class_left(Cx& cx);

  // --- entering a class, recordings, the completions that change the root, the sidebar
  // (class_entry.cpp, recording_opener.cpp, completions.cpp, sidebar_menu.cpp, loops.cpp)
  // None, after raising an open class window or asking a running call to leave, unless a
  // signed-in user has a studio.
  std::optional<ClassEntryContext> class_entry_context(Cx& cx);
  void enter_lesson(control::Lesson lesson, bool as_teacher, bool check_preparation, Cx& cx);
  void open_free_board(Cx& cx);
  void apply_recent_materials(std::uint64_t generation, RecentMaterialsOutcome outcome, Cx& cx);
  // The student of the watched invitation to this course has come.
  void note_invitation_joined(const std::string& course_id, std::string name, Cx& cx);
  void apply_account_refresh(std::uint64_t generation, const std::string& user_id,
                             std::optional<control::AccountData> loaded, Cx& cx);
  void apply_sidebar_menu(std::optional<sidebar::Entries> entries, std::uint64_t generation,
                          const std::string& key, const std::string& role, Cx& cx);
  void open_landing_section(Cx& cx);
  void select_sidebar_section(const sidebar::SidebarEntry& entry, Cx& cx);
  // A site page, or a failure for the status line; `entry` the web entry kept lit.
  void open_site_page(std::expected<base::Url, std::string> page, std::optional<std::string> entry,
                      Cx& cx);
  // The study site of the connected service (see control::site::website_base_for).
  std::string website_base() const;
  void load_own_study_data(Cx& cx);
  std::string role_in_studio() const;
  bool entry_is_current(const sidebar::SidebarEntry& entry) const;
  bool has_sidebar_section(sidebar::SidebarSection section) const;
  std::string section_title(sidebar::SidebarSection section, std::string fallback) const;
  // The first entry the role may see whose title is `title`.
  std::optional<sidebar::SidebarEntry> sidebar_entry_by_id(std::string_view title) const;
  // The sidebar as it was before anyone signed in.
  void reset_sidebar();
  // The account refresh and upload loops, once, as the root is made.
  void start_loops(Cx& cx);

  std::vector<std::string> arguments;
  const base::Clock* clock = &base::system_clock();  // "now" of the pages; tests move their own
  EventRecorder record_event;  // the diagnostics recorder unless a test gives its own
  SystemOpeners openers;
  RecentMaterials recent_materials;
  std::uint64_t recent_materials_generation = 0;
  sidebar::Entries sidebar_entries;
  std::string sidebar_menu_key;
  std::optional<ProductRoute> sidebar_landing_route;
  std::optional<std::string> open_web_entry;
  std::uint64_t sidebar_generation = 0;
  std::optional<gui::Entity<site::SitePage>> site_page;  // of the route Site
  ProductRoute site_return_route;
  // --- the students pages' data and settings (students_data.cpp)
  // The roster page of the current sign-in, made anew by renew_pages.
  gui::Entity<students::StudentsPage> students_page;
  // One student's record of the current sign-in, made anew with it.
  gui::Entity<student::RecordPage> record_page;
  // The student's own homework and record pages of the current sign-in.
  gui::Entity<family::FamilyPages> family_pages;
  // The courses and schedule pages of the current sign-in.
  gui::Entity<courses::CoursesPage> courses_page;
  bool recording_upload_active = false;
  // The 20 s account refresh and the 2 s upload check; they end with the root.
  gui::Task<void> refresh_loop;
  gui::Task<void> upload_loop;
  gui::Task<void> join_link_loop;  // the 300 ms take of handed-over class links

  // --- sign-in, account, writes and the pages' handlers
  // The sign-in page filling the window, laid out for its viewport.
  gui::Div render_login_page(gui::Window& window, Cx& cx);
  // The sign-in card: a full-width column the host places.
  gui::Div render_auth_card(Cx& cx);
  // The password panel (against an e-mail sign-in service only), then one entry per membership.
  std::vector<gui::AnyElement> render_password_panel(Cx& cx);
  gui::Div render_account_page(Cx& cx);
  // The sign-in card's checks: on a fault they mark the field and show its message.
  bool validate_email(Cx& cx);
  bool validate_code_form(Cx& cx);
  bool validate_login(Cx& cx) { return validate_code_form(cx); }
  // With a local test identity ("teacher", "student") the development sign-in, else the browser.
  void start_browser_sign_in(std::optional<std::string> identity, Cx& cx);
  void send_email_code(Cx& cx);
  void submit_code_sign_in(Cx& cx);
  void submit_new_password(Cx& cx);
  // The submit, then the focus on the field a refusal marked.
  void on_auth_submit(gui::Window& window, Cx& cx);
  void press_send_code(gui::Window& window, Cx& cx);
  void forgot_password(gui::Window& window, Cx& cx);
  void toggle_password_reveal(Cx& cx);
  // The card's tabs; refused while busy.
  void select_login_method(bool password, Cx& cx);
  // Gives up a waiting browser sign-in: its late result is dropped.
  void cancel_browser_sign_in(Cx& cx);
  void reconnect(Cx& cx) { connect(cx); }
  // The studio's invitation of a student by the typed address, for a course when one is given.
  void send_studio_invitation(std::optional<std::string> course_id, Cx& cx);
  void respond_to_invitation(model::service::PendingInvitation invitation, bool accept, Cx& cx);
  // The Enter key of the sign-in page: submits the e-mail form only.
  void on_login_page_enter(gui::Window& window, Cx& cx);
  // The five writes and the lesson editor.
  void request_cancel_lesson(const control::Lesson& lesson, Cx& cx);
  void request_rename_course(const control::Course& course, Cx& cx);
  void request_toggle_course_archive(const control::Course& course, Cx& cx);
  void request_account_bootstrap(Cx& cx);
  void request_create_course(Cx& cx);
  void edit_lesson(const control::Lesson& lesson, Cx& cx);
  // Handlers of the pages' buttons.
  void open_lesson_recordings(const std::string& lesson_id, Cx& cx);
  // A held lesson's board, read-only in its own window (held_board_entry.cpp).
  void open_held_board(const std::string& lesson_id, const std::string& title, Cx& cx);
  void switch_studio(std::string studio_id, Cx& cx);
  void sign_out(Cx& cx);
  void open_listed_recording(const Json& row, Cx& cx);
  void check_updates(Cx& cx);
  void open_family_course(std::string course_id, Cx& cx);
  // Enters as the lesson's teacher, with its preparation checked, when the user teaches it.
  void enter_listed_lesson(const ListedLesson& row, Cx& cx);
  // The literacy practice page of a student, at a character bank when one is given.
  void open_practice_page(std::string student_id, std::optional<std::string> bank_id, Cx& cx);
  // The course's members view over the pages, with a client and a studio; it closes itself.
  void open_members_view(control::Course course, Cx& cx);
  // The schedule at the first day of this local month, whatever runs.
  void open_schedule_this_month(Cx& cx);
  void open_homework_page(const std::string& homework_id, Cx& cx);
  void open_student_alert(const StudentAlert& alert, Cx& cx);
  // Openers whose pages come with the product view: a student's record at a section, a study
  // page, a course.
  void open_student(std::string student_id, int section, Cx& cx);
  void open_study_page(control::site::StudyPage page, Cx& cx);
  // The roster of the current studio, and one student's record, loaded in the background; the
  // newest load of each stores its answer while its user, studio (and student) are current.
  void load_students(Cx& cx);
  void load_student(std::string student_id, Cx& cx);
  void reload_students_for_route(Cx& cx);
  // None while loading or while the data is another studio's; else the roster or its failure.
  std::optional<students::LoadSlot<model::service::Roster>::Shown> students_data(
      const gui::App& app) const;
  std::optional<student::RecordPage::Shown> student_data_for(std::string_view student_id,
                                                             const gui::App& app) const;
  // The signed-in user's own record as student_data_for reads it; none while signed out.
  std::optional<student::RecordPage::Shown> own_student_data(const gui::App& app) const;
  // "{user}/{studio}"; empty while signed out or without a studio.
  std::string roster_key() const;
  // A new page entity for each page that belongs to a sign-in once the user or the studio is
  // another: what a task of the old sign-in answers goes to a page that is gone.
  void renew_pages(Cx& cx);
  // The students route's body: loading, the failure card with "students-retry", or the page.
  gui::AnyElement render_students_page_frame(bool wide, gui::Window& window, Cx& cx);
  // The Student route's body: one student's record with its header, tabs and the shown tab.
  gui::AnyElement render_student_page(bool wide, gui::Window& window, Cx& cx);
  // The signed-in student's own record: "{}的学习档案", the retry card, four tabs and the tab.
  gui::AnyElement render_family_record_page(bool wide, Cx& cx);
  // The signed-in student's personal page: who they are, the service's host and the account.
  gui::AnyElement render_personal_page(Cx& cx);
  // The signed-in student's homework: 待完成 and 已完成, the list and the selected one's detail.
  gui::AnyElement render_family_homework_page(Cx& cx);
  // A student's lessons: the next lesson, the latest class and the active courses' cards.
  gui::AnyElement render_family_lessons_page(float viewport_width, Cx& cx);
  // A student's course: its banner, the next lesson with "进入课堂" and the held classes by month.
  gui::AnyElement render_family_course_page(const std::string& course_id, Cx& cx);
  // "读不到：{}" with "重试" while signed in and the own study data failed to load; else none.
  std::optional<gui::Div> render_students_retry(Cx& cx);
  // A held class's recordings button: plays the one playable recording, else folds or unfolds
  // the class's list of parts; nothing while busy.
  void on_lesson_recordings_click(const model::service::HeldClass& held, Cx& cx);
  void open_course(std::string course_id, Cx& cx);
  std::optional<RefreshSnapshot> refresh_snapshot(bool connect_flag, Cx& cx);
  UploadSnapshot upload_snapshot() const;
  // Shows the browser sign-in's address: the system browser unless set.
  control::auth::BrowserStep browser_step;

  // Asks for a redraw; the whole seconds left before another code may be requested.
  std::uint64_t resend_wait_seconds(Cx& cx) const;

  // --- identity and connection
  std::string device_id;
  std::optional<control::ControlClient> client;
  std::optional<control::Configuration> config;
  std::optional<control::AccountData> data;
  std::optional<EmailChallenge> email_challenge;
  std::optional<gui::TimePoint> code_resend_at;
  // The once-a-second redraw until then; held here so that it ends with the root.
  gui::Task<void> resend_ticks;
  control::auth::CancelFlag browser_sign_in_cancel;
  bool signing_out = false;  // the running task is the sign-out
  gui::Entity<call_session::MediaSession> media_session;

  // --- status line and tasks
  std::string status;
  bool status_is_error = false;
  std::optional<LoginField> status_field;
  bool busy = false;
  std::uint64_t task_generation = 0;
  // The time its tasks took, each from run_task to its result applied.
  std::chrono::steady_clock::duration task_time{};
  std::uint64_t render_count = 0;

  // --- navigation and views
  ProductRoute route;
  bool password_login = false;
  bool class_in_own_window = true;
  std::optional<gui::Entity<ClassView>> classroom;
  std::optional<gui::Entity<workspace::members::MembersView>> members;
  std::optional<gui::AnyView> library;  // the materials library over the whole window
  // The same library as its own type, for the checks' probes; set and dropped with `library`.
  std::optional<gui::Entity<::library::LibraryView>> library_entity;
  std::optional<gui::AnyWindowHandle> class_window;
  std::optional<gui::Entity<held_board::HeldBoardView>> held_board;
  std::optional<gui::AnyWindowHandle> held_board_window;
  std::optional<JoinForm> join_form;
  gui::FocusHandle join_focus;  // the form's own, for its keys
  std::optional<control::Lesson> pending_lesson_entry;
  std::optional<std::string> pending_quick_class;
  std::optional<std::string> invitation_notice;
  // The course invitation last sent, until its student comes (the account refresh looks).
  std::optional<InvitationWatch> invitation_watch;
  std::optional<std::string> selected_lesson;
  std::uint8_t auth_panel = 0;
  std::chrono::year_month_day calendar_month{};  // the first day of the timetable's month
  // Whether the connection is made at start: the refresh loop retries it only then.
  bool connects_at_start = true;
  gui::FocusHandle focus_handle;

  // --- text inputs
  gui::Entity<TextInput> join_link_input;
  gui::Entity<TextInput> guest_name_input;
  gui::Entity<TextInput> service_address_input;
  gui::Entity<TextInput> email;
  gui::Entity<TextInput> code_input;
  gui::Entity<TextInput> password;
  gui::Entity<TextInput> password_confirm;
  gui::Entity<TextInput> studio_name_input;
  gui::Entity<TextInput> studio_region_input;
  gui::Entity<TextInput> invitee_email_input;

  // --- what the works are given
  control::room::RealtimeOpener realtime_opener;
  control::ClientOptions client_options;
  ClassWindowOpener class_window_opener;

 private:
  friend struct ProductRootProbe;  // test support: reads the follow-ups called
  friend void login_shared_routine(ProductRoot& root, ProductTaskResult result,
                                   std::uint64_t generation, Cx& cx);
  void set_sign_in_inputs_editable(bool editable, Cx& cx);
  // Kept for the probe; the loops call follow-ups for the window's whole life, so only the
  // newest are kept.
  void followed_up(const char* name) {
    if (follow_ups_.size() >= 256) follow_ups_.erase(follow_ups_.begin());
    follow_ups_.emplace_back(name);
  }

  // The page a running task was started from, where its answer lands: dropped once that page
  // is gone (another sign-in's) or another route is shown.
  struct TaskPage {
    gui::EntityId page = 0;
    ProductRoute route;
  };
  std::optional<TaskPage> task_page_;
  std::vector<std::string> follow_ups_;
  gui::Subscription students_observation_;
  gui::Subscription record_observation_;
  gui::Subscription family_observation_;
  gui::Subscription courses_observation_;
  gui::Subscription members_closed_;
  gui::Subscription library_closed_;
};

// Applies a finished task's result inside an update of the root: a result of a task that is no
// longer the newest changes nothing; any other ends the busy state and is applied by its kind.
void login_shared_routine(ProductRoot& root, ProductTaskResult result, std::uint64_t generation,
                          ProductRoot::Cx& cx);

// The main window's content: the root in its entity, element "product-root".
gui::AnyView new_root_view(const std::vector<std::string>& arguments, gui::App& app);

// Redraws the sign-in card once a second until another code may be requested.
gui::Task<void> resend_countdown(gui::WeakEntity<ProductRoot> root, gui::App& app);

inline constexpr const char* kConnectingText = "正在连接课堂服务…";
inline constexpr const char* kDefaultServiceAddress = "https://classroom.peluclass.com/";
inline constexpr const char* kWebsiteAddress = "https://peluclass.com/";

}  // namespace product
