#include "core/control/media/credentials.hpp"

#include <algorithm>

#include "core/control/service_address.hpp"

namespace control::media {
namespace {

using base::json::Json;

// The grant, read by its strict reader, and beside it the media server the service names (keys
// the grant's reader skips).
struct GrantAnswer {
  model::service::Grant grant;
  MediaServer server;

  static std::optional<GrantAnswer> from_slice(std::string_view body) {
    auto grant = model::service::Grant::from_slice(body);
    if (!grant) return std::nullopt;
    GrantAnswer out{std::move(*grant), {}};
    const auto whole = base::json::parse(body);
    if (!whole) return out;
    const auto text = [](const Json& object, std::string_view key) {
      const Json& value = base::json::member_or_null(object, key);
      return value.is_string() ? value.get<std::string>() : std::string();
    };
    out.server.signalling = text(*whole, "signalling");
    const Json& feeds = base::json::member_or_null(*whole, "feeds");
    out.server.feed_main = text(feeds, "main");
    out.server.feed_screen = text(feeds, "screen");
    out.server.feed_key = text(feeds, "key");
    return out;
  }
};

using Failure = std::unexpected<std::string>;

constexpr std::string_view kNoBindingText = "音视频连接尚未准备好，请重试";
constexpr std::string_view kMismatchText = "媒体凭证与当前课堂不一致";

const Json* binding_of(const Json& plan, std::string_view participant_id) {
  const Json& bindings = base::json::member_or_null(plan, "bindings");
  if (!bindings.is_array()) return nullptr;
  for (const Json& binding : bindings) {
    const Json& id = base::json::member_or_null(binding, "participantId");
    if (id.is_string() && id.get_ref<const std::string&>() == participant_id) return &binding;
  }
  return nullptr;
}

const std::string* text_member(const Json& object, std::string_view key) {
  const Json& value = base::json::member_or_null(object, key);
  return value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
}

// A clock that stands at the service's time of the answer.
class FixedClock : public base::Clock {
 public:
  explicit FixedClock(std::int64_t unix_ms) : unix_ms_(unix_ms) {}
  std::int64_t unix_ms() const override { return unix_ms_; }
  std::int64_t steady_ms() const override { return 0; }

 private:
  std::int64_t unix_ms_;
};

}  // namespace

std::expected<CheckedGrant, std::string> credentials(const room::RoomHandle& handle,
                                                     const Json& media_plan,
                                                     std::string_view participant_id) {
  const Json* binding = binding_of(media_plan, participant_id);
  if (!binding) return Failure(std::string(kNoBindingText));
  const base::Clock& clock = handle.control.clock();
  const std::int64_t start_ms = clock.unix_ms();
  auto path =
      tenant_path(handle.tenant, "sessions/" + path_segment(handle.session_id) + "/credentials");
  if (!path) return Failure(path.error());
  Json body = Json::object();
  body["mediaEpoch"] = base::json::member_or_null(media_plan, "mediaEpoch");
  body["provider"] = base::json::member_or_null(media_plan, "provider");
  body["connectionId"] = handle.connectionId;
  body["leaseTerm"] = handle.leaseTerm;
  auto answer = handle.control.request_dated<GrantAnswer>("POST", *path, body);
  if (!answer) return Failure(answer.error());
  auto& [granted, date] = *answer;
  model::service::Grant& grant = granted.grant;

  const std::string* epoch = text_member(media_plan, "mediaEpoch");
  const std::string* vendor_user = text_member(*binding, "vendorUserId");
  const std::string* room = text_member(media_plan, "providerRoomId");
  if (!epoch || !vendor_user || !room) return Failure(std::string(kMismatchText));
  const model::service::GrantExpectation expected{handle.session_id, participant_id, *epoch,
                                                  *vendor_user, *room};
  const std::optional<std::int64_t> service_s = date ? http_date_seconds(*date) : std::nullopt;
  const FixedClock service_clock(service_s ? *service_s * 1000 : clock.unix_ms());
  auto checked = model::service::check_grant(grant, expected, service_clock);
  if (!checked) return Failure(checked.error());
  const std::int64_t lifetime = (checked->expires_at_ms - service_clock.unix_ms()) / 1000;
  CheckedGrant result{std::move(grant), std::move(*checked), 0, std::move(granted.server)};
  result.valid_until_ms = start_ms + std::min(lifetime, kGrantUseSeconds) * 1000;
  return result;
}

}  // namespace control::media
