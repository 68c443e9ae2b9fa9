// The teacher's local recording: when the 500 ms pass starts, follows and stops the recorder,
// the files it writes under a temporary recordings folder, and the upload threads' owner. The
// recorder is scripted (it records its calls and, like the native one, creates the MP4 new or
// refuses; it writes nothing into it); the files are real. One case runs the native recorder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/base/rfc3339.hpp"
#include "core/control/recordings/live.hpp"
#include "core/control/recordings/store.hpp"
#include "desktop/native/media_file.hpp"
#include "desktop/room/recording.hpp"
#include "desktop/room/recording_files.hpp"
#include "room_fixture.hpp"

namespace room::testing {
namespace {

namespace fs = std::filesystem;
using namespace room::recording;
using Clock = std::chrono::system_clock;

// A well-formed UUID, which the session's folder takes as its name; the same text one character
// short is refused by session_folder.
constexpr std::string_view kSession = "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11";

// Owns one fresh directory for the life of the object and removes it with everything in it at the
// end, so a case may leave files of any kind behind.
struct TempFolder {
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "pelu-recording-XXXXXX").string();
    // mkdtemp replaces the X's in place and returns the same buffer, so the pattern has to be a
    // writable string rather than a literal.
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    // The error_code form keeps remove_all from throwing out of the destructor; a folder already
    // gone or not removable is passed over.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // Every path below the folder, as text relative to it.
  std::vector<std::string> listing() const {
    std::vector<std::string> out;
    // Directories are entries too: a session folder with nothing in it still appears, as its own
    // name alone.
    for (const auto& e : fs::recursive_directory_iterator(path))
      out.push_back(fs::relative(e.path(), path).string());
    // Directory iteration has no fixed order, so the list is sorted before a case compares it with
    // an expected one.
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path path;
};

// A file that cannot be opened reads as empty text, not as an error, so a comparison with the
// expected content also proves that the file exists.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The permission bits alone, without the file type. The struct starts zeroed, so a missing path
// gives 0, which matches none of the modes expected below.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// The text must be valid RFC 3339, since the parse result is used unchecked. The cast drops what
// is finer than the system clock's tick; the times used here go no finer than 100 ns.
Clock::time_point utc(std::string_view text) {
  const auto t = base::rfc3339::parse(text);
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(t->seconds) + std::chrono::nanoseconds(t->nanos)));
}

// The recorder's calls and what it answers.
struct Calls {
  std::mutex mutex;
  // False makes the scripted start refuse after it has noted the call and before it creates the
  // file.
  bool start_ok = true;
  // What the scripted status answers. Left empty it has neither "error" nor "lines", so the room
  // falls back to its own failure text and to the lines it asked for.
  Json status = Json::object();
  std::vector<std::pair<std::string, std::int32_t>> starts;  // path, lines
  std::vector<native::RecordingRegion> crops;
  int stops = 0;
  std::vector<fs::path> live_uploads;
  std::vector<fs::path> pending_passes;
  // The fraction is there on purpose: the file name drops it (20250301T080000Z), while startedAt
  // keeps it as .123456700.
  Clock::time_point now = utc("2025-03-01T08:00:00.123456700Z");
};

// A class state that satisfies the conditions for recording, with f to break one of them. The
// document is shared and const, so it is copied, edited and put back whole.
control::room::RoomState recorded_class(
    const std::function<void(control::room::RoomState&, Json&)>& f = {}) {
  control::room::RoomState s = class_state();
  Json d = s.document_value();
  d["session"]["id"] = kSession;
  d["session"]["recording"] = true;
  // Runs after the defaults, so f can override or erase them. It must edit the session it is
  // given: the document is replaced from d on the next line, and a change made to s.document here
  // would be lost.
  if (f) f(s, d["session"]);
  s.document = std::make_shared<const Json>(std::move(d));
  return s;
}

enum class RecorderKind : std::uint8_t { Scripted, Native };

