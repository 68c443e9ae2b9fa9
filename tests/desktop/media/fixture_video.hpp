#pragma once
// Small media files made with ffmpeg at test time, in the test's temporary folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fixture_video {

inline std::string quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

// Runs ffmpeg quietly with `arguments`, writing `out`; true when the file was made.
inline bool make(const std::filesystem::path& out, const std::string& arguments) {
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " " +
                              quoted(out) + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(out);
}

// A moving test picture with a tone, H.264 and AAC in MP4.
inline bool h264_aac(const std::filesystem::path& out, int width, int height, double seconds,
                     int rate = 30) {
  char args[512];
  std::snprintf(args, sizeof args,
                "-f lavfi -i testsrc=size=%dx%d:rate=%d:duration=%g -f lavfi -i "
                "sine=frequency=440:duration=%g -c:v libx264 -preset ultrafast -pix_fmt yuv420p "
                "-c:a aac -shortest",
                width, height, rate, seconds, seconds);
  return make(out, args);
}

inline bool vp9_opus(const std::filesystem::path& out, double seconds) {
  char args[512];
  std::snprintf(args, sizeof args,
                "-f lavfi -i testsrc=size=160x120:rate=25:duration=%g -f lavfi -i "
                "sine=frequency=440:duration=%g -c:v libvpx-vp9 -deadline realtime -cpu-used 8 "
                "-c:a libopus -shortest",
                seconds, seconds);
  return make(out, args);
}

// The packets ffprobe counts in the first video stream.
inline long ffprobe_frames(const std::filesystem::path& file) {
  const std::string command =
      "ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets "
      "-of csv=p=0 " +
      quoted(file);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  long frames = -1;
  if (std::fscanf(pipe, "%ld", &frames) != 1) frames = -1;
  pclose(pipe);
  return frames;
}

}  // namespace fixture_video
