// The self-checks' shared parts: waiting on a room's state, an operation run while both rooms
// are pumped, the same-named pictures and uploads sent together.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <iterator>
#include <latch>
#include <map>
#include <stdexcept>
#include <thread>

#include "core/checks/pictures.hpp"
#include "core/checks/pump.hpp"
#include "core/checks/refusal.hpp"
#include "core/checks/upload_together.hpp"
#include "support/fake_realtime.hpp"
#include "support/room_client_probe.hpp"
#include "temp_folder.hpp"

namespace {

using checks::PumpPair;
using control::room::Json;
using control::room::RoomState;
using testing_support::FakeRealtime;
using testing_support::joined_state;

// Works on its own copy of the state, so a caller's state keeps its old scene. The scene is shared
// as const JSON and is therefore replaced whole, not edited.
RoomState with_scene(RoomState state, Json scene) {
  state.scene = std::make_shared<const Json>(std::move(scene));
  return state;
}

// Gives each test a teacher's and a student's room over separate fakes. A test sets a fake's state
// before the wait and reads its pump count afterwards. The fakes are held by shared pointers, so
// the test can still reach them once a room has been built on top.
class Pumping : public ::testing::Test {
 protected:
  void SetUp() override {
    teacher_->state = joined_state();
    student_->state = joined_state();
  }
  // Every call makes a new client, but the pump count lives in the fake and carries on from one
  // room to the next unless a test resets it.
  control::room::RoomClient room(const std::shared_ptr<FakeRealtime>& fake) {
    return control::room::RoomClientProbe::make(control_, "t",
                                                std::make_unique<testing_support::FakeLink>(fake));
  }
  // Counts the pauses instead of sleeping.
  checks::Sleep counting_sleep() {
    // The lambda keeps a pointer to the fixture and writes to its members, so it must not outlive
    // the test.
    return [this](std::chrono::milliseconds pause) {
      ++sleeps_;
      last_pause_ = pause;
    };
  }
  control::ControlClient control_ =
      *control::ControlClient::create("https://classroom.example.com");
  std::shared_ptr<FakeRealtime> teacher_ = std::make_shared<FakeRealtime>();
  std::shared_ptr<FakeRealtime> student_ = std::make_shared<FakeRealtime>();
  int sleeps_ = 0;
  std::chrono::milliseconds last_pause_{0};
};

// The condition is true from the start, yet both rooms are still pumped once; the wait ends before
// its first pause.
TEST_F(Pumping, WaitThatAlreadyHoldsReturnsAfterOnePumpWithoutSleeping) {
  student_->state = with_scene(student_->state, Json{{"revision", "1"}});
  auto teacher = room(teacher_);
  auto student = room(student_);
  const PumpPair pair{teacher, student, nullptr, nullptr};
  auto state = checks::wait_until(pair, student, checks::scene_revision("1"), counting_sleep());
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(sleeps_, 0);
  EXPECT_EQ(teacher_->pumps, 1);
  EXPECT_EQ(student_->pumps, 1);
}

TEST_F(Pumping, WaitThatNeverHoldsMakes300AttemptsAndNamesStatusAndNotice) {
  struct Case {
    Json session;
    const char* expected;
  };
  // The text ends with the session status, a slash and the sync notice. A status that is missing
  // or is not a string, such as 3, leaves its place empty, which is why two spaces follow the
  // colon.
  const Case cases[] = {
      {Json{{"id", "s"}, {"status", "live"}}, "课堂测试超时: live / 同步失败"},
      {Json{{"id", "s"}}, "课堂测试超时:  / 同步失败"},
      {Json{{"id", "s"}, {"status", 3}}, "课堂测试超时:  / 同步失败"},
  };
  for (const auto& c : cases) {
    // The fixture lives through the whole loop, so the counts of the previous case must be cleared
    // or the 300 below would become 600.
    sleeps_ = 0;
    teacher_->pumps = 0;
    // The document is held as const, so the test edits a copy and then puts a new pointer in the
    // state.
    Json document = *student_->state.document;
    document["session"] = c.session;
    student_->state.document = std::make_shared<const Json>(document);
    student_->state.sync_notice = "同步失败";
    // A revision of another type or length never matches.
    student_->state = with_scene(student_->state, Json{{"revision", 1}});
    auto teacher = room(teacher_);
    auto student = room(student_);
    auto state = checks::wait_until({teacher, student, nullptr, nullptr}, student,
                                    checks::scene_revision("1"), counting_sleep());
    ASSERT_FALSE(state);
    EXPECT_EQ(state.error(), c.expected);
    EXPECT_EQ(sleeps_, 300);
    EXPECT_EQ(last_pause_, std::chrono::milliseconds(50));
    EXPECT_EQ(teacher_->pumps, 300);
  }
}

TEST_F(Pumping, RevisionAndLeaseConditions) {
  const auto revision = checks::scene_revision("2");
  EXPECT_TRUE(revision(with_scene(joined_state(), Json{{"revision", "2"}})));
  // Only the exact string "2" matches: "20" merely begins with it, 2 is a number, and null and the
  // empty text are no match either.
  for (const Json& other : {Json("20"), Json(2), Json(), Json("")})
    EXPECT_FALSE(revision(with_scene(joined_state(), Json{{"revision", other}}))) << other.dump();

  const auto back = checks::back_with_lease("3");
  RoomState state = with_scene(joined_state(), Json{{"revision", "2"}});
  EXPECT_TRUE(back(state));
  // From a state that passes, each change below breaks one thing: the lease term, the joined flag,
  // or the scene revision, where "3" fails although "2" passed.
  RoomState renewed = state;
  renewed.leaseTerm = "4";
  EXPECT_FALSE(back(renewed));
  RoomState down = state;
  down.joined = false;
  EXPECT_FALSE(back(down));
  EXPECT_FALSE(back(with_scene(state, Json{{"revision", "3"}})));
}

TEST_F(Pumping, OperationRunsWhileBothRoomsArePumped) {
  auto teacher = room(teacher_);
  auto student = room(student_);
  const PumpPair pair{teacher, student, nullptr, nullptr};
  // The operation blocks until this promise is set, and only the third pause of the pumping loop
  // sets it. Were the rooms pumped only after the operation, the test would never end.
  std::promise<void> pumped_enough;
  int pauses = 0;
  const checks::Sleep sleep = [&](std::chrono::milliseconds pause) {
    EXPECT_EQ(pause, std::chrono::milliseconds(20));
    // Tests for exactly 3, since more pauses may follow and a second set_value on one promise
    // throws.
    if (++pauses == 3) pumped_enough.set_value();
  };
  auto released = pumped_enough.get_future();
  auto result = checks::run_while_pumping(
      pair,
      [&]() -> std::expected<int, std::string> {
        released.wait();
        return 42;
      },
      sleep);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 42);
  // A lower bound, because the loop may pump again between the release and the moment it sees the
  // result.
  EXPECT_GE(teacher_->pumps, 3);
  EXPECT_GE(student_->pumps, 3);

