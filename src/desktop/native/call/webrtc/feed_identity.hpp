#pragma once
// Who a Janus feed belongs to. The classroom service assigns every participant the feeds it
// publishes under, each as "<feed id>/<display>": the id "<media user>.<stream>", the stream "m"
// (camera and sound) or "s" (screen share); the display the service's Ed25519 signature over
// room and id in unpadded URL-safe Base64. Janus keeps a feed id to one publisher at a time, so
// a receiver holding the service's key takes a feed for a participant only when its display
// proves the service assigned its id; what a publisher names itself proves nothing.
#include <optional>
#include <string>
#include <string_view>

#include "desktop/native/call/sdk.hpp"

namespace native::call::webrtc {

// Without the service's key a share's display is its participant's id with this ending;
// participant ids never hold control characters.
inline constexpr std::string_view sub_stream_mark = "\x1fscreen";

struct FeedOwner {
  std::string user;
  Stream stream = Stream::main;
  bool operator==(const FeedOwner&) const = default;
};

// An assignment split into the id and display to join with; none when it has no "/".
struct FeedJoin {
  std::string id;
  std::string display;
};
std::optional<FeedJoin> split_assignment(std::string_view assignment);

// The owner of `feed` when `display` is the signature of `key` (standard Base64 of 32 bytes)
// over `room` and the id; none otherwise, a bad key included.
std::optional<FeedOwner> feed_owner(std::string_view feed, std::string_view display,
                                    std::string_view room, std::string_view key);

}  // namespace native::call::webrtc