// The room view with its recording services replaced: a real temporary folder, a clock the case
// sets, uploads that are only noted, and a scripted recorder unless the native one is asked for.
// Cases drive it with tick and read the outcome from calls, rec() and the files.
struct Recording {
  // With folder_override the view records there instead, but the own folder is still made and
  // session_dir() still points into it, so such a case must look at the override itself.
  explicit Recording(control::room::RoomState initial = recorded_class(),
                     std::optional<fs::path> folder_override = std::nullopt,
                     RecorderKind kind = RecorderKind::Scripted)
      : f(std::move(initial), {}, [&](RoomServices& s) {
          s.recording.folder = std::optional<fs::path>(folder_override.value_or(folder.path));
          // Read afresh at each call, so a case moves the recording's wall clock by assigning
          // calls->now. This is separate from the app's clock, which advance moves.
          s.recording.utc_now = [c = calls] { return c->now; };
          s.recording.upload_live = [c = calls](const control::ControlClient&, const fs::path& p) {
            c->live_uploads.push_back(p);
          };
          s.recording.upload_pending = [c = calls](const control::ControlClient&,
                                                   const fs::path& p) {
            c->pending_passes.push_back(p);
          };
          // The folder, the clock and the noted uploads set above stay in force for the native
          // kind; only the four recorder functions are left alone.
          if (kind == RecorderKind::Native) return;  // the room view's own default
          s.recording.recorder.start = [c = calls](std::intptr_t, const std::string& path,
                                                   native::RecordingRegion, std::int32_t lines) {
            std::lock_guard lock(c->mutex);
            // Noted before the refusal, so the length of starts counts attempts, not successes.
            c->starts.emplace_back(path, lines);
            if (!c->start_ok) return false;
            // O_EXCL refuses a name that already exists, even as an empty file. A pass that made
            // the MP4 itself before asking the recorder would therefore see its start fail.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) return false;
            ::close(fd);
            return true;
          };
          s.recording.recorder.status = [c = calls] {
            std::lock_guard lock(c->mutex);
            return c->status;
          };
          s.recording.recorder.set_crop = [c = calls](native::RecordingRegion r) {
            c->crops.push_back(r);
          };
          s.recording.recorder.stop = [c = calls] { ++c->stops; };
        }) {}

  // One pass now, as the 500 ms task runs it; the board's bounds first when given.
  void tick(std::optional<gui::Bounds> board = std::nullopt) {
    (void)f.app.update_window(f.handle, [&](gui::Window& w, gui::App& a) {
      // Written straight into the board, so the case decides the size without a layout. Without
      // bounds the pass sees whatever the board already holds.
      if (board) {
        a.update(a.read(f.view).classroom, [&](classroom::ClassroomView& c,
                                               classroom::ClassroomView::Cx& cx) {
          cx.update(c.board, [&](scene::Board& b, scene::Board::Cx&) { b.bounds = *board; });
        });
      }
      // The pass is called directly and the app's clock stays where it is; a case about the task's
      // own timing uses the fixture's advance instead.
      f.view.update(a, [&](RoomView& v, RoomView::Cx& cx) { recording::tick(v, w, cx); });
    });
  }
  const RecordingState& rec() const { return f.v().recording; }
  fs::path session_dir() const { return folder.path / kSession; }

  TempFolder folder;  // before the fixture: it outlives the view's release
  // Each callback holds its own reference, so the notes stay valid for as long as a service can
  // still be called. Like the folder, it is declared before the fixture, whose construction reads
  // both.
  std::shared_ptr<Calls> calls = std::make_shared<Calls>();
  RoomFixture f;
};

gui::Bounds board_of(float w, float h) {
  return gui::Bounds{{10, 40}, {w, h}};
}

// The setting is a ceiling and the board's device pixels bring it down. A board of 1280 x 720 at
// scale 2 has 2560 x 1440 pixels, so 1440 fits and 2160 does not. One of 1600 x 1500 lacks the
// 2560 width for 1440 but has the height, and that is enough.
TEST(RecordingRules, TheLinesChosenForABoardAndASetting) {
  struct Case {
    std::uint32_t configured;
    float w, h, scale;
    std::uint32_t lines;
  };
  for (const Case& c : std::initializer_list<Case>{
           {2160, 1920, 1080, 1, 1080},  // exactly 16:9: 1440 needs 2560 wide
           {2160, 2560, 1440, 1, 1440},
           {2160, 1280, 720, 2, 1440},   // device pixels count
           {1440, 1600, 1500, 1, 1440},  // narrower than 16:9: the height decides
           {2160, 3840, 2160, 1, 2160},
           {720, 3840, 2160, 1, 720},
           {1080, 200, 150, 1, 1080},  // up to 1080 always fits
       }) {
    SCOPED_TRACE(::testing::Message()
                 << c.configured << " on " << c.w << "x" << c.h << "@" << c.scale);
    EXPECT_EQ(choose_lines(c.configured, c.w, c.h, c.scale), c.lines);
  }
}

