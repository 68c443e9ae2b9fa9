#pragma once
// One webrtcbin pipeline: the publisher leg (our camera, microphone and room-message channel)
// or the subscription to one remote participant's feed.
#include <gst/gst.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace native::call::webrtc {

struct PeerEvents {
  // Called on GStreamer's threads.
  std::function<void(const std::string& sdp)> local_description;  // offer or answer to send
  std::function<void(int mline, const std::string& candidate)> candidate;  // empty: completed
  std::function<void(const std::uint8_t* data, std::size_t size)> message;
  std::function<void(const std::uint8_t* bgra, std::uint32_t w, std::uint32_t h)> picture;
  std::function<void(const std::int16_t* pcm, std::size_t samples)> sound;  // 48 kHz mono
};

// The encoder of a sending leg.
struct Encoding {
  std::uint32_t width = 640;
  std::uint32_t height = 360;
  std::uint32_t fps = 15;
  std::uint32_t bitrate_kbps = 500;
};

// The picture size of an encoder resolution code; 640 × 360 for codes not known.
Encoding encoding_of(int resolution, bool landscape, std::uint32_t fps, std::uint32_t kbps);

// The screen share's scaling and VP8 encoding, up to the encoder, as a pipeline description.
std::string screen_encoder_description(const Encoding& encoding);

enum class Role { publisher, screen, subscriber };

class Peer {
 public:
  Peer(Role role, std::uint32_t jitter_ms, PeerEvents events);
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // Publisher: the room-message channel, with the picture and the sound only when asked;
  // primes the sources so every sink pad has caps, then makes the offer.
  bool start_publisher(bool with_media);
  // Publisher: adds the picture and the sound to a channel-only leg and offers again.
  bool add_media();
  bool has_media() const { return has_media_; }
  // Screen: the sub stream's picture from `source` (a bin with a "src" pad, taken over), encoded
  // at most at the encoding's size; no sound, no channel.
  bool start_screen(GstElement* source, const Encoding& encoding);
  // Subscriber: answers the server's offer (DTLS passive, a channel of its own opened first).
  bool start_subscriber(const std::string& offer_sdp);
  // Subscriber: answers a later offer of the server (more streams of the same feed).
  bool answer_offer(const std::string& offer_sdp);
  void set_remote_answer(const std::string& sdp);
  void add_candidate(int mline, const std::string& candidate);

  // Thread-safe. A reliable message sent while the channel is still opening waits for it and
  // goes out in order as it opens (up to `kWaitingMessageBytes`); an unreliable one is refused.
  bool send_message(const std::uint8_t* data, std::size_t size, bool reliable);
  static constexpr std::size_t kWaitingMessageBytes = 32 * 1024;
  void push_video(const std::uint8_t* i420, std::size_t size, std::uint32_t w, std::uint32_t h);
  // Screen: a picture for a fed source ("feed"); one of another size than the first is dropped.
  void push_screen(const std::uint8_t* i420, std::size_t size, std::uint32_t w, std::uint32_t h);
  void push_audio(const std::int16_t* pcm, std::size_t samples, std::uint32_t rate);

  std::atomic<std::uint64_t> tx_video_bytes{0};
  std::atomic<std::uint64_t> tx_audio_bytes{0};
  std::atomic<std::uint64_t> rx_video_bytes{0};
  std::atomic<std::uint64_t> rx_audio_bytes{0};
  std::atomic<std::uint64_t> rx_frames{0};
  // From webrtcbin's statistics, refreshed by request_stats().
  std::atomic<std::uint32_t> rtt_ms{0};
  std::atomic<std::uint32_t> loss_pct{0};
  // Subscriber: the keyframes asked for since the start, one per picture given up.
  std::atomic<std::uint64_t> keyframe_requests{0};
  void request_stats();

 private:
  void configure_webrtcbin();
  void offer_when_ready(int tries);
  void link_decoder(GstPad* pad);
  void hook_channel(GstWebRTCDataChannel* channel);
  static void on_candidate(GstElement*, guint mline, gchar* candidate, gpointer self);
  static void on_gathering(GObject*, GParamSpec*, gpointer self);
  static void on_pad_added(GstElement*, GstPad* pad, gpointer self);
  static void on_data_channel(GstElement*, GstWebRTCDataChannel* channel, gpointer self);
  static void on_channel_data(GstWebRTCDataChannel*, GBytes* data, gpointer self);
  static void on_channel_text(GstWebRTCDataChannel*, gchar* text, gpointer self);
  static void on_own_channel_open(GstWebRTCDataChannel* channel, gpointer self);
  bool send_now(const std::uint8_t* data, std::size_t size);  // under channel_lock_
  static GstFlowReturn on_picture(GstElement* sink, gpointer self);
  static GstFlowReturn on_sound(GstElement* sink, gpointer self);
  static GstPadProbeReturn on_keyframe_wanted(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  static GstPadProbeReturn on_depayloaded(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  // Subscriber: when the keyframe asked for last was asked (monotonic ms), -1 once it came.
  std::atomic<std::int64_t> keyframe_asked_at_ms_{-1};

  const bool publisher_;  // a sending leg
  const std::uint32_t jitter_ms_;
  PeerEvents events_;
  GstElement* pipe_ = nullptr;
  GstElement* rtc_ = nullptr;
  bool link_media();
  void prime_media();
  bool has_media_ = false;
  std::atomic<GstElement*> video_src_{nullptr};
  std::atomic<GstElement*> audio_src_{nullptr};
  GstElement* screen_feed_ = nullptr;
  std::uint32_t feed_width_ = 0;
  std::uint32_t feed_height_ = 0;
  std::mutex channel_lock_;
  std::vector<GstWebRTCDataChannel*> channels_;
  GstWebRTCDataChannel* own_channel_ = nullptr;
  std::deque<std::vector<std::uint8_t>> waiting_messages_;  // until the own channel opens
  std::size_t waiting_bytes_ = 0;
  std::atomic<bool> stopping_{false};
  // Gone with the peer: a retry timer still pending on the engine's context checks it first.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  std::uint32_t audio_rate_ = 16000;
  // Subscriber: the packets, lost and received, that webrtcbin had counted at the last reading.
  std::atomic<std::uint64_t> lost_seen_{0};
  std::atomic<std::uint64_t> received_seen_{0};
  std::atomic<std::uint64_t> recovered_seen_{0};
  // Subscriber: the sound's SSRCs in the server's offers; every other stream is retransmitted.
  std::mutex ssrc_lock_;
  std::set<guint> sound_ssrcs_;
  // Subscriber: the pictures' jitter buffers (held), which count the packets that came back.
  std::vector<GstElement*> picture_buffers_;
  std::uint64_t recovered_packets();
  void note_sound_ssrcs(const GstSDPMessage* offer);
  static void on_new_jitterbuffer(GstElement*, GstElement* jitterbuffer, guint session, guint ssrc,
                                  gpointer self);
};

}  // namespace native::call::webrtc
