#include "desktop/native/call/webrtc/peer.hpp"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "desktop/native/call/webrtc/dtls_identity.hpp"
#include "desktop/native/call/webrtc/handoff.hpp"

namespace native::call::webrtc {
namespace {

std::uint32_t random_ssrc() {
  // Per thread: peers are built on the loops of every engine in the process at once.
  thread_local std::mt19937 rng{std::random_device{}()};
  return static_cast<std::uint32_t>(rng() | 1U) & 0x7fffffffU;
}

GstPadProbeReturn count_bytes(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer counter) {
  taken_over(counter);
  auto* total = static_cast<std::atomic<std::uint64_t>*>(counter);
  if ((info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) != 0) {
    // Payloaders push a frame's packets as one list.
    if (GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info)) {
      total->fetch_add(gst_buffer_list_calculate_size(list));
    }
  } else if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info)) {
    total->fetch_add(gst_buffer_get_size(buffer));
  }
  return GST_PAD_PROBE_OK;
}

// Transport-wide congestion control: every packet of the bundle carries one sequence number the
// receiver reports back on, so the server can pace by what arrived. One extension id for all
// media of the bundle, as the id names the extension across it.
constexpr const char* kTransportCcUri =
    "http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01";

// Adds the extension and its feedback to a sender's caps; the payloader writes the extension
// from them, the RTP session numbers it.
void offer_transport_cc(GstElement* bin, const char* capsfilter) {
  GstElement* filter = gst_bin_get_by_name(GST_BIN(bin), capsfilter);
  if (filter == nullptr) return;
  GstCaps* caps = nullptr;
  g_object_get(filter, "caps", &caps, nullptr);
  if (caps != nullptr) {
    caps = gst_caps_make_writable(caps);
    gst_caps_set_simple(caps, "rtcp-fb-transport-cc", G_TYPE_BOOLEAN, TRUE, "extmap-1",
                        G_TYPE_STRING, kTransportCcUri, nullptr);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
  }
  gst_object_unref(filter);
}

// How long a subscription's picture waits for a lost packet's resent copy, in ms, before it gives
// the packet up and asks for a keyframe. Most copies come a round trip after the request; a copy
// that is lost again is sent again only 200 ms after the server last sent it, and waiting for it
// (the buffer waited a second) froze the picture 0.4-1.7 s at 3 % loss. Given up, the picture
// stands still until the keyframe: a round trip and one picture more. Nothing waits while nothing
// is missing: packets in order leave the buffer at once.
constexpr guint kPictureRetransmissionWaitMs = 150;
// A keyframe asked for and not come whole within this time (the request lost, or a packet of the
// keyframe given up) is asked for again; until then the depayloader's further requests are the
// same one. A keyframe comes a round trip and a picture after the request; asked again only
// after 500 ms, a keyframe broken by a loss froze the picture 0.8 s at 3 % loss.
constexpr std::int64_t kKeyframeAskAgainMs = 300;

// Retransmission for the picture; late sound is worse than lost sound.
void choose_nack(GstWebRTCRTPTransceiver* trans, GstWebRTCKind kind) {
  g_object_set(trans, "do-nack", kind == GST_WEBRTC_KIND_VIDEO, nullptr);
}

// The SSRC a subscription's reports and retransmission requests go out with (one for the whole
// bundle), or 0 before its session exists.
guint receiver_ssrc(GstElement* rtc) {
  guint ssrc = 0;
  GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(rtc), "rtpbin");
  if (rtpbin == nullptr) return 0;
  GObject* internal = nullptr;
  g_signal_emit_by_name(rtpbin, "get-internal-session", 0U, &internal);
  if (internal != nullptr) {
    g_object_get(internal, "internal-ssrc", &ssrc, nullptr);
    g_object_unref(internal);
  }
  gst_object_unref(rtpbin);
  return ssrc;
}

// A receive-only answer names no SSRC, so the server files the bundle's reports under the medium
// of their first report block, which is often the sound's: the picture then never learns its
// round trip, keeps no packets to resend and answers its retransmission requests with nothing.
// Naming the reports' SSRC on the picture's m-line files them, and their requests, there.
// The answer leaves out the offer's transport-wide extension on purpose: accepted, across a link
// with a 20 ms round trip and 1 % loss, four runs in five showed damaged pictures (1-86 of ~170)
// and fewer pictures came, against none damaged in ten runs without it. With the answer sent only
// once applied, no picture came damaged, but one run in six at 1 % and two in three at 3 % fell to
// 99-146 pictures of the 157 expected (the session logged feedback it could not send at once;
// not traced further).
void name_receiver_ssrc(std::string& sdp, guint ssrc) {
  if (ssrc == 0) return;
  const std::size_t video = sdp.find("\r\nm=video ");
  if (video == std::string::npos) return;
  std::size_t end = sdp.find("\r\nm=", video + 2);
  end = end == std::string::npos ? sdp.size() : end + 2;
  sdp.insert(end, "a=ssrc:" + std::to_string(ssrc) + " cname:peluclass\r\n");
}

void probe_bytes(GstElement* bin, const char* name, const char* pad,
                 std::atomic<std::uint64_t>* counter) {
  GstElement* element = gst_bin_get_by_name(GST_BIN(bin), name);
  if (element == nullptr) return;
  GstPad* p = gst_element_get_static_pad(element, pad);
  if (p != nullptr) {
    handed_over(counter);
    gst_pad_add_probe(
        p, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        count_bytes, counter, nullptr);
    gst_object_unref(p);
  }
  gst_object_unref(element);
}

