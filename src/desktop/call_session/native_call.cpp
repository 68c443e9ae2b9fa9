/*
 * Puts a call's backend and its message channel on top of one native host. native_join creates the
 * host, binds a relay if an endpoint is given, and hands the same host to NativeCall for room,
 * devices and pictures and to HostMessages for room messages. The methods translate between the
 * program's types and the host's C functions: device ids, keys and paths with a NUL byte are
 * refused, result codes become booleans, and sizes are checked before pixels are passed on. Frame
 * reads take the last sequence the caller has seen and return only something newer.
 */
#include "desktop/call_session/native_call.hpp"

#include <string>
#include <utility>
#include <vector>

#include "core/base/json.hpp"
#include "core/media_diagnostics/recorder.hpp"
#include "core/transport/dual/dual_transport.hpp"
#include "core/transport/relay/relay_transport.hpp"
#include "core/transport/trtc/trtc_transport.hpp"
#include "desktop/call_session/status_keys.hpp"
#include "desktop/native/boundary.hpp"
#include "desktop/native/call/wexa_call.h"

namespace call_session {
namespace {

// Filled by position, so the order must match the fields of native::call::RtcCredentials; two
// swapped texts would still compile.
native::call::RtcCredentials native_credentials(const CallCredentials& c) {
  return {c.app_id,     c.user_id,   c.user_sig,    c.private_map_key,
          c.signalling, c.feed_main, c.feed_screen, c.feed_key};
}

// No host call takes a text with a NUL byte; the refusal names no value (it may be a secret).
Answer refuse_nul(std::string_view text) {
  // A C string ends at its first NUL, so the host would act on a shortened text: "cam", NUL, "2"
  // would reach it as "cam".
  if (text.find('\0') != std::string_view::npos) {
    return std::unexpected("text holds a NUL byte");
  }
  // Only the absence of an error matters here; callers do not read the false.
  return false;
}

}  // namespace

// The bound is checked before the cast to eight bits, so a value such as 256 becomes kPhaseUnknown
// instead of wrapping to 0. A missing phase is unknown as well.
std::uint8_t phase_of(const Json& status) {
  const auto value = unsigned_key(status, "phase");
  return value && *value < kPhaseUnknown ? static_cast<std::uint8_t>(*value) : kPhaseUnknown;
}

NativeCall::NativeCall(const CallCredentials& credentials, native::call::HostHandle host)
    : call_(native_credentials(credentials), std::move(host)) {}

// Reads a fresh status on each call, so it is not held back by the session's poll.
std::uint8_t NativeCall::phase() {
  return phase_of(status());
}

void NativeCall::enter_room(std::string_view room, bool audio, bool video, bool synthetic,
                            bool synthetic_screen) {
  // One switch per byte, at bits 0, 8, 16 and 24. Real audio and video together give 0x00000101,
  // which is 257; adding synthetic gives 0x00010101.
  const std::uint32_t flags = (audio ? 1U : 0U) | (video ? 1U << 8 : 0U) |
                              (synthetic ? 1U << 16 : 0U) | (synthetic_screen ? 1U << 24 : 0U);
  (void)call_.enter_room(room, flags);  // the callers' checks keep NUL out
}

void NativeCall::exit_room() {
  call_.exit_room();
}

Answer NativeCall::update_private_map_key(std::string_view key) {
  if (auto refused = refuse_nul(key); !refused) return refused;
  return call_.update_private_map_key(key);
}

void NativeCall::set_microphone(bool on) {
  call_.set_microphone(on);
}

void NativeCall::set_camera(bool on) {
  call_.set_camera(on);
}

Answer NativeCall::select_camera(std::string_view device_id) {
  if (auto refused = refuse_nul(device_id); !refused) return refused;
  // The copy supplies the terminating NUL that a string_view does not promise. Any result other
  // than 1 becomes false, which callers can tell apart from the error for a refused text.
  return wexa_rtc_select_camera(call_.host().get(), std::string(device_id).c_str()) == 1;
}

Answer NativeCall::select_microphone(std::string_view device_id) {
  if (auto refused = refuse_nul(device_id); !refused) return refused;
  return wexa_rtc_select_microphone(call_.host().get(), std::string(device_id).c_str()) == 1;
}

Answer NativeCall::select_speaker(std::string_view device_id) {
  if (auto refused = refuse_nul(device_id); !refused) return refused;
  return wexa_rtc_select_speaker(call_.host().get(), std::string(device_id).c_str()) == 1;
}

Answer NativeCall::test_speaker(std::string_view path, std::uint32_t duration_ms) {
  if (auto refused = refuse_nul(path); !refused) return refused;
  return call_.test_speaker(path, duration_ms);
}

std::optional<VideoFrame> NativeCall::remote_frame(std::string_view user_id, std::uint64_t last,
                                                   std::vector<std::uint8_t>& buffer) {
  // The caller owns the buffer and passes it in again, so it grows once and later reads reuse it.
  if (buffer.size() < kFrameBufferBytes) buffer.resize(kFrameBufferBytes);
  auto frame = call_.remote_frame(user_id, last, buffer);
  // With last = 7, sequence 8 is returned and 7 is dropped, so the same picture is not handed over
  // twice.
  if (!frame || frame->sequence <= last) return std::nullopt;
  return VideoFrame{frame->sequence, frame->width, frame->height, std::move(frame->pixels)};
}

// Text that does not parse or is not an object gives an empty list without permission. The
// permission is read before the sources, so it is still reported when the list is absent.
ScreenSources NativeCall::screen_sources() {
  void* host = call_.host().get();
  const auto list = base::json::parse(native::owned_text(wexa_rtc_screen_sources(host)));
  ScreenSources out;
  if (!list || !list->is_object()) return out;
  const auto permission = list->find("permission");
  out.permission = permission != list->end() && permission->is_boolean() && permission->get<bool>();
  const auto sources = list->find("sources");
  if (sources == list->end() || !sources->is_array()) return out;
  std::vector<std::uint8_t> buffer;
  // The position in the list is also the index for the thumbnail call. An entry that is not an
  // object therefore keeps its place with an empty name; skipping it would shift those after it in
  // the result.
  for (std::uint32_t i = 0; i < sources->size(); ++i) {
    const Json& entry = (*sources)[i];
    ScreenSource source;
    if (entry.is_object()) {
      const auto name = entry.find("name");
      if (name != entry.end() && name->is_string()) source.name = name->get<std::string>();
      const auto kind = entry.find("kind");
      source.window =
          kind != entry.end() && kind->is_string() && kind->get<std::string>() == "window";
    }
    // Back to full size each round, because the previous one may have cut the buffer down or given
    // it away.
    buffer.resize(kThumbnailBytes);
    int width = 0;
    int height = 0;
    const int n = wexa_rtc_source_thumbnail(
        host, i, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &width, &height);
    // Four bytes a pixel: 320 by 180 needs 230400, and a smaller n leaves the source without a
    // thumbnail. The 64-bit product cannot overflow, even for the largest int sizes.
    if (n > 0 && width > 0 && height > 0 &&
        std::uint64_t(width) * std::uint64_t(height) * 4 <= static_cast<std::uint64_t>(n)) {
      buffer.resize(std::size_t(width) * std::size_t(height) * 4);
      source.thumbnail = Thumbnail{std::move(buffer), static_cast<std::uint32_t>(width),
                                   static_cast<std::uint32_t>(height)};
      // The pixels now belong to the source, so the next round allocates its own.
      buffer = {};
    }
    out.sources.push_back(std::move(source));
  }
  return out;
}

bool NativeCall::set_screen_share(std::uint32_t index) {
  return wexa_rtc_start_screen_share(call_.host().get(), index) == 1;
}

void NativeCall::stop_screen_share() {
  wexa_rtc_stop_screen_share(call_.host().get());
}

std::optional<VideoFrame> NativeCall::screen_frame(std::uint64_t last,
                                                   std::vector<std::uint8_t>& buffer) {
  if (buffer.size() < kFrameBufferBytes) buffer.resize(kFrameBufferBytes);
  int width = 0;
  int height = 0;
  std::uint64_t sequence = 0;
  const int n =
      wexa_rtc_screen_frame(call_.host().get(), last, buffer.data(),
                            static_cast<std::uint32_t>(buffer.size()), &width, &height, &sequence);
  // Signs are checked before the casts below; a negative width or count would turn into a huge
  // unsigned number.
  if (n < 1 || width < 1 || height < 1 || sequence <= last) return std::nullopt;
  const std::uint64_t need = std::uint64_t(width) * std::uint64_t(height) * 4;
  if (need > static_cast<std::uint64_t>(n)) return std::nullopt;
  VideoFrame frame{
      sequence, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
  // Copies just the picture's bytes and leaves the buffer at full size for the next read. A 1280
  // by 720 picture takes 3686400 bytes.
  frame.pixels.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(need));
  return frame;
}

Json NativeCall::status() {
  return call_.status();
}

bool HostMessages::send_message(int command, std::span<const std::uint8_t> data) {
  return wexa_rtc_send_message(host_.get(), command, data.data(),
                               static_cast<std::uint32_t>(data.size())) == 1;
}

std::size_t HostMessages::receive_message(int command, std::span<char> sender,
                                          std::span<std::uint8_t> data) {
  // A negative command would become a large unsigned number in the cast. It and an empty sender
  // span give 0 without asking the host.
  if (command < 0 || sender.empty()) return 0;
  return wexa_rtc_receive_message(host_.get(), static_cast<std::uint32_t>(command), sender.data(),
                                  static_cast<std::uint32_t>(sender.size()), data.data(),
                                  static_cast<std::uint32_t>(data.size()));
}

std::string HostMessages::status() {
  return native::owned_text(wexa_rtc_status(host_.get()));
}

CallParts native_join(std::intptr_t window, const CallCredentials& credentials,
                      const std::optional<realtime::RelayEndpoint>& relay) {
  auto host = native::call::rtc_create_host(window);
  std::shared_ptr<transport::relay::RelayTransport> relay_transport;
  // A relay that cannot be bound does not fail the join: the failure is recorded and the null
  // relay is passed on to paths_from_env.
  if (relay) {
    auto bound = transport::relay::RelayTransport::bind(*relay);
    if (bound) {
      relay_transport = std::move(*bound);
    } else {
      media_diagnostics::record("event-relay-socket-failed", nullptr);
    }
  }
  // The messages and the backend below get the same host handle, so both act on one host.
  auto room_messages =
      std::make_shared<transport::trtc::TrtcTransport>(std::make_shared<HostMessages>(host));
  CallParts parts;
  parts.backend = std::make_shared<NativeCall>(credentials, host);
  parts.transport =
      transport::dual::paths_from_env(std::move(room_messages), std::move(relay_transport));
  return parts;
}

}  // namespace call_session