TEST(RecordingRules, AnUnusableSettingMeans1080AndAStoredOneIsReadBack) {
  TempFolder folder;
  EXPECT_EQ(configured_lines(folder.path), 1080u) << "missing";
  // Near misses are refused, not repaired: 1081 is not rounded, 1440.5 is not cut to 1440 and the
  // string "1080" is not converted. The same file is rewritten for each text, so configured_lines
  // has to read it anew on every call.
  for (const auto& [text, lines] :
       std::initializer_list<std::pair<std::string, std::uint32_t>>{{"{\"lines\":720}", 720},
                                                                    {"{\"lines\":2160}", 2160},
                                                                    {"not json", 1080},
                                                                    {"{\"lines\":1081}", 1080},
                                                                    {"{\"lines\":-1}", 1080},
                                                                    {"{\"lines\":\"1080\"}", 1080},
                                                                    {"{\"lines\":1440.5}", 1080},
                                                                    {"[]", 1080},
                                                                    {"{}", 1080}}) {
    std::ofstream(folder.path / "settings.json", std::ios::trunc) << text;
    EXPECT_EQ(configured_lines(folder.path), lines) << text;
  }
  // The folder does not exist yet; storing the setting has to create it.
  ASSERT_TRUE(store_lines(folder.path / "new", 1440));
  EXPECT_EQ(read_text(folder.path / "new" / "settings.json"), R"({"lines":1440})");
  EXPECT_EQ(configured_lines(folder.path / "new"), 1440u);
}

TEST(RecordingRules, NamesAndTimesHaveTheirFixedForms) {
  // The fraction is cut, not rounded: .999 still belongs to second 00. Two recordings begun within
  // one second would thus get the same name.
  EXPECT_EQ(file_name(utc("2025-03-01T08:00:00.999Z")), "20250301T080000Z.mp4");
  // The fraction is written with 0, 3, 6 or 9 digits, the fewest of these that lose nothing: .120
  // keeps its zero, and .1234567 is padded to nine digits.
  for (const auto& [in, out] : std::initializer_list<std::pair<std::string, std::string>>{
           {"2025-03-01T08:00:00Z", "2025-03-01T08:00:00+00:00"},
           {"2025-03-01T08:00:00.120Z", "2025-03-01T08:00:00.120+00:00"},
           {"2025-03-01T08:00:00.123456Z", "2025-03-01T08:00:00.123456+00:00"},
           {"2025-03-01T08:00:00.123456700Z", "2025-03-01T08:00:00.123456700+00:00"}})
    EXPECT_EQ(time_text(utc(in)), out);
  // The id becomes a directory name, so anything but a full UUID gives no folder at all, including
  // the empty id, which would otherwise mean the root itself.
  for (const std::string_view id :
       std::initializer_list<std::string_view>{"../x", "/etc", "", "a/b", "..", kSession.substr(1)})
    EXPECT_FALSE(session_folder("/r", id)) << id;
  EXPECT_EQ(session_folder("/r", kSession), fs::path("/r") / kSession);
}

