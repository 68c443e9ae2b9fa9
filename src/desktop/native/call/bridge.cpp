/*
 * Wraps the C call interface for the rest of the desktop. Text is checked and copied by c_string
 * on the way in, status comes back as JSON, and frames and messages are copied out of buffers into
 * values the caller owns. The free functions take a HostHandle; NativeCall mostly forwards to them
 * or to the C entries with the handle and credentials it holds. The frame calls take the last
 * sequence number and a reusable buffer from the caller.
 */
#include "desktop/native/call/bridge.hpp"

#include <cstring>

#include "core/rtc_auth/user_sig.hpp"
#include "desktop/native/boundary.hpp"
#include "desktop/native/call/wexa_call.h"

namespace native::call {

// The deleter travels with the pointer, so the native host is destroyed by the handle and must not
// be destroyed by hand.
HostHandle::HostHandle(void* host) : host_(host, [](void* h) { wexa_rtc_destroy_host(h); }) {}

HostHandle rtc_create_host(std::intptr_t window) {
  void* host = wexa_rtc_create_host(window);
  if (host == nullptr) std::abort();  // only when memory is exhausted
  return HostHandle(host);
}

std::expected<void, std::string> rtc_enter_room(const HostHandle& host,
                                                const RtcCredentials& credentials,
                                                std::string_view room_id, bool synthetic,
                                                bool synthetic_screen, bool microphone,
                                                bool camera) {
  // All texts are copied and checked before the first native call, so a refused one leaves the
  // host untouched. The copies live to the end of the function, which keeps the c_str pointers
  // valid during the calls.
  auto user = c_string(credentials.user_id);
  auto sig = c_string(credentials.user_sig);
  auto room = c_string(room_id);
  auto key = c_string(credentials.private_map_key);
  auto signalling = c_string(credentials.signalling);
  auto feed_main = c_string(credentials.feed_main);
  auto feed_screen = c_string(credentials.feed_screen);
  auto feed_key = c_string(credentials.feed_key);
  // Never name the secret's content in the error.
  if (!user) return std::unexpected("user id " + user.error());
  if (!sig) return std::unexpected("user signature " + sig.error());
  if (!room) return std::unexpected("room id " + room.error());
  if (!key) return std::unexpected("private map key " + key.error());
  if (!signalling) return std::unexpected("signalling address " + signalling.error());
  if (!feed_main || !feed_screen || !feed_key)
    return std::unexpected(std::string("feed ids hold a NUL byte"));
  // Signalling and feeds go to the host before it enters the room. The success returned below says
  // only that the request was passed on; how the call fares is read from rtc_status.
  wexa_rtc_set_signalling(host.get(), signalling->c_str());
  wexa_rtc_set_feeds(host.get(), feed_main->c_str(), feed_screen->c_str(), feed_key->c_str());
  wexa_rtc_enter_room(host.get(), credentials.app_id, user->c_str(), sig->c_str(), room->c_str(),
                      key->c_str(), synthetic ? 1 : 0, synthetic_screen ? 1 : 0, microphone ? 1 : 0,
                      camera ? 1 : 0);
  return {};
}

Json rtc_status(const HostHandle& host) {
  return json_text(wexa_rtc_status(host.get()));
}

std::optional<LocalFrame> rtc_local_frame(const HostHandle& host, std::uint64_t last,
                                          std::vector<std::uint8_t>& buffer) {
  // Once the buffer has its full size this costs nothing, so a caller that polls should pass the
  // same one each time.
  buffer.resize(frame_buffer_bytes);
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t sequence = 0;
  const int n = wexa_rtc_local_frame(host.get(), last, buffer.data(), frame_buffer_bytes, &width,
                                     &height, &sequence);
  if (n < 1) return std::nullopt;
  LocalFrame frame;
  frame.pixels.assign(buffer.begin(), buffer.begin() + n);
  frame.sequence = sequence;
  frame.width = width;
  frame.height = height;
  return frame;
}

// Turns a picture of four bytes per pixel by rotation quarter turns clockwise; any value outside 1
// to 3 leaves it as it is. The pixels must hold at least width * height * 4 bytes, since the loop
// does not check. For 3 by 2 pixels and rotation 1 the result is 2 by 3: the top left pixel (0, 0)
// moves to (1, 0), and (2, 1) moves to (0, 2).
RemoteFrame upright(std::vector<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                    int rotation) {
  RemoteFrame out;
  if (rotation < 1 || rotation > 3) {
    out.width = width;
    out.height = height;
    out.pixels = std::move(pixels);
    return out;
  }
  // Quarter and three-quarter turns exchange width and height; a half turn keeps them.
  const bool swap = rotation != 2;
  out.width = swap ? height : width;
  out.height = swap ? width : height;
  out.pixels.resize(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint32_t nx = 0;
      std::uint32_t ny = 0;
      switch (rotation) {
        case 1:
          nx = height - 1 - y;
          ny = x;
          break;  // 90° clockwise
        case 2:
          nx = width - 1 - x;
          ny = height - 1 - y;
          break;
        default:
          nx = y;
          ny = width - 1 - x;
          break;  // 270° clockwise
      }
      std::memcpy(&out.pixels[(std::size_t{ny} * out.width + nx) * 4],
                  &pixels[(std::size_t{y} * width + x) * 4], 4);
    }
  }
  return out;
}