// A counter of webrtcbin's statistics, whatever integer type this GStreamer gives it.
std::int64_t stat_integer(const GstStructure* st, const char* field) {
  const GValue* v = gst_structure_get_value(st, field);
  if (v == nullptr) return 0;
  if (G_VALUE_HOLDS_INT(v)) return g_value_get_int(v);
  if (G_VALUE_HOLDS_UINT(v)) return g_value_get_uint(v);
  if (G_VALUE_HOLDS_INT64(v)) return g_value_get_int64(v);
  if (G_VALUE_HOLDS_UINT64(v)) return static_cast<std::int64_t>(g_value_get_uint64(v));
  return 0;
}

// Runs `fn` on the thread-default context after `ms`, once.
void later(GMainContext* ctx, guint ms, std::function<void()> fn) {
  GSource* source = g_timeout_source_new(ms);
  auto* held = new std::function<void()>(std::move(fn));
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, ctx);
  g_source_unref(source);
}

}  // namespace

Encoding encoding_of(int resolution, bool landscape, std::uint32_t fps, std::uint32_t kbps) {
  Encoding e;
  switch (resolution) {
    case 110:
      e.width = 960;
      e.height = 540;
      break;
    case 112:
      e.width = 1280;
      e.height = 720;
      break;
    case 114:
      e.width = 1920;
      e.height = 1080;
      break;
    default:
      break;
  }
  if (!landscape) std::swap(e.width, e.height);
  e.fps = std::clamp<std::uint32_t>(fps, 1, 60);
  e.bitrate_kbps = std::clamp<std::uint32_t>(kbps, 50, 10000);
  return e;
}

Peer::Peer(Role role, std::uint32_t jitter_ms, PeerEvents events)
    : publisher_(role != Role::subscriber), jitter_ms_(jitter_ms), events_(std::move(events)) {}

Peer::~Peer() {
  stopping_ = true;
  if (pipe_ != nullptr) {
    gst_element_set_state(pipe_, GST_STATE_NULL);
  }
  {
    const std::lock_guard guard(channel_lock_);
    for (auto* channel : channels_) {
      g_signal_handlers_disconnect_by_data(channel, this);
      g_object_unref(channel);
    }
    channels_.clear();
    own_channel_ = nullptr;
  }
  if (rtc_ != nullptr) {
    if (GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(rtc_), "rtpbin")) {
      g_signal_handlers_disconnect_by_data(rtpbin, this);
      gst_object_unref(rtpbin);
    }
    g_signal_handlers_disconnect_by_data(rtc_, this);
    gst_object_unref(rtc_);
  }
  for (GstElement* buffer : picture_buffers_) gst_object_unref(buffer);
  if (GstElement* v = video_src_.exchange(nullptr)) gst_object_unref(v);
  if (GstElement* a = audio_src_.exchange(nullptr)) gst_object_unref(a);
  if (screen_feed_ != nullptr) gst_object_unref(screen_feed_);
  if (pipe_ != nullptr) gst_object_unref(pipe_);
}

void Peer::configure_webrtcbin() {
  g_object_set(rtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency", jitter_ms_,
               nullptr);
  // Host UDP candidates only: no ICE-TCP, no UPnP port mapping.
  GObject* ice = nullptr;
  g_object_get(rtc_, "ice-agent", &ice, nullptr);
  if (ice != nullptr) {
    g_object_set(ice, "ice-tcp", FALSE, nullptr);
    GObject* agent = nullptr;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent") != nullptr) {
      g_object_get(ice, "agent", &agent, nullptr);
    }
    if (agent != nullptr) {
      if (g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "upnp") != nullptr) {
        g_object_set(agent, "upnp", FALSE, nullptr);
      }
      g_object_unref(agent);
    }
    gst_object_unref(ice);  // a plain unref: webrtcbin's own reference is still floating
  }
  g_signal_connect(rtc_, "on-ice-candidate", G_CALLBACK(&Peer::on_candidate), this);
  g_signal_connect(rtc_, "notify::ice-gathering-state", G_CALLBACK(&Peer::on_gathering), this);
  g_signal_connect(rtc_, "on-data-channel", G_CALLBACK(&Peer::on_data_channel), this);
}