  // An exception must not escape to the caller. It comes back as the fixed abort text, and its own
  // message "x" is lost.
  auto failed = checks::run_while_pumping(
      pair, []() -> std::expected<int, std::string> { throw std::runtime_error("x"); },
      [](std::chrono::milliseconds) {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), checks::kOperationAbortedText);
}

struct Decoded {
  png_uint_32 width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

// Reads a PNG through libpng's simplified interface. A failure at either step returns a width and
// height of 0, which the caller's size check then reports.
Decoded decode(const std::filesystem::path& path) {
  png_image image{};
  // libpng refuses an image structure whose version field is not set.
  image.version = PNG_IMAGE_VERSION;
  Decoded out;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return out;
  // The format must be chosen before the size is computed, as PNG_IMAGE_SIZE depends on it: RGBA
  // takes 4 bytes a pixel, so 8 by 6 pixels need 192 bytes.
  image.format = PNG_FORMAT_RGBA;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) return {};
  out.width = image.width;
  out.height = image.height;
  return out;
}

std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SameNamePictures, TwoPrivatePicturesOfOneNameAndTwoColours) {
  TempFolder tmp;
  // Moves the temporary folder into the test's own, so the emptiness check at the end sees only
  // what this test left behind.
  ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  std::filesystem::path folder;
  {
    // Lives only inside this block. Its end must remove the folder from disk, which the checks
    // after the block confirm.
    auto pictures = checks::write_same_name_pictures();
    ASSERT_TRUE(pictures) << pictures.error();
    folder = pictures->folder();
    EXPECT_EQ(folder.parent_path(), tmp.path());
    EXPECT_TRUE(folder.filename().string().starts_with("pelu-same-name-"));
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits. What is left, 0700, lets only the owner list, enter or
    // change the folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const auto& paths = pictures->paths();
    EXPECT_EQ(paths[0], folder / "0" / "同名.png");
    EXPECT_EQ(paths[1], folder / "1" / "同名.png");
    // The names are equal, so the content is what tells the two pictures apart.
    EXPECT_NE(bytes_of(paths[0]), bytes_of(paths[1]));
    for (int index = 0; index < 2; ++index) {
      const Decoded picture = decode(paths[static_cast<std::size_t>(index)]);
      ASSERT_EQ(picture.width, 8u);
      ASSERT_EQ(picture.height, 6u);
      const auto colour = checks::picture_colour(index);
      // The picture is one flat colour, so byte i must equal channel i % 4: byte 5 is the green of
      // the second pixel.
      for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        ASSERT_EQ(picture.pixels[i], colour[i % 4]) << index << " byte " << i;
    }
    EXPECT_EQ(checks::picture_colour(1)[0], 200);
    // A second run gets a folder of its own.
    auto again = checks::write_same_name_pictures();
    ASSERT_TRUE(again) << again.error();
    EXPECT_NE(again->folder(), folder);
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
  // Covers the folder of the second run as well, which the check above does not look at.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST(SameNamePictures, UnusableTemporaryFolderIsReported) {
  ScopedEnv tmpdir("TMPDIR", std::string("/nonexistent-pelu-folder"));
  // The failure has to arrive as an error value with a fixed text, not as an exception.
  auto pictures = checks::write_same_name_pictures();
  ASSERT_FALSE(pictures);
  EXPECT_EQ(pictures.error(), "cannot make picture folder");
}

TEST(UploadTogether, KeepsPathOrderFirstErrorAndAbnormalEnds) {
  const auto control = *control::ControlClient::create("https://classroom.example.com");
  const materials::CancelFlag cancel{false};
  const std::vector<std::filesystem::path> paths{"a.png", "b.png", "c.png"};
  // The first upload finishes last: it waits until the others have begun theirs.
  std::latch others_started(2);
  // The latch counts b.png and c.png. If uploads ran one after another, a.png would wait here for
  // ever, so passing also shows that they overlap.
  const checks::Uploader ordered = [&](const control::materials::UploadInput& input)
      -> std::expected<control::materials::Asset, std::string> {
    if (input.path == "a.png")
      others_started.wait();
    else
      others_started.count_down();
    // Compares addresses, since a copy of the flag would not see a cancel made later.
    EXPECT_EQ(&input.cancel, &cancel);
    EXPECT_EQ(input.tenant, "t");
    EXPECT_EQ(input.course_id, "c");
    control::materials::Asset asset;
    asset.id = input.path.string();
    return asset;
  };
  auto assets = checks::upload_together(control, "t", "c", paths, cancel, ordered);
  ASSERT_TRUE(assets) << assets.error();
  ASSERT_EQ(assets->size(), 3u);
  // Results stand in the order of the paths, whatever order the uploads end in.
  EXPECT_EQ((*assets)[0].id, "a.png");
  EXPECT_EQ((*assets)[1].id, "b.png");
  EXPECT_EQ((*assets)[2].id, "c.png");

  struct Case {
    std::map<std::string, int> outcome;  // 1 fails, 2 throws
    const char* expected;
  };
  // The first bad path in list order decides the error, not the first to fail in time. A throw
  // counts as a failure with a fixed text, so a.png throwing beats b.png failing, while a.png
  // failing beats c.png throwing.
  const Case cases[] = {
      {{{"b.png", 1}, {"c.png", 1}}, "failed b.png"},
      {{{"a.png", 2}, {"b.png", 1}}, "send panicked"},
      {{{"a.png", 1}, {"c.png", 2}}, "failed a.png"},
  };
  for (const auto& c : cases) {
    const checks::Uploader upload = [&](const control::materials::UploadInput& input)
        -> std::expected<control::materials::Asset, std::string> {
      const auto found = c.outcome.find(input.path.string());
      const int outcome = found == c.outcome.end() ? 0 : found->second;
      if (outcome == 2) throw std::runtime_error("broken");
      if (outcome == 1) return std::unexpected("failed " + input.path.string());
      return control::materials::Asset{};
    };
    auto result = checks::upload_together(control, "t", "c", paths, cancel, upload);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.expected);
  }
}