std::optional<RemoteFrame> rtc_remote_frame(const HostHandle& host, std::string_view user_id,
                                            std::uint64_t last, std::vector<std::uint8_t>& buffer) {
  auto user = c_string(user_id);
  if (!user) return std::nullopt;
  buffer.resize(frame_buffer_bytes);
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t sequence = 0;
  int rotation = 0;
  const int n = wexa_rtc_remote_frame(host.get(), user->c_str(), last, buffer.data(),
                                      frame_buffer_bytes, &width, &height, &sequence, &rotation);
  if (n < 1) return std::nullopt;
  const std::uint64_t need = std::uint64_t{width} * 4 * height;  // no overflow in 64 bits
  // An empty picture, or one whose stated size exceeds the bytes delivered, is dropped, because
  // upright would read past the end. Bytes beyond need are left out of the copy.
  if (need == 0 || need > static_cast<std::uint64_t>(n)) return std::nullopt;
  std::vector<std::uint8_t> pixels(buffer.begin(),
                                   buffer.begin() + static_cast<std::ptrdiff_t>(need));
  RemoteFrame frame = upright(std::move(pixels), width, height, rotation);
  frame.sequence = sequence;
  return frame;
}

std::optional<std::pair<std::string, std::vector<std::uint8_t>>> rtc_receive_message(
    const HostHandle& host, std::uint32_t command) {
  std::vector<char> sender(513, 0);
  std::vector<std::uint8_t> data(910, 0);
  const std::uint32_t n =
      wexa_rtc_receive_message(host.get(), command, sender.data(), 513, data.data(), 910);
  // 0 means no message, and an answer above the buffer's 910 bytes cannot be a valid length.
  if (n < 1 || n > 910) return std::nullopt;
  // Ensures a NUL within the buffer, so owned_text cannot run past its end.
  sender.back() = '\0';
  data.resize(n);
  return std::pair{owned_text(sender.data()), std::move(data)};
}

// Anything but a whole, non-negative number below phase_unknown reads as phase_unknown, including
// the null status that json_text gives for unreadable text. The contains test must come first, as
// a const lookup of a missing key is undefined in nlohmann::json.
Phase phase_of(const Json& status) {
  const Json* phase = status.is_object() && status.contains("phase") ? &status["phase"] : nullptr;
  if (phase == nullptr || !phase->is_number_unsigned()) return phase_unknown;
  const auto value = phase->get<std::uint64_t>();
  return value < phase_unknown ? static_cast<Phase>(value) : phase_unknown;
}

Phase NativeCall::phase() const {
  return phase_of(rtc_status(host_));
}

std::expected<void, std::string> NativeCall::enter_room(std::string_view room_id,
                                                        std::uint32_t flags) {
  // Each byte of flags is one switch and only its lowest bit counts: byte 0 microphone, 1 camera,
  // 2 synthetic, 3 synthetic screen. 0x00010001 thus turns on the microphone and synthetic.
  const auto on = [flags](int byte) { return ((flags >> (8 * byte)) & 1U) != 0; };
  return rtc_enter_room(host_, credentials_, room_id, on(2), on(3), on(0), on(1));
}

void NativeCall::exit_room() {
  wexa_rtc_exit_room(host_.get());
}

bool NativeCall::update_private_map_key(std::string_view key) {
  auto text = c_string(key);
  if (!text) return false;
  return wexa_rtc_update_private_map_key(host_.get(), text->c_str()) == 1;
}

void NativeCall::set_microphone(bool on) {
  wexa_rtc_set_microphone(host_.get(), on ? 1 : 0);
}

void NativeCall::set_camera(bool on) {
  wexa_rtc_set_camera(host_.get(), on ? 1 : 0);
}

bool NativeCall::test_speaker(std::string_view path, std::uint32_t duration_ms) {
  auto text = c_string(path);
  if (!text) return false;
  return wexa_rtc_test_speaker(host_.get(), text->c_str(), duration_ms) == 1;
}

std::optional<RemoteFrame> NativeCall::remote_frame(std::string_view user_id, std::uint64_t last,
                                                    std::vector<std::uint8_t>& buffer) {
  return rtc_remote_frame(host_, user_id, last, buffer);
}

std::optional<LocalFrame> NativeCall::local_frame(std::uint64_t last,
                                                  std::vector<std::uint8_t>& buffer) {
  return rtc_local_frame(host_, last, buffer);
}

Json NativeCall::status() const {
  return rtc_status(host_);
}

// The first value tells whether the kind may travel in the asked mode: RealtimeEvents only
// reliably, the others only unreliably. The second is the limit for that kind. A kind outside the
// list gets a value-initialised result.
MessageLimits trtc_limits(realtime::MessageKind kind, bool reliable) {
  using realtime::MessageKind;
  switch (kind) {
    case MessageKind::LiveInk:
      return {!reliable, 910};
    case MessageKind::LivePdfView:
      return {!reliable, 136};
    case MessageKind::RealtimeEvents:
      return {reliable, 910};
    case MessageKind::LiveText:
      return {!reliable, 910};
    case MessageKind::LivePointer:
      return {!reliable, 57};
  }
  return {};
}

// Changes the name only while the status reports phase 0; a missing or non-integer phase counts as
// not 0. An empty answer leaves name and error alone, and a refused one keeps the old name and
// sets the error. Without ask, ask_text answers empty here, so nothing changes.
void change_room_name(const HostHandle& host, RoomName& room, const AskText& ask) {
  const Json status = rtc_status(host);
  const Json* phase = status.is_object() && status.contains("phase") ? &status["phase"] : nullptr;
  if (phase == nullptr || !phase->is_number_integer() || phase->get<std::int64_t>() != 0) return;
  const std::string answer = ask ? ask(room.name) : ask_text(host.get(), 0, room.name);
  if (answer.empty()) return;
  if (rtc_auth::valid_user_id(answer)) {
    room.name = answer;
    room.error.clear();
  } else {
    room.error = "房间名仅支持 1–32 位字母、数字、下划线和短横线";
  }
}

}  // namespace native::call