TEST(RecordingTick, StartsOnlyForAConnectedTeacherOfARecordedOpenClassOnABigEnoughBoard) {
  struct Case {
    const char* name;
    std::function<void(control::room::RoomState&, Json&)> edit;
    gui::Bounds board;
    bool starts;
  };
  const auto none = [](control::room::RoomState&, Json&) {};
  // Both sides must exceed 100, so 101 x 101 starts and a side of exactly 100 does not. Each other
  // row changes one condition of the recorded class on a board that is large enough.
  for (const Case& c : std::vector<Case>{
           {"teacher on 101 x 101", none, board_of(101, 101), true},
           {"100 wide", none, board_of(100, 500), false},
           {"100 high", none, board_of(500, 100), false},
           {"student", [](auto&s, Json&) { s.participant["role"] = "student"; }, board_of(800, 600),
            false},
           {"not connected", [](auto&s, Json&) { s.joined = false; }, board_of(800, 600), false},
           {"recording false over a true default",
            [](auto&, Json&session) {
              // The session's own value wins whenever it is present, even against a default of
              // true.
              session["recording"] = false;
              session["policy"]["recordingDefault"] = true;
            },
            board_of(800, 600), false},
           {"the default alone",
            [](auto&, Json&session) {
              // recorded_class has set the key to true, so it must be erased for the default to be
              // what decides.
              session.erase("recording");
              session["policy"]["recordingDefault"] = true;
            },
            board_of(800, 600), true},
           {"neither", [](auto&, Json&session) { session.erase("recording"); }, board_of(800, 600),
            false},
           {"ending", [](auto&, Json&session) { session["status"] = "ending"; }, board_of(800, 600),
            false},
       }) {
    SCOPED_TRACE(c.name);
    Recording r(recorded_class(c.edit));
    r.tick(c.board);
    EXPECT_EQ(r.calls->starts.size(), c.starts ? 1u : 0u);
    EXPECT_EQ(r.rec().file.has_value(), c.starts);
    if (!c.starts) {
      // A pass that may not record leaves the disk untouched; the folder is made only on the way
      // to a start.
      EXPECT_FALSE(fs::exists(r.session_dir()));
      continue;
    }
    const fs::path mp4 = r.session_dir() / "20250301T080000Z.mp4";
    EXPECT_EQ(r.calls->starts[0].first, mp4.string());
    EXPECT_EQ(r.rec().file, mp4.string());
    // This is asked without a view, so it is shared by the process: it names the file while the
    // recording runs and is empty again once it stops.
    EXPECT_EQ(active_recording(), mp4);
    // Compared as exact text, so the order of the keys and the +00:00 form count. There is no
    // endedAt yet; stopping adds it.
    EXPECT_EQ(read_text(fs::path(mp4).replace_extension("json")),
              std::string(R"({"server":"https://classroom.example.com/","tenantId":)") +
                  R"("5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11","classSessionId":")" +
                  std::string(kSession) +
                  R"(","startedAt":"2025-03-01T08:00:00.123456700+00:00"})");
    EXPECT_EQ(mode_of(r.session_dir()), 0700u);
    EXPECT_EQ(mode_of(mp4), 0600u);
    EXPECT_EQ(mode_of(fs::path(mp4).replace_extension("json")), 0600u);
    EXPECT_EQ(r.calls->live_uploads, std::vector<fs::path>{mp4});
    EXPECT_EQ(r.f.count("recording-started"), 1);
  }
}

TEST(RecordingTick, TheCropFollowsTheBoardAndTheClasssEndStopsWithEndedAt) {
  Recording r;
  r.tick(board_of(800, 600));
  ASSERT_TRUE(r.rec().file);
  r.tick(board_of(800, 600));
  EXPECT_TRUE(r.calls->crops.empty()) << "an unchanged board sends no crop";
  r.tick(board_of(820, 600));
  ASSERT_EQ(r.calls->crops.size(), 1u);
  EXPECT_EQ(r.calls->crops[0].width, 820);
  const fs::path record = r.session_dir() / "20250301T080000Z.json";
  // Moved on before the class ends, so that endedAt can be told from startedAt; being a whole
  // second, it is written without a fraction.
  r.calls->now = utc("2025-03-01T08:30:00Z");
  r.f.change([](control::room::RoomState& s) {
    Json d = s.document_value();
    d["session"]["status"] = "ended";
    s.document = std::make_shared<const Json>(std::move(d));
  });
  r.f.advance(200ms);  // the poll takes the ended state
  // Nothing calls stop here: the pass itself finds the class ended and stops the recorder.
  r.tick(board_of(820, 600));
  EXPECT_FALSE(r.rec().file);
  EXPECT_EQ(r.calls->stops, 1);
  EXPECT_FALSE(active_recording());
  const auto saved = control::recordings::read_record(record);
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["endedAt"], "2025-03-01T08:30:00+00:00");
  // Stopping adds to the record on disk and must leave the keys written at the start as they were.
  EXPECT_EQ((*saved)["startedAt"], "2025-03-01T08:00:00.123456700+00:00");
  // The pending pass gets the recordings folder itself, not the session's folder.
  EXPECT_EQ(r.calls->pending_passes, std::vector<fs::path>{r.folder.path});
}