// Only a 4xx answer is a refusal; a transport failure (0) or a 5xx is the failure it is.
TEST(Refusals, HttpRefusalNeedsA4xxAnswer) {
  const auto options = checks::observed_options();
  struct Case {
    int status;
    bool succeeded;
    std::optional<std::string> outcome;  // none: counted as refused
  };
  // 499 and 500 stand on either side of the upper edge of the range, and 399 lies just below the
  // lower one.
  const Case cases[] = {{403, false, std::nullopt}, {409, false, std::nullopt},
                        {499, false, std::nullopt}, {503, false, "服务维护中"},
                        {500, false, "服务维护中"}, {0, false, "服务维护中"},
                        {399, false, "服务维护中"}, {200, true, "accepted"}};
  for (const auto& c : cases) {
    // Clears the status kept from the previous case, so that only the next answer is judged.
    checks::forget_status();
    options.agent.on_answer(c.status);
    const std::expected<int, std::string> result =
        c.succeeded ? std::expected<int, std::string>(1) : std::unexpected("服务维护中");
    const auto judged = checks::expect_http_refusal(result, "accepted");
    // A refusal is the wanted outcome and gives a value. A call that succeeded gives the text
    // passed in, "accepted", and other failures keep their own message.
    if (!c.outcome) {
      EXPECT_TRUE(judged) << c.status;
    } else {
      ASSERT_FALSE(judged) << c.status;
      EXPECT_EQ(judged.error(), *c.outcome) << c.status;
    }
  }
  // The status is kept per thread: another thread's answer does not count here.
  checks::forget_status();
  // Joined at once, so the 403 has certainly been recorded before this thread reads its own
  // status.
  std::thread([&] { options.agent.on_answer(403); }).join();
  EXPECT_EQ(checks::last_status(), 0);
}

TEST(Refusals, RealtimeRejectIsNotABusyQueueOrAMissingReceipt) {
  const std::pair<std::string, bool> cases[] = {{"操作被拒绝", true},
                                                {"只有老师可以移动素材", true},
                                                {"同步队列繁忙", false},
                                                {"操作尚未确认，请核对同步状态", false},
                                                {std::string(checks::kOperationAbortedText), false},
                                                {"", false}};
  for (const auto& [text, reject] : cases) {
    EXPECT_EQ(checks::is_realtime_reject(text), reject) << text;
    const auto judged = checks::expect_realtime_reject(
        std::expected<int, std::string>(std::unexpected(text)), "moved");
    EXPECT_EQ(judged.has_value(), reject) << text;
  }
  // Here an operation that went through is the failure, reported with the caller's text.
  EXPECT_EQ(checks::expect_realtime_reject(std::expected<int, std::string>(1), "moved").error(),
            "moved");
}

}  // namespace
