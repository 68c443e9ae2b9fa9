#pragma once
// The flat C entries of the native layer. Texts cross as NUL-terminated UTF-8; yes/no answers
// are exactly 1 for yes; native window handles are the system's window ids.
#include <cstdint>

extern "C" {

// --- boundary: the entries that do nothing on this platform
void wexa_noop(...);
const char* wexa_empty_text(...);

// --- tray, windows, single instance
int wexa_tray_create(const unsigned char* small_png, std::uint32_t small_len,
                     const unsigned char* large_png, std::uint32_t large_len);
void wexa_tray_remove();
void wexa_tray_notify(const char* text);
int wexa_tray_icon_size(std::uint32_t* width);
void wexa_tray_set_request(int command);
int wexa_tray_take_request();
int wexa_single_instance(const char* link);
int wexa_take_deep_link(char* buffer, std::uint32_t capacity);
int wexa_show_window(std::intptr_t window);
int wexa_window_hide(std::intptr_t window);
int wexa_window_close(std::intptr_t window);
int wexa_window_is_visible(std::intptr_t window);

// --- updater and browser
void wexa_update_start();
void wexa_update_check_with_ui();
int wexa_update_set_busy(int busy);
int wexa_update_self_test(const char* feed, const char* public_key);
void wexa_update_cleanup();
int wexa_open_url(const char* address);

// --- clipboard
std::uint32_t wexa_clipboard_read(const unsigned char** data, std::uint32_t* length);
void wexa_clipboard_write_files(const char* paths);

// --- probes of components this build does not carry yet
int wexa_rtc_probe_sdk();
int wexa_video_probe(const char* path);
}
