#pragma once
// The recordings' bytes in the file store: the parts kept as files within one bound for all
// recordings, the signed link (the recording and its expiry under the service's key) that the
// lesson's list hands out, and the answer to that link, the parts' bytes in order.
#include <cstdint>
#include <string>

#include <httplib.h>

#include "state.hpp"

namespace local_service {

// Claims room for a part's bytes; false when they would pass the bound. Call with the state
// locked.
bool reserve_recording_bytes(State& state, std::uint64_t bytes);
void release_recording_bytes(State& state, std::uint64_t bytes);
// The part now holds `part` (its file counted within the bound), in place of what an earlier
// PUT of the same number stored. Call with the state locked.
void keep_recording_part(State& state, ServiceRecording& recording, std::uint64_t number,
                         StoredPart part);
// Every recording forgotten, with its files. Call with the state locked.
void forget_recordings(State& state);

// The recording's address for anyone holding it, until the switches' link lifetime has passed.
// Call with the state locked.
std::string recording_link(const State& state, const std::string& id);
// GET of a link: a complete recording's bytes, or 403 for a link that is not signed by this
// service or has expired.
void serve_recording(State& state, const httplib::Request& req, httplib::Response& res);

}  // namespace local_service
