// Video objects with real players on files made with ffmpeg: insertion rules, who may operate
// a shared video, play, seek, and following the class's position within its thresholds.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "core/control/temp_folder.hpp"
#include "desktop/media/fixture_video.hpp"
#include "media_harness.hpp"

namespace scene {
namespace {

using testing::MediaBoard;
using video::VideoCommand;

struct VideoBoard : MediaBoard {
  TempFolder temp;
  Id id;

  // Inserts a fresh clip and waits until its player is ready.
  bool insert(double seconds = 3.0) {
    const auto path = temp.path() / "clip.mp4";
    if (!std::filesystem::exists(path) && !fixture_video::h264_aac(path, 320, 240, seconds)) {
      return false;
    }
    with([&](Board& b, Board::Cx& cx) { b.media().insert_video(b, path, cx); });
    if (f_videos().size() != 1) return false;
    id = f_videos().begin()->first;
    return poll_until([&] { return state().ready; });
  }
  const std::unordered_map<Id, VideoPlayer, IdHash>& f_videos() const {
    return b().embedded().videos;
  }
  const video::VideoStatus& state() const { return b().embedded().videos.at(id).state; }
  void control(VideoCommand c, double v = 0) {
    with([&](Board& b, Board::Cx& cx) { b.media().control_video(b, id, c, v, cx); });
  }
  void follow(double position, bool playing) {
    with([&](Board& b, Board::Cx& cx) {
      b.media().follow_video_playback(id, position, playing, cx);
    });
  }
};

TEST(BoardVideos, InsertionRules) {
  VideoBoard f;
  const auto text = f.temp.path() / "notes.txt";
  std::ofstream(text) << "x";
  const auto folder = f.temp.path() / "dir.mp4";
  std::filesystem::create_directories(folder);
  for (const auto& bad : {text, folder, f.temp.path() / "missing.mp4"}) {
    f.with([&](Board& b, Board::Cx& cx) { b.media().insert_video(b, bad, cx); });
    EXPECT_EQ(f.b().notice, "请选择可读取的 MP4 / MOV / M4V 视频文件") << bad;
  }
  EXPECT_TRUE(f.b().model.doc.objects.empty());
  const auto clip = f.temp.path() / "Clip.MOV";
  ASSERT_TRUE(fixture_video::h264_aac(clip, 160, 120, 1.0));
  for (int i = 0; i < 5; ++i)
    f.with([&](Board& b, Board::Cx& cx) { b.media().insert_video(b, clip, cx); });
  EXPECT_EQ(f.b().model.doc.objects.size(), 4u);
  EXPECT_EQ(f.b().notice, "本轮每张白板最多 4 个视频素材，请先删除一个");
  EXPECT_EQ(f.b().embedded().videos.size(), 4u);
  EXPECT_EQ(f.b().model.doc.objects[0].title, "Clip.MOV");
  // A deleted video keeps its file while undo could bring it back.
  const Id first = f.b().model.doc.objects[0].id;
  f.with([&](Board& b, Board::Cx& cx) { b.delete_object(first, cx); });
  EXPECT_FALSE(f.b().embedded().videos.contains(first));
  EXPECT_EQ(f.b().embedded().local_videos.size(), 4u);
  f.with([&](Board& b, Board::Cx& cx) { b.undo_redo(false, cx); });
  EXPECT_TRUE(f.b().embedded().videos.contains(first));
}

TEST(BoardVideos, PlaysSeeksAndFollowsTheClass) {
  VideoBoard f;
  ASSERT_TRUE(f.insert());
  f.control(VideoCommand::Play);
  ASSERT_TRUE(f.poll_until([&] { return f.b().embedded().videos.at(f.id).frames_read >= 3; }));
  EXPECT_TRUE(f.state().playing);
  f.control(VideoCommand::Pause);
  f.control(VideoCommand::Seek, 1.0);
  ASSERT_TRUE(f.poll_until(
      [&] { return !f.state().seeking && std::fabs(f.state().position - 1.0) < 0.05; }));
  // The object's content follows the player.
  const auto* content = f.b().model.doc.get(f.id)->as<VideoContent>();
  EXPECT_NEAR(video_position(*content), 1.0, 0.05);

  const double at = f.state().position;
  // Paused: 0.05 s apart stays, 0.3 s apart seeks.
  f.follow(at + 0.05, false);
  EXPECT_DOUBLE_EQ(f.state().position, at);
  f.follow(at + 0.3, false);
  ASSERT_TRUE(f.poll_until(
      [&] { return !f.state().seeking && std::fabs(f.state().position - (at + 0.3)) < 0.02; }));
  EXPECT_FALSE(f.state().playing);
  // Playing: 0.3 s apart is within the threshold, so only the playing state changes.
  const double here = f.state().position;
  f.follow(here + 0.3, true);
  EXPECT_TRUE(f.state().playing);
  EXPECT_LT(f.state().position, here + 0.2);
  // Beyond the end seeks to the end; a negative position to the start.
  f.follow(1e9, false);
  ASSERT_TRUE(f.poll_until([&] { return !f.state().seeking && !f.state().playing; }));
  EXPECT_NEAR(f.state().position, f.state().duration, 0.1);
  f.follow(-5, false);
  ASSERT_TRUE(f.poll_until([&] { return !f.state().seeking && f.state().position < 0.05; }));
}

TEST(BoardVideos, WhoMayOperateASharedVideo) {
  VideoBoard f;
  ASSERT_TRUE(f.insert());
  f.with([&](Board& b, Board::Cx&) {
    BoardProbe::locks(b).shared_ids.insert(f.id);
    BoardProbe::locks(b).may_edit_shared = true;
    BoardProbe::locks(b).courseware_operation_allowed = false;
  });
  f.control(VideoCommand::Play);
  EXPECT_EQ(f.b().notice, "请老师允许课件操作，音量可单独调整");
  EXPECT_FALSE(f.state().playing);
  EXPECT_TRUE(f.m().playback.empty());
  // Mute needs no grant and is not shared.
  f.control(VideoCommand::Mute, 1);
  EXPECT_TRUE(f.state().muted);
  EXPECT_TRUE(f.m().playback.empty());

  f.with([&](Board& b, Board::Cx&) {
    BoardProbe::locks(b).courseware_operation_allowed = true;
    b.notice.clear();
  });
  f.control(VideoCommand::Seek, 2.5);
  ASSERT_EQ(f.m().playback.size(), 1u);
  EXPECT_EQ(f.m().playback[0].position_ms, 2500u);
  EXPECT_FALSE(f.m().playback[0].playing);
  // Play near the end shares position 0.
  ASSERT_TRUE(f.poll_until([&] { return !f.state().seeking && f.state().position > 2.4; }));
  f.with([&](Board& b, Board::Cx&) {
    BoardProbe::media(b).videos.at(f.id).state.position = f.state().duration;
  });
  f.control(VideoCommand::Play);
  ASSERT_EQ(f.m().playback.size(), 2u);
  EXPECT_EQ(f.m().playback[1].position_ms, 0u);
  EXPECT_TRUE(f.m().playback[1].playing);

  // A local object locked against editing refuses too.
  f.with([&](Board& b, Board::Cx&) {
    BoardProbe::locks(b).shared_ids.erase(f.id);
    BoardProbe::locks(b).shared_texts.insert(
        f.id);  // a lock the board keeps for texts it may not edit
    BoardProbe::locks(b).text_grant_mode = 0;
    b.notice.clear();
  });
  f.control(VideoCommand::Pause);
  EXPECT_EQ(f.b().notice, "请老师允许课件操作，音量可单独调整");
}

}  // namespace
}  // namespace scene