TEST(RecordingTick, AFailedStartWaitsThirtySecondsOnThePassesOwnClock) {
  Recording r;
  r.calls->start_ok = false;
  r.calls->status = Json{{"error", "屏幕录制不可用"}};
  // No bounds are given here, so the board has the size the window's own layout gave it.
  r.f.advance(500ms);  // the task's first pass, inside the window
  ASSERT_EQ(r.calls->starts.size(), 1u);
  EXPECT_EQ(r.rec().notice, "屏幕录制不可用");
  EXPECT_EQ(r.f.count("recording-failed"), 1);
  EXPECT_TRUE(r.folder.listing() == std::vector<std::string>{kSession.data()})
      << "the empty pair claimed for the failed start is removed";
  // Without an error from the recorder the second failure must show the room's general text, which
  // also proves that the first notice is not simply left standing.
  r.calls->status = Json::object();
  // The start failed at 0.5 s. This reaches 30.499 s, where the last pass ran at 30.0 s, 29.5 s
  // after the failure. One more millisecond brings the pass at 30.5 s, exactly 30 s after it, so
  // the limit is inclusive. calls->now stands still throughout, so the wait cannot be measured on
  // utc_now.
  r.f.advance(30s - 1ms);
  EXPECT_EQ(r.calls->starts.size(), 1u) << "no retry before 30 s";
  r.f.advance(1ms);
  ASSERT_EQ(r.calls->starts.size(), 2u) << "the first pass at 30 s tries again";
  EXPECT_EQ(r.rec().notice, "无法开始录制");
  r.calls->start_ok = true;
  r.f.advance(30s);
  EXPECT_TRUE(r.rec().file);
  EXPECT_EQ(r.rec().notice, "");
  EXPECT_FALSE(r.rec().failed_at);
}

TEST(RecordingTick, ASessionIdThatIsNoUuidWritesNothingAndFailsAsUnwritable) {
  // Appending an absolute path to a folder replaces the folder, and ".." climbs out of it, so an
  // unchecked id could place files outside the recordings folder.
  for (const std::string id : {"../x", "/tmp/pelu-outside", "", "a/../../b"}) {
    SCOPED_TRACE(id);
    TempFolder outer;
    const fs::path inside = outer.path / "recordings";
    // The recordings folder is one that does not exist, inside another that is watched, so both
    // making it and writing beside it would show in the listing.
    Recording r(recorded_class([&](auto&, Json& session) { session["id"] = id; }), inside);
    r.tick(board_of(800, 600));
    EXPECT_TRUE(r.calls->starts.empty());
    EXPECT_FALSE(r.rec().file);
    EXPECT_EQ(r.rec().notice, "无法写入录像文件");
    // Counted as a failure like a refused start, although the recorder was never asked.
    EXPECT_TRUE(r.rec().failed_at);
    EXPECT_TRUE(outer.listing().empty()) << "nothing is made, in the folder or beside it";
    EXPECT_FALSE(fs::exists("/tmp/pelu-outside"));
  }
}

