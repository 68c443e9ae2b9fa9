#pragma once
// One running copy per user. The first start holds a lock in a per-user 0700 runtime folder and
// listens on a user-only local socket there; a later start hands its class link over that
// socket and ends (instance_socket.hpp, which the launcher shares). The link is untrusted input
// from any local process of this user: the receiver caps it at 2048 bytes and keeps it only when
// it starts with the link scheme.
#include "desktop/native/instance_socket.hpp"
