#pragma once
// The flat C entries of the call host. Texts cross as NUL-terminated UTF-8; yes/no answers are
// exactly 1 for yes; returned texts stay valid until the next call of the same entry on the same
// host.
#include <cstdint>

extern "C" {

// 1 when the installed engine can be made and names its version; it is released again. Not
// while a host holds the engine.
int wexa_rtc_probe_sdk();
void* wexa_rtc_create_host(std::intptr_t window);
void wexa_rtc_destroy_host(void* host);
void wexa_rtc_enter_room(void* host, std::uint32_t app_id, const char* user_id,
                         const char* user_sig, const char* room_id, const char* private_map_key,
                         int synthetic, int synthetic_screen, int microphone, int camera);
void wexa_rtc_exit_room(void* host);
// The media server's signalling address for the next entries (from the grant); empty: the
// engine's own.
void wexa_rtc_set_signalling(void* host, const char* address);
// The feed ids the grant assigns for the next entries (camera and sound, screen share) and the
// key that checks every participant's; all empty: none assigned.
void wexa_rtc_set_feeds(void* host, const char* main, const char* screen, const char* key);
void wexa_rtc_set_camera(void* host, int on);
void wexa_rtc_set_microphone(void* host, int on);
// 1 when the choice of device was taken (kept for later before the first call), else 0.
int wexa_rtc_select_camera(void* host, const char* device_id);
int wexa_rtc_select_microphone(void* host, const char* device_id);
int wexa_rtc_select_speaker(void* host, const char* device_id);
int wexa_rtc_local_frame(void* host, std::uint64_t after, unsigned char* buffer,
                         std::uint32_t capacity, std::uint32_t* width, std::uint32_t* height,
                         std::uint64_t* sequence);
int wexa_rtc_remote_frame(void* host, const char* user_id, std::uint64_t after,
                          unsigned char* buffer, std::uint32_t capacity, std::uint32_t* width,
                          std::uint32_t* height, std::uint64_t* sequence, int* rotation);
int wexa_rtc_screen_frame(void* host, std::uint64_t after, unsigned char* buffer,
                          std::uint32_t capacity, int* width, int* height, std::uint64_t* sequence);
// 1: sent; 0: not sent now (not in the room, too soon after the last, channel not open, a length
// the command does not take); -1: longer than a room message can be, never sent.
int wexa_rtc_send_message(void* host, int command, const unsigned char* data, std::uint32_t length);
std::uint32_t wexa_rtc_receive_message(void* host, std::uint32_t command, char* sender,
                                       std::uint32_t sender_capacity, unsigned char* data,
                                       std::uint32_t data_capacity);
int wexa_rtc_update_private_map_key(void* host, const char* key);
int wexa_rtc_test_speaker(void* host, const char* path, std::uint32_t duration_ms);
const char* wexa_rtc_status(void* host);
// Screen sharing: positions refer to the last listing.
const char* wexa_rtc_screen_sources(void* host);
int wexa_rtc_source_thumbnail(void* host, std::uint32_t position, unsigned char* buffer,
                              std::uint32_t capacity, int* width, int* height);
int wexa_rtc_start_screen_share(void* host, std::uint32_t position);
void wexa_rtc_stop_screen_share(void* host);

// Host-free: keeps the display and the machine awake (on 1) or lets them rest (0); plays the
// information chime (kind 0) or the plain beep (any other kind).
void wexa_keep_awake(int on);
void wexa_beep(int kind);
}
