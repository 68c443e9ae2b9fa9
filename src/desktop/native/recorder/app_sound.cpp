/*
 * Captures the application's own playback through PulseAudio and mixes it on request. A watcher
 * thread refreshes the process set each second, while the capture thread runs the PulseAudio loop
 * and all its callbacks. Each scan lists the sink inputs, on_input picks those of our processes,
 * on_sink opens a monitor stream for each, on_read appends its sound to a track, and mix_into
 * pulls from the tracks. Where both locks are held, streams_lock_ is taken before a stream's own
 * lock.
 */
#include "desktop/native/recorder/app_sound.hpp"

#include <pthread.h>
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "desktop/native/call/sound_track.hpp"
#include "desktop/native/recorder/process_tree.hpp"

namespace native::recorder {

// The track is shared between the capture thread and whoever mixes, under `lock`. The other
// members are used on the capture thread alone and need no lock.
struct AppSound::Stream {
  std::mutex lock;
  call::SoundTrack track;
  pa_stream* stream = nullptr;
  bool ended = false;  // failed or ended on the server
  std::vector<std::int16_t> zeros;
};

namespace {

// Two 16-bit channels make 4 bytes a frame. The numbers in on_read repeat this format and must
// change with it.
constexpr pa_sample_spec kSpec{PA_SAMPLE_S16LE, 48000, 2};

void on_read(pa_stream* s, std::size_t, void* user) {
  auto* st = static_cast<AppSound::Stream*>(user);
  // On error the size is (size_t)-1, which passes this test; the peek below then fails and ends
  // the loop.
  while (pa_stream_readable_size(s) > 0) {
    const void* data = nullptr;
    std::size_t bytes = 0;
    // Zero bytes means the buffer is empty and there is nothing to drop. Null data with a nonzero
    // size is a hole, which must still be dropped.
    if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
    const std::size_t frames = bytes / 4;
    if (frames > 0) {
      const std::int16_t* pcm = static_cast<const std::int16_t*>(data);
      if (!data) {  // a hole: silence of that length
        // Adding the silence keeps later sound at its proper time instead of moving it forward
        // over the gap.
        st->zeros.assign(frames * 2, 0);
        pcm = st->zeros.data();
      }
      // The factor 1/32768 takes 16-bit samples to [-1, 1): -32768 becomes -1.
      st->track.append(st->lock, pcm, frames, 48000, 2, 1.0f / 32768);
    }
    // Until the fragment is dropped, the next peek returns the same one again.
    pa_stream_drop(s);
  }
}

void on_stream_state(pa_stream* s, void* user) {
  auto* st = static_cast<AppSound::Stream*>(user);
  const auto state = pa_stream_get_state(s);
  // Only marks the stream, since this runs inside the stream's own callback; the next scan removes
  // it.
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) st->ended = true;
}

// One connection to the server, iterated on the capture thread.
struct Session {
  AppSound* owner = nullptr;
  pa_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  // A copy made at each scan, so on_input can look up processes without taking process_lock_.
  std::set<std::uint32_t> processes;
  std::map<std::uint32_t, std::shared_ptr<AppSound::Stream>>* streams = nullptr;
  std::mutex* streams_lock = nullptr;
  // True from a list request until its end or error arrives, so two scans never overlap.
  bool scanning = false;
  // Questions about sinks in flight; a question cancelled with the connection gets no answer.
  std::vector<std::unique_ptr<struct SinkAsk>> asks;
  std::set<std::uint32_t> asking;  // sink inputs with a question in flight
};

// Brings the sink input's index to on_sink, whose answer describes only the sink. It stays in
// `asks` until the session ends, because PulseAudio keeps a bare pointer to it.
struct SinkAsk {
  Session* session;
  std::uint32_t input;
};

void on_sink(pa_context* c, const pa_sink_info* info, int eol, void* user) {
  auto* ask = static_cast<SinkAsk*>(user);
  // A nonzero eol marks the end of the answer or an error. Either way the input may be asked about
  // again by a later scan.
  if (eol != 0) ask->session->asking.erase(ask->input);
  if (eol != 0 || !info) return;
  {
    std::lock_guard hold(*ask->session->streams_lock);
    if (ask->session->streams->contains(ask->input)) return;
  }
  auto stream = std::make_shared<AppSound::Stream>();
  pa_stream* s = pa_stream_new(c, "class recording", &kSpec, nullptr);
  if (!s) return;
  stream->stream = s;
  // The callbacks get a bare pointer, so they have to be cleared before the map lets go of the
  // Stream.
  pa_stream_set_read_callback(s, on_read, stream.get());
  pa_stream_set_state_callback(s, on_stream_state, stream.get());
  // Limits the recording to this one sink input instead of the sink's whole mix; it has to be set
  // before connecting.
  pa_stream_set_monitor_stream(s, ask->input);
  pa_buffer_attr attr;
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
  // Asks for fragments of 10 ms, which is 1920 bytes in this format. The values of -1 leave the
  // choice to the server.
  attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(10'000, &kSpec));
  if (pa_stream_connect_record(
          s, info->monitor_source_name, &attr,
          static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE)) < 0)
    stream->ended = true;
  // A stream that failed to connect is stored too, already marked as ended. The next scan retires
  // it and its listing can then ask again, so the connection is retried.
  std::lock_guard hold(*ask->session->streams_lock);
  (*ask->session->streams)[ask->input] = std::move(stream);
}

void on_input(pa_context* c, const pa_sink_input_info* info, int eol, void* user) {
  auto* session = static_cast<Session*>(user);
  // Negative on error and positive at the end of the list; both allow the next scan.
  if (eol != 0) {
    session->scanning = false;
    return;
  }
  if (!info) return;
  const char* pid_text = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
  if (!pid_text) return;
  const auto pid = static_cast<std::uint32_t>(std::strtoul(pid_text, nullptr, 10));
  if (!session->processes.contains(pid)) return;
  {
    std::lock_guard hold(*session->streams_lock);
    if (session->streams->contains(info->index)) return;  // each stream once
  }
  // The map gets its entry only once the sink is known, so this set stops a scan in between from
  // asking twice about one input.
  if (!session->asking.insert(info->index).second) return;
  // Allocated singly so that its address stays the same when the vector grows.
  session->asks.push_back(std::make_unique<SinkAsk>(SinkAsk{session, info->index}));
  if (pa_operation* op =
          pa_context_get_sink_info_by_index(c, info->sink, on_sink, session->asks.back().get()))
    pa_operation_unref(op);
}

}  // namespace

