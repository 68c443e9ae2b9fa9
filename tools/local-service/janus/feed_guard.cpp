/*
 * Decides which publisher connections must be kicked, from grants ranked in the order they were
 * given. Attaching records a claim for the member and takes its feeds from older holders in other
 * sessions; joining checks the mark against the grant and any newer claim, then records the
 * holder. Detaching removes the holders and claims of that handle. The kicks are only returned,
 * for the caller to carry out.
 */
#include "janus/feed_guard.hpp"

#include <openssl/evp.h>

#include <algorithm>

namespace janus_child {
namespace {

// "<user>.m" or "<user>.s": the user, else empty.
std::string feed_user(const std::string& feed) {
  // At least three characters leaves a non-empty user: "7.m" gives "7", while ".m" gives nothing.
  if (feed.size() < 3 || feed[feed.size() - 2] != '.') return {};
  const char stream = feed.back();
  if (stream != 'm' && stream != 's') return {};
  return feed.substr(0, feed.size() - 2);
}

}  // namespace

std::string connection_mark(const std::string& token) {
  const std::string message = "peluclass media connection\n" + token;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(message.data(), message.size(), digest, &size, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string mark = "pc-";
  // Sixteen of the digest's 32 bytes make 32 hex digits, so a mark is 35 characters long with its
  // prefix.
  for (unsigned int i = 0; i < 16 && i < size; ++i) {
    mark.push_back(kHex[digest[i] >> 4]);
    mark.push_back(kHex[digest[i] & 15]);
  }
  return mark;
}

void FeedGuard::granted(const std::string& room, const std::string& user, const std::string& mark) {
  // A mark granted again keeps its first rank.
  if (grants_.contains(mark)) return;
  grants_[mark] = Grant{room, user, next_rank_++};
  // Keep the member's newest few: a connection that old has long been replaced.
  std::vector<std::pair<std::uint64_t, std::string>> own;
  for (const auto& [m, g] : grants_) {
    if (g.room == room && g.user == user) own.emplace_back(g.rank, m);
  }
  if (own.size() <= kMarksPerMember) return;
  std::sort(own.begin(), own.end());
  // Sorted by rank, oldest first: with 17 marks only index 0 satisfies i + 16 < 17, so one is
  // dropped.
  for (std::size_t i = 0; i + kMarksPerMember < own.size(); ++i) grants_.erase(own[i].second);
}

std::vector<FeedKick> FeedGuard::attached(const std::string& mark, std::uint64_t session,
                                          std::uint64_t handle) {
  const auto grant = grants_.find(mark);
  if (grant == grants_.end()) return {};
  const auto member = std::pair{grant->second.room, grant->second.user};
  const auto claim = claims_.find(member);
  // An equal rank replaces the claim too, which lets the same grant return in a new session; an
  // older grant leaves a newer claim alone.
  if (claim == claims_.end() || claim->second.rank <= grant->second.rank)
    claims_[member] = Holder{session, handle, grant->second.rank};
  std::vector<FeedKick> kicks;
  for (const char* stream : {".m", ".s"}) {
    const std::string feed = grant->second.user + stream;
    const auto holder = holders_.find({grant->second.room, feed});
    // With a holder of rank 3 in another session, a grant of rank 5 kicks it and one of rank 2
    // does not.
    if (holder == holders_.end() || holder->second.session == session ||
        holder->second.rank > grant->second.rank)
      continue;
    kicks.push_back({grant->second.room, feed, true});
    holders_.erase(holder);
  }
  return kicks;
}

std::vector<FeedKick> FeedGuard::joined(const std::string& room, const std::string& feed,
                                        const std::string& mark, std::uint64_t session,
                                        std::uint64_t handle) {
  const std::string user = feed_user(feed);
  if (user.empty()) return {};  // not a member's feed: receivers name nobody by it
  const auto grant = grants_.find(mark);
  if (grant == grants_.end() || grant->second.room != room || grant->second.user != user)
    return {{room, feed}};
  const auto claim = claims_.find({room, user});
  if (claim != claims_.end() && claim->second.session != session &&
      claim->second.rank > grant->second.rank)
    return {{room, feed, true}};
  // The claim has served its purpose once its own session joins.
  if (claim != claims_.end() && claim->second.session == session) claims_.erase(claim);
  holders_[{room, feed}] = Holder{session, handle, grant->second.rank};
  return {};
}

void FeedGuard::detached(std::uint64_t session, std::uint64_t handle) {
  // Both numbers must match, so an old handle's late departure leaves a successor's entry in
  // place.
  const auto its = [&](const auto& entry) {
    return entry.second.session == session && entry.second.handle == handle;
  };
  std::erase_if(holders_, its);
  std::erase_if(claims_, its);
}

}  // namespace janus_child
