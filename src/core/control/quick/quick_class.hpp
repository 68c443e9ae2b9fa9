#pragma once
// Quick classes: a teacher starts one and shares its link; whoever has the link joins with the
// signed-in account or as a guest with only a name. Each call ends where the class is known;
// entering it is the room client's work.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/control/control_client.hpp"
#include "core/model/service/class_entry.hpp"

namespace control::quick {

using About = model::service::About;
using Entry = model::service::Entry;
using GuestEntry = model::service::GuestEntry;
using QuickClass = model::service::QuickClass;

// A guest's access: a client signed in with the guest's token only (never saved, never renewed;
// the agent of the client it came from, pending writes of its own) and the class it leads to.
struct GuestLogin {
  ControlClient client;
  Entry entry;
};

inline constexpr std::size_t kMaxAccessToken = 16'384;

// POST "quick-class" of the studio with an empty object.
std::expected<QuickClass, std::string> create_quick_class(const ControlClient& client,
                                                          std::string_view tenant);
// POST "v1/quick-classes/{code}/join" signed in, with an empty object.
std::expected<Entry, std::string> join_quick_class(const ControlClient& client,
                                                   std::string_view code);
// GET "v1/quick-classes/{code}" without a login, whether or not the client has one.
std::expected<About, std::string> get_quick_class(const ControlClient& client,
                                                  std::string_view code);
// POST "v1/quick-classes/{code}/guest" {"name", "deviceId"} without a login.
std::expected<GuestLogin, std::string> join_as_guest(const ControlClient& client,
                                                     std::string_view code, std::string_view name,
                                                     std::string_view device_id);

// A token that may stand in an Authorization header: 1 to 16,384 bytes of the RFC 6750 token
// characters (letters, digits, "-._~+/", then "=" only at the end).
bool usable_access_token(std::string_view token);
// An RFC 3339 time with "Z" or an offset, not before 1970, as Unix seconds (fractions dropped).
std::optional<std::int64_t> guest_expiry_seconds(std::string_view text);

}  // namespace control::quick