// Destroying a thread that is still joinable would terminate the program.
AppSound::~AppSound() {
  stop();
}

// `restarts` must outlive the capture thread, which adds to it. An object is good for one start,
// because stop_ is not reset after a stop.
void AppSound::start(std::atomic<std::int64_t>* restarts) {
  restarts_ = restarts;
  {
    std::lock_guard hold(process_lock_);
    // Filled before the threads begin, so the first scan already knows the processes and need not
    // wait for the watcher.
    processes_ = own_descendants();
    processes_.insert(static_cast<std::uint32_t>(::getpid()));
  }
  loopback_thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "rec-loopback");
    capture_loop();
  });
  process_watch_thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "rec-watch");
    watch_processes();
  });
}

void AppSound::stop() {
  {
    std::lock_guard hold(stop_lock_);
    // Changed under the lock so that a waiter between its check and its sleep cannot miss the
    // wake-up.
    stop_ = true;
  }
  stop_wake_.notify_all();
  // A connected capture thread polls for at most 50 ms at a time, so it soon sees the flag. The
  // joinable checks make a second stop, as from the destructor, harmless.
  if (loopback_thread_.joinable()) loopback_thread_.join();
  if (process_watch_thread_.joinable()) process_watch_thread_.join();
}

// True once a stop is requested, false when the time runs out, so the loops use it as an
// interruptible timer.
bool AppSound::wait_stop(int ms) {
  std::unique_lock hold(stop_lock_);
  return stop_wake_.wait_for(hold, std::chrono::milliseconds(ms), [&] { return stop_; });
}

void AppSound::watch_processes() {
  while (!wait_stop(1000)) {
    // The processes are gathered before taking the lock, so a scan waits only for the move.
    auto found = own_descendants();
    found.insert(static_cast<std::uint32_t>(::getpid()));
    std::lock_guard hold(process_lock_);
    processes_ = std::move(found);
  }
}

void AppSound::capture_loop() {
  // A server that is not there at the start is not looked for again; one that goes away while
  // recording is tried again every 500 ms.
  if (!capture_session(false)) return;
  while (!wait_stop(500)) capture_session(true);
}