bool Peer::start_publisher(bool with_media) {
  pipe_ = gst_pipeline_new(nullptr);
  use_dtls_identity(pipe_);
  rtc_ = gst_element_factory_make("webrtcbin", nullptr);
  if (pipe_ == nullptr || rtc_ == nullptr) return false;
  gst_object_ref(rtc_);
  gst_bin_add(GST_BIN(pipe_), rtc_);
  configure_webrtcbin();
  if (with_media && !link_media()) return false;
  handed_over(this);  // to the pipeline's streaming threads and signals
  if (gst_element_set_state(pipe_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return false;
  GstStructure* opts = gst_structure_new("opts", "ordered", G_TYPE_BOOLEAN, TRUE, nullptr);
  GstWebRTCDataChannel* channel = nullptr;
  g_signal_emit_by_name(rtc_, "create-data-channel", "room", opts, &channel);
  gst_structure_free(opts);
  if (channel != nullptr) {
    const std::lock_guard guard(channel_lock_);
    own_channel_ = channel;
    channels_.push_back(channel);
    g_signal_connect(channel, "on-open", G_CALLBACK(&Peer::on_own_channel_open), this);
  }
  if (with_media) prime_media();
  offer_when_ready(0);
  return true;
}

bool Peer::add_media() {
  if (has_media_ || rtc_ == nullptr || stopping_) return has_media_;
  if (!link_media()) return false;
  prime_media();
  offer_when_ready(0);  // the new offer carries the picture and the sound
  return true;
}

bool Peer::link_media() {
  const std::string desc =
      "appsrc name=vsrc is-live=true format=time do-timestamp=true "
      "caps=video/x-raw,format=I420,width=640,height=360,framerate=15/1 ! tee name=vt "
      "vt. ! queue leaky=downstream max-size-buffers=3 ! "
      "vp8enc deadline=1 cpu-used=8 threads=1 target-bitrate=500000 end-usage=cbr "
      "keyframe-max-dist=150 error-resilient=default ! "
      "rtpvp8pay name=vpay pt=96 mtu=1200 picture-id-mode=15-bit ssrc=" +
      std::to_string(random_ssrc()) +
      " ! capsfilter name=vout caps=\"application/x-rtp,media=video,encoding-name=VP8,"
      "payload=96,clock-rate=90000,rtcp-fb-nack=(boolean)true,rtcp-fb-nack-pli=(boolean)true,"
      "rtcp-fb-ccm-fir=(boolean)true\" "
      "vt. ! queue leaky=downstream max-size-buffers=2 ! videoconvert ! "
      "video/x-raw,format=BGRA ! appsink name=vlocal sync=false max-buffers=1 drop=true "
      "emit-signals=true "
      "appsrc name=asrc is-live=true format=time do-timestamp=true "
      "caps=audio/x-raw,format=S16LE,layout=interleaved,rate=16000,channels=1 ! "
      "audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! "
      "tee name=at at. ! queue ! opusenc bitrate=32000 frame-size=20 ! "
      "rtpopuspay name=apay pt=111 mtu=1200 ssrc=" +
      std::to_string(random_ssrc()) +
      " ! capsfilter name=aout caps=\"application/x-rtp,media=audio,encoding-name=OPUS,"
      "payload=111,clock-rate=48000\" "
      "at. ! queue ! appsink name=alocal sync=false emit-signals=true";
  GError* error = nullptr;
  GstElement* media = gst_parse_bin_from_description(desc.c_str(), FALSE, &error);
  if (error != nullptr) g_error_free(error);
  if (media == nullptr) return false;
  gst_bin_add(GST_BIN(pipe_), media);
  for (const char* out : {"vout", "aout"}) {
    offer_transport_cc(media, out);
    GstElement* caps = gst_bin_get_by_name(GST_BIN(media), out);
    GstPad* src = gst_element_get_static_pad(caps, "src");
    GstPad* ghost = gst_ghost_pad_new(out, src);
    gst_element_add_pad(media, ghost);
    GstPad* sink = gst_element_request_pad_simple(rtc_, "sink_%u");
    const bool linked = sink != nullptr && gst_pad_link(ghost, sink) == GST_PAD_LINK_OK;
    if (linked) {
      // The transceiver's kind is known only once caps flow: choose by the pad we link.
      GstWebRTCRTPTransceiver* trans = nullptr;
      g_object_get(sink, "transceiver", &trans, nullptr);
      if (trans != nullptr) {
        g_object_set(trans, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, nullptr);
        choose_nack(trans,
                    std::strcmp(out, "vout") == 0 ? GST_WEBRTC_KIND_VIDEO : GST_WEBRTC_KIND_AUDIO);
        gst_object_unref(trans);
      }
    }
    if (sink != nullptr) gst_object_unref(sink);
    gst_object_unref(src);
    gst_object_unref(caps);
    if (!linked) return false;
  }
  GstElement* vlocal = gst_bin_get_by_name(GST_BIN(media), "vlocal");
  g_signal_connect(vlocal, "new-sample", G_CALLBACK(&Peer::on_picture), this);
  gst_object_unref(vlocal);
  GstElement* alocal = gst_bin_get_by_name(GST_BIN(media), "alocal");
  g_signal_connect(alocal, "new-sample", G_CALLBACK(&Peer::on_sound), this);
  gst_object_unref(alocal);
  probe_bytes(media, "vpay", "src", &tx_video_bytes);
  probe_bytes(media, "apay", "src", &tx_audio_bytes);
  gst_element_sync_state_with_parent(media);
  video_src_ = gst_bin_get_by_name(GST_BIN(media), "vsrc");
  audio_src_ = gst_bin_get_by_name(GST_BIN(media), "asrc");
  has_media_ = true;
  return true;
}

// The offer needs every sink pad's caps (else it lacks the SSRCs): prime both sources.
void Peer::prime_media() {
  std::vector<std::uint8_t> black(640 * 360 * 3 / 2, 16);
  std::fill(black.begin() + 640 * 360, black.end(), 128);
  push_video(black.data(), black.size(), 640, 360);
  // The encoder emits only whole 20 ms frames after resampling: 100 ms make sure of one.
  std::vector<std::int16_t> silence(1600, 0);
  push_audio(silence.data(), silence.size(), 16000);
}

std::string screen_encoder_description(const Encoding& e) {
  // Pictures larger than the encoder's size are scaled down, keeping their shape. A screen is
  // mostly still: the fastest speed and a static threshold skip the unchanged blocks, as
  // screen-content encoders do. One thread: the encoder's threads wait on each other's rows by
  // spinning, which on a busy machine costs more than the encoding itself.
  return "queue leaky=downstream max-size-buffers=2 ! videoconvert ! videoscale ! "
         "video/x-raw,format=I420,width=(int)[16," +
         std::to_string(e.width) + "],height=(int)[16," + std::to_string(e.height) +
         "] ! queue leaky=downstream max-size-buffers=2 ! "
         "vp8enc deadline=1 cpu-used=16 static-threshold=100 threads=1 target-bitrate=" +
         std::to_string(e.bitrate_kbps * 1000) +
         " end-usage=cbr keyframe-max-dist=" + std::to_string(e.fps * 10) +
         " error-resilient=default";
}

bool Peer::start_screen(GstElement* source, const Encoding& e) {
  if (source == nullptr) return false;
  gst_object_ref_sink(source);
  pipe_ = gst_pipeline_new(nullptr);
  use_dtls_identity(pipe_);
  rtc_ = gst_element_factory_make("webrtcbin", nullptr);
  const std::string desc =
      screen_encoder_description(e) +
      " ! rtpvp8pay name=vpay pt=96 mtu=1200 picture-id-mode=15-bit ssrc=" +
      std::to_string(random_ssrc()) +
      " ! capsfilter name=vout caps=\"application/x-rtp,media=video,encoding-name=VP8,payload=96,"
      "clock-rate=90000,rtcp-fb-nack=(boolean)true,rtcp-fb-nack-pli=(boolean)true,"
      "rtcp-fb-ccm-fir=(boolean)true\"";
  GError* error = nullptr;
  GstElement* encode = gst_parse_bin_from_description(desc.c_str(), TRUE, &error);
  if (error != nullptr) g_error_free(error);
  if (pipe_ == nullptr || rtc_ == nullptr || encode == nullptr) {
    if (encode != nullptr) gst_object_unref(encode);
    gst_object_unref(source);
    return false;
  }
  offer_transport_cc(encode, "vout");
  gst_object_ref(rtc_);
  gst_bin_add_many(GST_BIN(pipe_), source, encode, rtc_, nullptr);
  screen_feed_ = gst_bin_get_by_name(GST_BIN(source), "feed");
  if (!gst_element_link(source, encode) || !gst_element_link(encode, rtc_)) return false;
  configure_webrtcbin();
  for (guint i = 0;; ++i) {
    GstWebRTCRTPTransceiver* trans = nullptr;
    g_signal_emit_by_name(rtc_, "get-transceiver", i, &trans);
    if (trans == nullptr) break;
    g_object_set(trans, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, "do-nack", TRUE,
                 nullptr);
    gst_object_unref(trans);
  }
  probe_bytes(encode, "vpay", "src", &tx_video_bytes);
  handed_over(this);  // to the pipeline's streaming threads and signals
  if (gst_element_set_state(pipe_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return false;
  offer_when_ready(0);
  return true;
}

void Peer::push_screen(const std::uint8_t* i420, std::size_t size, std::uint32_t w,
                       std::uint32_t h) {
  if (screen_feed_ == nullptr || stopping_ || w < 2 || h < 2 || w > 4096 || h > 4096 ||
      size != std::size_t{w} * h * 3 / 2) {
    return;
  }
  {
    const std::lock_guard guard(channel_lock_);
    if (feed_width_ == 0) {
      feed_width_ = w;
      feed_height_ = h;
      GstCaps* caps = gst_caps_new_simple(
          "video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, static_cast<int>(w),
          "height", G_TYPE_INT, static_cast<int>(h), "framerate", GST_TYPE_FRACTION, 0, 1, nullptr);
      g_object_set(screen_feed_, "caps", caps, nullptr);
      gst_caps_unref(caps);
    } else if (feed_width_ != w || feed_height_ != h) {
      return;
    }
  }
  gst_app_src_push_buffer(GST_APP_SRC(screen_feed_), gst_buffer_new_memdup(i420, size));
}

void Peer::offer_when_ready(int tries) {
  if (stopping_) return;
  bool ready = true;
  GstIterator* it = gst_element_iterate_sink_pads(rtc_);
  GValue item = G_VALUE_INIT;
  bool any = false;
  while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
    auto* pad = GST_PAD(g_value_get_object(&item));
    if (g_str_has_prefix(GST_PAD_NAME(pad), "sink_")) {
      any = true;
      GstCaps* caps = gst_pad_get_current_caps(pad);
      if (caps == nullptr) {
        ready = false;
      } else {
        gst_caps_unref(caps);
      }
    }
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  if ((!ready || (has_media_ && !any)) && tries < 600) {
    later(g_main_context_get_thread_default(), 5, [this, tries, alive = std::weak_ptr(alive_)] {
      if (alive.lock()) offer_when_ready(tries + 1);
    });
    return;
  }
  GstPromise* promise = gst_promise_new_with_change_func(
      [](GstPromise* p, gpointer data) {
        auto* self = static_cast<Peer*>(data);
        const GstStructure* reply = gst_promise_get_reply(p);
        GstWebRTCSessionDescription* offer = nullptr;
        if (reply != nullptr) {
          gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
        }
        gst_promise_unref(p);
        if (offer == nullptr || self->stopping_) {
          if (offer != nullptr) gst_webrtc_session_description_free(offer);
          return;
        }
        GstPromise* done = gst_promise_new();
        g_signal_emit_by_name(self->rtc_, "set-local-description", offer, done);
        gst_promise_unref(done);
        gchar* text = gst_sdp_message_as_text(offer->sdp);
        const std::string sdp = with_own_fingerprint(text);
        g_free(text);
        gst_webrtc_session_description_free(offer);
        if (self->events_.local_description) self->events_.local_description(sdp);
      },
      this, nullptr);
  g_signal_emit_by_name(rtc_, "create-offer", nullptr, promise);
}

bool Peer::start_subscriber(const std::string& offer_sdp) {
  pipe_ = gst_pipeline_new(nullptr);
  use_dtls_identity(pipe_);
  rtc_ = gst_element_factory_make("webrtcbin", nullptr);
  if (pipe_ == nullptr || rtc_ == nullptr) return false;
  gst_object_ref(rtc_);
  gst_bin_add(GST_BIN(pipe_), rtc_);
  configure_webrtcbin();
  g_signal_connect(rtc_, "pad-added", G_CALLBACK(&Peer::on_pad_added), this);
  // webrtcbin makes a subscription's transceivers while it answers, of the offered kind, and
  // reads their retransmission choice right after.
  g_signal_connect(rtc_, "on-new-transceiver",
                   G_CALLBACK(+[](GstElement*, GstWebRTCRTPTransceiver* trans, gpointer) {
                     GstWebRTCKind kind = GST_WEBRTC_KIND_UNKNOWN;
                     g_object_get(trans, "kind", &kind, nullptr);
                     choose_nack(trans, kind);
                   }),
                   nullptr);
  // webrtcbin 1.22 finds no transceiver for the server's SSRCs when it makes a subscription's
  // jitter buffers, so they never ask for a lost packet again: ask for the picture's here.
  if (GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(rtc_), "rtpbin")) {
    g_signal_connect(rtpbin, "new-jitterbuffer", G_CALLBACK(&Peer::on_new_jitterbuffer), this);
    gst_object_unref(rtpbin);
  }
  handed_over(this);  // to the pipeline's streaming threads and signals
  if (gst_element_set_state(pipe_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return false;
  // Without a channel of our own on the subscription, the server's relayed channel never opens.
  GstStructure* opts = gst_structure_new("opts", "ordered", G_TYPE_BOOLEAN, TRUE, nullptr);
  GstWebRTCDataChannel* channel = nullptr;
  g_signal_emit_by_name(rtc_, "create-data-channel", "room", opts, &channel);
  gst_structure_free(opts);
  if (channel != nullptr) hook_channel(channel);

  return answer_offer(offer_sdp);
}

bool Peer::answer_offer(const std::string& offer_sdp) {
  if (rtc_ == nullptr || stopping_) return false;
  GstSDPMessage* sdp = nullptr;
  if (gst_sdp_message_new_from_text(offer_sdp.c_str(), &sdp) != GST_SDP_OK) return false;
  note_sound_ssrcs(sdp);
  GstWebRTCSessionDescription* offer =
      gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, sdp);
  GstPromise* promise = gst_promise_new_with_change_func(
      [](GstPromise* p, gpointer data) {
        gst_promise_unref(p);
        auto* self = static_cast<Peer*>(data);
        if (self->stopping_) return;
        GstPromise* answered = gst_promise_new_with_change_func(
            [](GstPromise* ap, gpointer adata) {
              auto* me = static_cast<Peer*>(adata);
              const GstStructure* reply = gst_promise_get_reply(ap);
              GstWebRTCSessionDescription* answer = nullptr;
              if (reply != nullptr) {
                gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer,
                                  nullptr);
              }
              gst_promise_unref(ap);
              if (answer == nullptr || me->stopping_) {
                if (answer != nullptr) gst_webrtc_session_description_free(answer);
                return;
              }
              gchar* text = gst_sdp_message_as_text(answer->sdp);
              std::string sdp_text(text);
              g_free(text);
              gst_webrtc_session_description_free(answer);
              // The server as DTLS client retransmits its hello; ours could be lost before
              // its ICE is ready and cost a second.
              for (std::size_t at = sdp_text.find("a=setup:active"); at != std::string::npos;
                   at = sdp_text.find("a=setup:active", at)) {
                sdp_text.replace(at, 14, "a=setup:passive");
              }
              name_receiver_ssrc(sdp_text, receiver_ssrc(me->rtc_));
              sdp_text = with_own_fingerprint(std::move(sdp_text));
              GstSDPMessage* local = nullptr;
              gst_sdp_message_new_from_text(sdp_text.c_str(), &local);
              GstWebRTCSessionDescription* desc =
                  gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, local);
              // The answer goes to the server only once webrtcbin has applied it: the server
              // sends a renegotiated stream's packets as soon as it has the answer, over the
              // connection already up, and packets that came before webrtcbin linked the new
              // streams' receive path left the subscription without pictures or sound.
              struct Applied {
                Peer* peer;
                std::string sdp;
              };
              // webrtcbin holds its own reference until it answers or is torn down, so a leave
              // before the answer frees the promise and what it carries.
              GstPromise* done = gst_promise_new_with_change_func(
                  [](GstPromise*, gpointer ddata) {
                    const auto* applied = static_cast<const Applied*>(ddata);
                    Peer* peer = applied->peer;
                    if (!peer->stopping_ && peer->events_.local_description) {
                      peer->events_.local_description(applied->sdp);
                    }
                  },
                  new Applied{me, std::move(sdp_text)},
                  [](gpointer ddata) { delete static_cast<Applied*>(ddata); });
              g_signal_emit_by_name(me->rtc_, "set-local-description", desc, done);
              gst_promise_unref(done);
              gst_webrtc_session_description_free(desc);
            },
            self, nullptr);
        g_signal_emit_by_name(self->rtc_, "create-answer", nullptr, answered);
      },
      this, nullptr);
  g_signal_emit_by_name(rtc_, "set-remote-description", offer, promise);
  gst_webrtc_session_description_free(offer);
  return true;
}

void Peer::set_remote_answer(const std::string& sdp_text) {
  if (rtc_ == nullptr) return;
  GstSDPMessage* sdp = nullptr;
  if (gst_sdp_message_new_from_text(sdp_text.c_str(), &sdp) != GST_SDP_OK) return;
  GstWebRTCSessionDescription* answer =
      gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
  GstPromise* done = gst_promise_new();
  g_signal_emit_by_name(rtc_, "set-remote-description", answer, done);
  gst_promise_unref(done);
  gst_webrtc_session_description_free(answer);
}

void Peer::add_candidate(int mline, const std::string& candidate) {
  if (rtc_ == nullptr || candidate.empty()) return;
  g_signal_emit_by_name(rtc_, "add-ice-candidate", static_cast<guint>(mline), candidate.c_str());
}

void Peer::on_candidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
  taken_over(data);
  auto* self = static_cast<Peer*>(data);
  if (self->events_.candidate && !self->stopping_) {
    self->events_.candidate(static_cast<int>(mline), candidate);
  }
}

void Peer::on_gathering(GObject* rtc, GParamSpec*, gpointer data) {
  taken_over(data);
  auto* self = static_cast<Peer*>(data);
  GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
  g_object_get(rtc, "ice-gathering-state", &state, nullptr);
  if (state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE && self->events_.candidate &&
      !self->stopping_) {
    self->events_.candidate(0, "");
  }
}

void Peer::hook_channel(GstWebRTCDataChannel* channel) {
  {
    const std::lock_guard guard(channel_lock_);
    channels_.push_back(channel);
  }
  g_signal_connect(channel, "on-message-data", G_CALLBACK(&Peer::on_channel_data), this);
  g_signal_connect(channel, "on-message-string", G_CALLBACK(&Peer::on_channel_text), this);
}

void Peer::on_data_channel(GstElement*, GstWebRTCDataChannel* channel, gpointer data) {
  taken_over(data);
  g_object_ref(channel);
  static_cast<Peer*>(data)->hook_channel(channel);
}

void Peer::on_channel_data(GstWebRTCDataChannel*, GBytes* bytes, gpointer data) {
  taken_over(data);
  auto* self = static_cast<Peer*>(data);
  if (bytes == nullptr || self->stopping_ || !self->events_.message) return;
  gsize size = 0;
  const auto* p = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
  self->events_.message(p, size);
}

void Peer::on_channel_text(GstWebRTCDataChannel*, gchar* text, gpointer data) {
  taken_over(data);
  auto* self = static_cast<Peer*>(data);
  if (text == nullptr || self->stopping_ || !self->events_.message) return;
  self->events_.message(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
}

bool Peer::send_message(const std::uint8_t* data, std::size_t size, bool reliable) {
  const std::lock_guard guard(channel_lock_);
  if (own_channel_ == nullptr || stopping_) return false;
  GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
  g_object_get(own_channel_, "ready-state", &state, nullptr);
  // A channel made before the negotiation reads 0 until the association is up.
  const bool closed = state == GST_WEBRTC_DATA_CHANNEL_STATE_CLOSING ||
                      state == GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
  const bool opening =
      !closed && (state != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN || !waiting_messages_.empty());
  if (opening) {
    // The room is entered before the server's channel is up: the class's first events are sent
    // then, and refusing them only had the caller send them again until it was.
    if (!reliable || waiting_bytes_ + size > kWaitingMessageBytes) return false;
    waiting_messages_.emplace_back(data, data + size);
    waiting_bytes_ += size;
    return true;
  }
  if (state != GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) return false;
  return send_now(data, size);
}

bool Peer::send_now(const std::uint8_t* data, std::size_t size) {
  GBytes* bytes = g_bytes_new(data, size);
  GError* error = nullptr;
  const gboolean ok = gst_webrtc_data_channel_send_data_full(own_channel_, bytes, &error);
  g_bytes_unref(bytes);
  if (error != nullptr) g_error_free(error);
  return ok != FALSE;
}

void Peer::on_own_channel_open(GstWebRTCDataChannel* /*channel*/, gpointer data) {
  taken_over(data);
  auto* self = static_cast<Peer*>(data);
  const std::lock_guard guard(self->channel_lock_);
  if (self->own_channel_ == nullptr || self->stopping_) return;
  for (const auto& message : self->waiting_messages_)
    self->send_now(message.data(), message.size());
  self->waiting_messages_.clear();
  self->waiting_bytes_ = 0;
}

void Peer::push_video(const std::uint8_t* i420, std::size_t size, std::uint32_t w,
                      std::uint32_t h) {
  GstElement* src = video_src_.load();
  if (src == nullptr || stopping_ || w != 640 || h != 360 || size != std::size_t{w} * h * 3 / 2) {
    return;
  }
  GstBuffer* buffer = gst_buffer_new_memdup(i420, size);
  gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
}

void Peer::push_audio(const std::int16_t* pcm, std::size_t samples, std::uint32_t rate) {
  GstElement* src = audio_src_.load();
  if (src == nullptr || stopping_ || rate != audio_rate_) return;
  GstBuffer* buffer = gst_buffer_new_memdup(pcm, samples * 2);
  gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
}

void Peer::request_stats() {
  if (rtc_ == nullptr || stopping_) return;
  GstPromise* promise = gst_promise_new_with_change_func(
      [](GstPromise* p, gpointer data) {
        auto* self = static_cast<Peer*>(data);
        const GstStructure* reply = gst_promise_get_reply(p);
        double rtt = -1;
        std::uint64_t lost = 0;
        std::uint64_t received = 0;
        double fraction_lost = -1;
        const int n = reply != nullptr ? gst_structure_n_fields(reply) : 0;
        for (int i = 0; i < n; ++i) {
          const GValue* v = gst_structure_get_value(reply, gst_structure_nth_field_name(reply, i));
          if (v == nullptr || !GST_VALUE_HOLDS_STRUCTURE(v)) continue;
          const GstStructure* st = gst_value_get_structure(v);
          GstWebRTCStatsType type{};
          if (!gst_structure_get(st, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr)) continue;
          if (type == GST_WEBRTC_STATS_REMOTE_INBOUND_RTP) {
            double r = 0;
            if (gst_structure_get_double(st, "round-trip-time", &r)) rtt = std::max(rtt, r);
            double f = 0;
            if (gst_structure_get_double(st, "fraction-lost", &f))
              fraction_lost = std::max(fraction_lost, f);
          } else if (type == GST_WEBRTC_STATS_INBOUND_RTP) {
            lost += static_cast<std::uint64_t>(
                std::max<std::int64_t>(0, stat_integer(st, "packets-lost")));
            received += static_cast<std::uint64_t>(
                std::max<std::int64_t>(0, stat_integer(st, "packets-received")));
          }
        }
        gst_promise_unref(p);
        if (self->stopping_) return;
        if (rtt >= 0) self->rtt_ms = static_cast<std::uint32_t>(rtt * 1000.0 + 0.5);
        if (self->publisher_ && fraction_lost >= 0) {
          self->loss_pct = static_cast<std::uint32_t>(fraction_lost * 100.0 + 0.5);
        } else if (!self->publisher_) {
          // The share since the last reading: a loss long ago fades from the figure. A picture
          // packet that came back on request was lost on the way all the same: the figure tells
          // the network's loss, not what the retransmission left of it.
          const std::uint64_t recovered = self->recovered_packets();
          const std::uint64_t was_lost = self->lost_seen_.exchange(lost);
          const std::uint64_t was_received = self->received_seen_.exchange(received);
          const std::uint64_t was_recovered = self->recovered_seen_.exchange(recovered);
          const std::uint64_t new_lost =
              (lost > was_lost ? lost - was_lost : 0) +
              (recovered > was_recovered ? recovered - was_recovered : 0);
          const std::uint64_t new_received = received > was_received ? received - was_received : 0;
          if (new_lost + new_received > 0) {
            self->loss_pct = static_cast<std::uint32_t>(
                (new_lost * 100 + (new_lost + new_received) / 2) / (new_lost + new_received));
          }
        }
      },
      this, nullptr);
  g_signal_emit_by_name(rtc_, "get-stats", nullptr, promise);
}

std::uint64_t Peer::recovered_packets() {
  std::vector<GstElement*> buffers;
  {
    // Read outside the lock: a buffer's statistics take that buffer's own lock.
    const std::lock_guard guard(ssrc_lock_);
    for (GstElement* buffer : picture_buffers_) {
      buffers.push_back(GST_ELEMENT(gst_object_ref(buffer)));
    }
  }
  std::uint64_t total = 0;
  for (GstElement* buffer : buffers) {
    GstStructure* stats = nullptr;
    g_object_get(buffer, "stats", &stats, nullptr);
    if (stats == nullptr) continue;
    guint64 recovered = 0;
    if (gst_structure_get_uint64(stats, "rtx-success-count", &recovered)) total += recovered;
    gst_structure_free(stats);
  }
  for (GstElement* buffer : buffers) gst_object_unref(buffer);
  return total;
}

void Peer::note_sound_ssrcs(const GstSDPMessage* offer) {
  const std::lock_guard guard(ssrc_lock_);
  for (guint m = 0; m < gst_sdp_message_medias_len(offer); ++m) {
    const GstSDPMedia* media = gst_sdp_message_get_media(offer, m);
    if (g_strcmp0(gst_sdp_media_get_media(media), "audio") != 0) continue;
    for (guint a = 0; a < gst_sdp_media_attributes_len(media); ++a) {
      const GstSDPAttribute* attr = gst_sdp_media_get_attribute(media, a);
      if (g_strcmp0(attr->key, "ssrc") == 0 && attr->value != nullptr) {
        sound_ssrcs_.insert(static_cast<guint>(std::strtoul(attr->value, nullptr, 10)));
      }
    }
  }
}

void Peer::on_new_jitterbuffer(GstElement* rtpbin, GstElement* jitterbuffer, guint session,
                               guint ssrc, gpointer data) {
  taken_over(data);
  auto* self = static_cast<Peer*>(data);
  // The server resends a lost picture packet on a stream of its own, a few packets a second at
  // most. A session holds a new stream's first packet until a second one follows, by which time
  // the request it answers has passed and the packet is dropped: take new streams at once.
  GObject* internal = nullptr;
  g_signal_emit_by_name(rtpbin, "get-internal-session", session, &internal);
  if (internal != nullptr) {
    g_object_set(internal, "probation", 0U, nullptr);
    // Reports every 100 ms rather than every 5 s: the server learns the round trip from them and
    // keeps no packets to resend until it has, and a request for a lost packet that misses the
    // early-feedback budget waits for the next report.
    g_object_set(internal, "rtcp-min-interval", static_cast<guint64>(100 * GST_MSECOND), nullptr);
    g_object_unref(internal);
  }
  {
    const std::lock_guard guard(self->ssrc_lock_);
    if (self->sound_ssrcs_.contains(ssrc)) return;
    self->picture_buffers_.push_back(GST_ELEMENT(gst_object_ref(jitterbuffer)));
  }
  // A lost picture packet is missed only when the next one arrives, often most of the buffer's
  // time later, and its resent copy comes a round trip after the request: wait long enough for a
  // home network's. The wait costs nothing while nothing is missing (packets in order leave at
  // once, and pictures are shown as they are decoded); the sound keeps the short buffer.
  // The buffer holds a stream's first packet for its whole wait: the longer one starts once the
  // first packet has left.
  g_object_set(jitterbuffer, "do-retransmission", TRUE, nullptr);
  GstPad* out = gst_element_get_static_pad(jitterbuffer, "src");
  if (out == nullptr) return;
  gst_pad_add_probe(
      out, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
      [](GstPad* pad, GstPadProbeInfo*, gpointer wait) -> GstPadProbeReturn {
        if (GstElement* buffer = gst_pad_get_parent_element(pad)) {
          g_object_set(buffer, "latency", GPOINTER_TO_UINT(wait), nullptr);
          gst_object_unref(buffer);
        }
        return GST_PAD_PROBE_REMOVE;
      },
      GUINT_TO_POINTER(std::max(self->jitter_ms_, kPictureRetransmissionWaitMs)), nullptr);
  gst_object_unref(out);
}

void Peer::on_pad_added(GstElement*, GstPad* pad, gpointer data) {
  taken_over(data);
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  static_cast<Peer*>(data)->link_decoder(pad);
}

// The depayloader asks for a keyframe for every picture it drops while it waits for one; one
// request goes out per wait. It asks with all headers, which the session sends as a full intra
// request; Janus 1.1 takes only picture-loss indications from a subscription and dropped these,
// so a picture broken by an unrepaired loss stayed broken until the room's keyframe every 10 s.
// Asked without headers, the session sends a picture-loss indication instead.
GstPadProbeReturn Peer::on_keyframe_wanted(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer data) {
  taken_over(data);
  auto* self = static_cast<Peer*>(data);
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  gboolean all_headers = FALSE;
  guint count = 0;
  if (event == nullptr || !gst_video_event_is_force_key_unit(event) ||
      !gst_video_event_parse_upstream_force_key_unit(event, nullptr, &all_headers, &count)) {
    return GST_PAD_PROBE_OK;
  }
  const std::int64_t now = g_get_monotonic_time() / 1000;
  const std::int64_t asked = self->keyframe_asked_at_ms_.load();
  if (asked >= 0 && now - asked < kKeyframeAskAgainMs) return GST_PAD_PROBE_DROP;
  self->keyframe_asked_at_ms_ = now;
  self->keyframe_requests.fetch_add(1);
  if (all_headers) {
    GstEvent* plain =
        gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, FALSE, count);
    gst_event_unref(event);
    GST_PAD_PROBE_INFO_DATA(info) = plain;
  }
  return GST_PAD_PROBE_OK;
}

GstPadProbeReturn Peer::on_depayloaded(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer data) {
  taken_over(data);
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (buffer != nullptr && !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)) {
    static_cast<Peer*>(data)->keyframe_asked_at_ms_ = -1;  // the keyframe came
  }
  return GST_PAD_PROBE_OK;
}

