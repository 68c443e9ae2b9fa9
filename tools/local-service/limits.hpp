#pragma once
// What one request may cost the service: its head, its body, its time, and how long an idle
// connection stays open. Requests beyond them are refused before their body is read.
#include <chrono>
#include <cstddef>

namespace local_service::limits {

// The request line, and the whole head (request line and header fields).
constexpr std::size_t kRequestLine = 8 * 1024;
constexpr std::size_t kHead = 16 * 1024;

// Bodies, by route. Sign-in, studio and join bodies are small JSON objects; a diagnostics
// upload carries one log file of at most 8 MiB, gzipped and Base64-encoded in the body.
constexpr std::size_t kSmallBody = 64 * 1024;
constexpr std::size_t kControlBody = 1024 * 1024;
constexpr std::size_t kUploadBody = 12 * 1024 * 1024;
// One recording part in the file store: the client's plans stop at 64 MiB a part.
constexpr std::size_t kStoreBody = 64 * 1024 * 1024;
constexpr std::size_t kLargestBody = kStoreBody;
// What an uploaded log may unpack to.
constexpr std::size_t kUnpackedUpload = 16 * 1024 * 1024;
// JSON nesting that a body may have; the client's bodies are a few levels deep.
constexpr std::size_t kJsonDepth = 64;

// Recording part PUTs under way (their bodies may trickle in over the store's time): for one
// recording, whose client sends a part at a time, and in all.
constexpr std::size_t kUploadsPerRecording = 4;
constexpr std::size_t kRecordingUploads = 64;
// The recordings' bytes the store keeps (and part PUTs under way may claim) in all.
constexpr std::uint64_t kRecordingStoreBytes = 1024ull * 1024 * 1024;

// From the first byte of a request to the last byte of its body.
constexpr std::chrono::seconds kRequestTime{15};
// A file-store PUT: a live part is paced over about a minute, a slow line may take longer; the
// client gives a part 1800 seconds.
constexpr std::chrono::seconds kStoreTime{1800};
// A connection that sends nothing (before its first request or between two) is closed then.
constexpr std::chrono::seconds kIdleTime{5};
// One read or write that makes no progress for this long fails the connection.
constexpr std::chrono::seconds kStallTime{5};
// Draining what a refused request still sends, so that its answer is not lost to a reset.
constexpr std::chrono::seconds kLingerTime{2};

// What the service keeps of what clients send, each store on its own bound; past it the oldest
// entries go first. The request log counts its whole records (paths, targets, keys, bodies),
// diagnostics uploads their unpacked files, the asset store the file bytes it holds and those
// that PUTs under way announced.
constexpr std::size_t kRequestLogBytes = 24 * 1024 * 1024;
constexpr std::size_t kRequestLogEntries = 100'000;
constexpr std::size_t kDiagnosticsBytes = 24 * 1024 * 1024;
constexpr std::size_t kAssetStoreBytes = 64 * 1024 * 1024;

// Requests handled at once: a worker runs a request's handler once its head (and, but for the
// file store's streamed PUTs, its body) has been read; reading and writing hold none.
constexpr std::size_t kWorkers = 512;
// Connections waiting for bytes (idle between requests, or a head or body under way), in all
// and from one peer address; past either the oldest slow one is closed first, then the oldest
// idle connection.
constexpr std::size_t kWaitingConnections = 8192;
constexpr std::size_t kWaitingPerPeer = 4096;

}  // namespace local_service::limits