// Runs one connection from connect to teardown and returns whether it ever became ready.
// capture_loop gives up if the first one did not.
bool AppSound::capture_session(bool restart) {
  Session session;
  session.owner = this;
  session.streams = &streams_;
  session.streams_lock = &streams_lock_;
  session.loop = pa_mainloop_new();
  if (!session.loop) return false;
  bool ran = false;
  session.context = pa_context_new(pa_mainloop_get_api(session.loop), "PeluClass recorder");
  auto stopped = [&] {
    std::lock_guard hold(stop_lock_);
    return stop_;
  };
  // NOAUTOSPAWN keeps the client library from launching a sound server when none is running.
  if (session.context &&
      pa_context_connect(session.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    // Connect, then scan for our streams every 500 ms while the server stays.
    for (;;) {
      if (stopped()) break;
      const auto state = pa_context_get_state(session.context);
      if (!PA_CONTEXT_IS_GOOD(state)) break;
      if (state == PA_CONTEXT_READY) break;
      if (pa_mainloop_iterate(session.loop, 1, nullptr) < 0) break;
    }
    if (pa_context_get_state(session.context) == PA_CONTEXT_READY) {
      ran = true;
      // Counted once the new connection is ready, so failed attempts every 500 ms do not add up.
      if (restart && restarts_) restarts_->fetch_add(1);
      auto next_scan = std::chrono::steady_clock::now();
      while (!stopped() && PA_CONTEXT_IS_GOOD(pa_context_get_state(session.context))) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= next_scan && !session.scanning) {
          {
            std::lock_guard hold(process_lock_);
            session.processes = processes_;
          }
          {
            // Streams that ended on the server go; their sound so far counts.
            std::lock_guard hold(streams_lock_);
            for (auto it = streams_.begin(); it != streams_.end();) {
              if (it->second->ended) {
                std::lock_guard track(it->second->lock);
                // The maximum, not the sum: streams of 3000 and 5000 ms leave 5000. It keeps ms()
                // from falling when the longest stream goes away.
                retired_ms_ = std::max(retired_ms_, it->second->track.ms());
                pa_stream_set_read_callback(it->second->stream, nullptr, nullptr);
                pa_stream_set_state_callback(it->second->stream, nullptr, nullptr);
                pa_stream_unref(it->second->stream);
                it = streams_.erase(it);
              } else {
                ++it;
              }
            }
          }
          if (pa_operation* op =
                  pa_context_get_sink_input_info_list(session.context, on_input, &session)) {
            // Setting this after the request is early enough, because answers are delivered only
            // by the dispatch below on this same thread.
            session.scanning = true;
            pa_operation_unref(op);
          }
          // Counted from now rather than from the missed time, so a late scan is not followed by a
          // burst of others.
          next_scan = now + std::chrono::milliseconds(500);
        }
        // pa_mainloop_iterate can only block without limit or not at all. The separate steps allow
        // a 50 ms timeout, given in microseconds, so stops and due scans are noticed without
        // server traffic.
        if (pa_mainloop_prepare(session.loop, 50'000) < 0 || pa_mainloop_poll(session.loop) < 0 ||
            pa_mainloop_dispatch(session.loop) < 0)
          break;
      }
    }
  }
  {
    // Reached after a stop, a lost server and a failed connect alike. The map must end up empty,
    // because a new connection can give the same index to a different stream.
    std::lock_guard hold(streams_lock_);
    for (auto& [input, stream] : streams_) {
      std::lock_guard track(stream->lock);
      retired_ms_ = std::max(retired_ms_, stream->track.ms());
      // Cleared first, since disconnecting changes the state and could otherwise call back into a
      // Stream about to be destroyed.
      pa_stream_set_read_callback(stream->stream, nullptr, nullptr);
      pa_stream_set_state_callback(stream->stream, nullptr, nullptr);
      pa_stream_disconnect(stream->stream);
      pa_stream_unref(stream->stream);
    }
    streams_.clear();
  }
  if (session.context) {
    // Teardown goes from streams to context to loop, as each uses the next. The session's
    // questions live on this function's stack and outlast them all.
    pa_context_disconnect(session.context);
    pa_context_unref(session.context);
  }
  pa_mainloop_free(session.loop);  // pending sink questions are cancelled with their answers
  return ran;
}

// Adds to what `out` already holds, so the caller must clear it first. Clipping is per stream and
// the sum may pass 1: two streams at 0.8 give 1.6.
void AppSound::mix_into(float* out, std::size_t count) {
  std::lock_guard hold(streams_lock_);
  for (auto& [input, stream] : streams_) {
    std::lock_guard track(stream->lock);
    for (std::size_t i = 0; i < count; ++i) out[i] += std::clamp(stream->track.pull(), -1.0f, 1.0f);
  }
}

// Starts from the retired maximum, so the result covers streams that have already ended and
// earlier connections.
double AppSound::ms() const {
  std::lock_guard hold(streams_lock_);
  double best = retired_ms_;
  for (const auto& [input, stream] : streams_) {
    std::lock_guard track(stream->lock);
    best = std::max(best, stream->track.ms());
  }
  return best;
}

}  // namespace native::recorder