TEST(RecordingTick, AQualityChangeWithinTheSecondNeverReusesTheName) {
  Recording r;
  r.tick(board_of(800, 600));
  ASSERT_TRUE(r.rec().file);
  EXPECT_EQ(r.rec().lines, 1080u);
  const fs::path first = *r.rec().file;
  // The same quality does not restart.
  r.f.with([](RoomView& v, RoomView::Cx& cx) { v.set_recording_quality(1080, cx); });
  EXPECT_TRUE(r.rec().file);
  // The change stores the setting and stops the running file; the new one is left to a later pass.
  r.f.with([](RoomView& v, RoomView::Cx& cx) { v.set_recording_quality(720, cx); });
  EXPECT_FALSE(r.rec().file);
  EXPECT_EQ(read_text(r.folder.path / "settings.json"), R"({"lines":720})");
  // The clock still says 08:00:00, so the new file would be named 20250301T080000Z.mp4 like the
  // one just stopped. The pass has to skip without asking the recorder and without setting
  // failed_at, which would cost 30 seconds instead of one.
  r.tick(board_of(800, 600));  // still the same second
  EXPECT_EQ(r.calls->starts.size(), 1u) << "the name just stopped is not opened again";
  EXPECT_FALSE(r.rec().failed_at) << "a skipped pass is no failure";
  r.calls->now += std::chrono::seconds(1);
  r.tick(board_of(800, 600));
  ASSERT_TRUE(r.rec().file);
  EXPECT_EQ(r.rec().lines, 720u);
  EXPECT_EQ(fs::path(*r.rec().file).filename(), "20250301T080001Z.mp4");
  const auto stopped = control::recordings::read_record(fs::path(first).replace_extension("json"));
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(stopped->contains("endedAt")) << "the record just stopped is kept whole";
}

TEST(RecordingTick, TheRecordersOwnLinesAreKept) {
  Recording r;
  // The recorder reports fewer lines than it is asked for. The state and the recording-started
  // event must both carry its 720, not the 1080 requested.
  r.calls->status = Json{{"lines", 720}};
  r.tick(board_of(800, 600));
  EXPECT_EQ(r.calls->starts.at(0).second, 1080);
  EXPECT_EQ(r.rec().lines, 720u);
  const auto started = std::ranges::find(r.f.records, std::string("recording-started"),
                                         &std::pair<std::string, Json>::first);
  ASSERT_NE(started, r.f.records.end());
  EXPECT_EQ(started->second, (Json{{"classSessionId", kSession}, {"lines", 720}}));
}

// Two writers share one record: the upload saves its part count while the stop adds endedAt. Each
// has to merge its own keys into what is on disk; writing back a whole copy read earlier would
// drop the other's.
TEST(RecordingTick, TheEndOfTheRecordAndALiveUploadsKeysAreBothKept) {
  Recording r;
  r.tick(board_of(800, 600));
  ASSERT_TRUE(r.rec().file);
  const fs::path record = fs::path(*r.rec().file).replace_extension("json");
  // Holds the thread back until the stop is about to run, so that the 200 saves and the stop can
  // overlap.
  std::atomic<bool> go{false};
  std::thread upload([&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 200; ++i)
      (void)control::recordings::save_record(record, Json{{"uploadedParts", i}}, {"uploadedParts"});
  });
  go = true;
  r.f.with([](RoomView& v, RoomView::Cx&) { recording::stop(v); });
  // Joined before the read, so the last save (i = 199) is certainly on disk.
  upload.join();
  const auto saved = control::recordings::read_record(record);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->contains("endedAt"));
  EXPECT_EQ((*saved)["uploadedParts"], 199);
  EXPECT_EQ((*saved)["classSessionId"], kSession);
}

TEST(RecordingTick, LeavingTheRoomStopsTheRecording) {
  Recording r;
  r.tick(board_of(800, 600));
  ASSERT_TRUE(r.rec().file);
  const fs::path record = fs::path(*r.rec().file).replace_extension("json");
  r.f.with([](RoomView& v, RoomView::Cx& cx) { v.leave_room(cx); });
  EXPECT_FALSE(r.rec().file);
  EXPECT_EQ(r.calls->stops, 1);
  EXPECT_TRUE(control::recordings::read_record(record)->contains("endedAt"));
  // A left view that is not yet released starts nothing, whatever its last state says.
  r.tick(board_of(800, 600));
  EXPECT_EQ(r.calls->starts.size(), 1u);
}

TEST(RecordingTick, TheNetworkNoteComesFromTheCallsStatus) {
  // The class is not recorded, which shows that the pass passes on the network note even when it
  // has nothing to record.
  Recording r(recorded_class([](auto&, Json& session) { session["recording"] = false; }));
  r.f.app.update(r.f.media, [](call_session::MediaSession& m, call_session::MediaSession::Cx&) {
    m.status = Json{{"rtt", 400}, {"upLoss", 0}};
  });
  r.tick();
  EXPECT_FALSE(control::recordings::network_allows_upload());
  // A negative number and a string stand in for a bad status. Counting them as 0 also lifts the
  // block set above, so the shared note ends with uploads allowed.
  r.f.app.update(r.f.media, [](call_session::MediaSession& m, call_session::MediaSession::Cx&) {
    m.status = Json{{"rtt", -5}, {"upLoss", "high"}};
  });
  r.tick();
  EXPECT_TRUE(control::recordings::network_allows_upload()) << "unusable values count as 0";
}