void Peer::link_decoder(GstPad* pad) {
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  const gchar* encoding = gst_structure_get_string(s, "encoding-name");
  const std::string enc = encoding != nullptr ? encoding : "";
  gst_caps_unref(caps);
  const char* desc = "fakesink";
  const bool video = enc == "VP8";
  const bool audio = enc == "OPUS";
  if (video) {
    // A picture that stays incomplete asks the sender for a keyframe at once, and the pictures
    // after it, which would show the damage, are dropped until the keyframe comes: the picture
    // stands still for a round trip instead of showing smears.
    desc =
        "queue ! rtpvp8depay name=depay request-keyframe=true wait-for-keyframe=true ! "
        "vp8dec ! videoconvert ! "
        "video/x-raw,format=BGRA ! "
        "appsink name=sink sync=false max-buffers=2 drop=true emit-signals=true";
  } else if (audio) {
    desc =
        "queue ! rtpopusdepay name=depay ! opusdec ! audioconvert ! audioresample ! "
        "audio/x-raw,format=S16LE,rate=48000,channels=1 ! "
        "appsink name=sink sync=false emit-signals=true";
  }
  GError* error = nullptr;
  GstElement* bin = gst_parse_bin_from_description(desc, TRUE, &error);
  if (bin == nullptr) {
    if (error != nullptr) g_error_free(error);
    return;
  }
  if (error != nullptr) g_error_free(error);
  if (video || audio) {
    GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "sink");
    g_signal_connect(sink, "new-sample",
                     video ? G_CALLBACK(&Peer::on_picture) : G_CALLBACK(&Peer::on_sound), this);
    gst_object_unref(sink);
    probe_bytes(bin, "depay", "sink", video ? &rx_video_bytes : &rx_audio_bytes);
  }
  if (video) {
    GstElement* depay = gst_bin_get_by_name(GST_BIN(bin), "depay");
    GstPad* out = gst_element_get_static_pad(depay, "src");
    handed_over(this);
    gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, &Peer::on_depayloaded, this, nullptr);
    gst_object_unref(out);
    gst_object_unref(depay);
  }
  gst_bin_add(GST_BIN(pipe_), bin);
  handed_over(this);  // to the new branch's streaming thread
  gst_element_sync_state_with_parent(bin);
  GstPad* sinkpad = gst_element_get_static_pad(bin, "sink");
  if (video) {
    gst_pad_add_probe(sinkpad, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, &Peer::on_keyframe_wanted, this,
                      nullptr);
  }
  gst_pad_link(pad, sinkpad);
  gst_object_unref(sinkpad);
}

GstFlowReturn Peer::on_picture(GstElement* sink, gpointer data) {
  taken_over(data);
  auto* self = static_cast<Peer*>(data);
  GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
  if (sample == nullptr) return GST_FLOW_OK;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
  gint w = 0;
  gint h = 0;
  gst_structure_get_int(s, "width", &w);
  gst_structure_get_int(s, "height", &h);
  GstMapInfo map;
  if (buffer != nullptr && w > 0 && h > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    if (!self->publisher_) self->rx_frames.fetch_add(1);
    if (map.size >= static_cast<gsize>(w) * h * 4 && self->events_.picture && !self->stopping_) {
      self->events_.picture(map.data, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    }
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

GstFlowReturn Peer::on_sound(GstElement* sink, gpointer data) {
  taken_over(data);
  auto* self = static_cast<Peer*>(data);
  GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
  if (sample == nullptr) return GST_FLOW_OK;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    if (self->events_.sound && !self->stopping_) {
      self->events_.sound(reinterpret_cast<const std::int16_t*>(map.data), map.size / 2);
    }
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

}  // namespace native::call::webrtc
