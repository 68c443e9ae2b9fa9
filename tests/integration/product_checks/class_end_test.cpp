// The end of a class across two client processes: the program's own binary runs the teacher and
// the student ("--class-end-check") in one class of the local classroom service, offscreen and in
// scratch folders; the teacher's "下课" closes the lesson on the student's course page.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "../shell/run_program.hpp"
#include "core/control/dev_login.hpp"
#include "local_service.hpp"
#include "support/local_class.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::LocalService;

TEST(ClassEndAcrossProcesses, TheTeachersEndClosesTheLessonOnTheStudentsCoursePage) {
  LocalService& service = LocalService::get();
  service.reset();
  auto teacher = *control::ControlClient::create(service.address());
  auto student = *control::ControlClient::create(service.address());
  ASSERT_TRUE(control::dev_login(teacher, "teacher"));
  ASSERT_TRUE(control::dev_login(student, "student"));
  auto made = testing_support::make_local_class(service, teacher, student, "两个进程的下课");
  ASSERT_TRUE(made) << made.error();

  std::string pattern = (fs::temp_directory_path() / "pelu-class-end-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  struct Side {
    std::string role;
    std::map<std::string, std::string> env;
    Finished done;
  };
  Side sides[2] = {{"teacher", {}, {}}, {"student", {}, {}}};
  for (Side& s : sides) {
    s.env = scratch_environment(root / s.role);
    s.env["WEXA_CLASSROOM_URL"] = service.address();
    s.env["WEXA_CLASS_END_ROLE"] = s.role;
    s.env["WEXA_CLASS_END_COURSE"] = made->course_id;
    s.env["WEXA_CLASS_END_LESSON"] = made->lesson_id;
    s.env["WEXA_DEVICE_CHECK"] = "0";
    s.env["PULSE_SERVER"] = "unix:/nonexistent/socket";
#if defined(__SANITIZE_ADDRESS__)
    // The whole product in each process: the call's sound libraries, built without frame
    // pointers, leave allocations whose stacks end in no known module, which no suppression can
    // name. The in-process suites check our own code's leaks.
    s.env["ASAN_OPTIONS"] = "detect_leaks=0";
#endif
  }
  // A side that fails stops its peer rather than leave it waiting out its own limit.
  std::atomic<pid_t> pids[2] = {-1, -1};
  std::atomic<bool> failed{false};
  std::thread runs[2];
  for (int i = 0; i < 2; ++i)
    runs[i] = std::thread([&, i] {
      sides[i].done = run_program(
          PELUCLASS_PATH, {"--class-end-check"}, sides[i].env,
          [&pids, i](const Finished&, pid_t pid) { pids[i] = pid; }, 3min);
      if (sides[i].done.exit_code != 0) {
        failed = true;
        for (auto& pid : pids)
          if (pid.load() > 0 && pid.load() != pids[i].load()) ::kill(pid.load(), SIGTERM);
      }
    });
  for (auto& run : runs) run.join();

  EXPECT_EQ(sides[0].done.exit_code, 0) << sides[0].done.err;
  EXPECT_NE(sides[0].done.out.find("CLASS_END_TEACHER_OK ended=true\n"), std::string::npos)
      << sides[0].done.out;
  EXPECT_EQ(sides[1].done.exit_code, 0) << sides[1].done.err;
  EXPECT_NE(sides[1].done.out.find("CLASS_END_STUDENT_OK ended=true entry_closed=true\n"),
            std::string::npos)
      << sides[1].done.out;
  std::error_code ec;
  if (!HasFailure()) fs::remove_all(root, ec);
}

}  // namespace
