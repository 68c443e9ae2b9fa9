// The joined room's view of the realtime client's state: joined only while the client is open,
// not closed and connected (a connection being joined again is not joined).
#include <gtest/gtest.h>

#include "core/realtime/room_link/room_link.hpp"

namespace {

TEST(RoomLink, JoinedOnlyWhileOpenAndConnected) {
  struct Case {
    const char* name;
    bool is_open;
    bool is_closed;
    bool connected;
    bool joined;
  };
  for (const Case& c : {Case{"connected", true, false, true, true},
                        Case{"joining_again", true, false, false, false},
                        Case{"closed", false, true, true, false},
                        Case{"closed_while_joining_again", false, true, false, false}}) {
    SCOPED_TRACE(c.name);
    realtime::client::RealtimeState state;
    state.is_open = c.is_open;
    state.is_closed = c.is_closed;
    state.connected = c.connected;
    state.connection_id = "conn-2";
    state.lease_term = "2";
    const auto room = realtime::room_link::room_state(state);
    EXPECT_EQ(room.joined, c.joined);
    EXPECT_EQ(room.left, c.is_closed);
    EXPECT_EQ(room.connectionId, "conn-2");
    EXPECT_EQ(room.leaseTerm, "2");
  }
}

}  // namespace