TEST(UploadWorkersTest, StopAllJoinsWorkersThatStopAndLeavesOneThatDoesNot) {
  UploadWorkers& workers = UploadWorkers::instance();
  // The workers are one instance for the process; the counts below hold only if no earlier case
  // left one running.
  ASSERT_EQ(workers.stop_all(std::chrono::milliseconds(0)), 0u);
  std::atomic<bool> release{false};
  workers.run([](std::stop_token stop) {
    while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  // Ignores its stop token on purpose. It holds release by reference, so the case must not return
  // before this worker has ended.
  workers.run([&release](std::stop_token) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  EXPECT_EQ(workers.running(), 2u);
  // The result is the number still running when the 300 ms are over: the first worker sees its
  // token within about 5 ms and is joined, the second remains.
  EXPECT_EQ(workers.stop_all(std::chrono::milliseconds(300)), 1u);
  release = true;
  // Waits up to 400 x 5 ms, about two seconds, for the released worker to end, which also leaves
  // the shared instance empty.
  for (int i = 0; i < 400 && workers.running() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(workers.running(), 0u);
}

// The native recorder behind the room view: a short real recording of the offscreen room
// window, begun by the pass and ended by leaving the room.
TEST(RecordingTick, TheNativeRecorderWritesAPlayableRecordingThatLeavingEnds) {
  const char* server = std::getenv("PULSE_SERVER");
  // Copied before setenv, which may invalidate the pointer getenv returned. The optional keeps
  // "not set" apart from "set to nothing" for the restore at the end.
  const std::optional<std::string> saved_server =
      server ? std::optional<std::string>(server) : std::nullopt;
  ::setenv("PULSE_SERVER", "unix:/nonexistent/socket", 1);  // no sound server: the picture alone
  {
    // Lives in its own block, so the view and its recorder are gone before PULSE_SERVER is put
    // back.
    Recording r(recorded_class(), std::nullopt, RecorderKind::Native);
    r.f.driver->draw();
    r.calls->now = Clock::now();
    r.tick(board_of(800, 600));
    ASSERT_TRUE(r.rec().file) << r.rec().notice << " " << native::recording_status().dump();
    const fs::path mp4 = *r.rec().file;
    const std::uint32_t lines = r.rec().lines;
    EXPECT_EQ(mode_of(mp4), 0600u);
    // Frames reach the recorder as the window draws; wait for a second's worth, however long.
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (native::recording_status().value("frames", 0) < 30 &&
           std::chrono::steady_clock::now() < give_up) {
      // Marks the view as changed, so that the draw after it has something new to render for the
      // recorder.
      r.f.with([](RoomView&, RoomView::Cx& cx) { cx.notify(); });
      r.f.driver->draw();
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_GE(native::recording_status().value("frames", 0), 30)
        << native::recording_status().dump();
    // Leaving has to finish the file before it returns: the probe below opens the MP4 at once,
    // with no wait.
    r.f.with([](RoomView& v, RoomView::Cx& cx) { v.leave_room(cx); });
    EXPECT_FALSE(r.rec().file);
    EXPECT_EQ(native::recording_status()["active"], false);
    const auto record = control::recordings::read_record(fs::path(mp4).replace_extension("json"));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->contains("endedAt"));
    const Json probe = native::media_probe(mp4.string());
    EXPECT_FALSE(probe.contains("error")) << probe.dump();
    EXPECT_GT(probe.value("videoFrames", 0), 0) << probe.dump();
    // The picture's height in the finished file must be the number of lines the room state
    // reported while recording.
    EXPECT_EQ(probe.value("height", 0u), lines) << probe.dump();
    EXPECT_EQ(r.calls->pending_passes, std::vector<fs::path>{r.folder.path});
  }
  if (saved_server)
    ::setenv("PULSE_SERVER", saved_server->c_str(), 1);
  else
    ::unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace room::testing
