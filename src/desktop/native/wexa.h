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
// A real left drag at the window point by (dx, dy); 1 when it was posted.
int wexa_post_drag(std::intptr_t window, float x, float y, float dx, float dy);
// One real pointer move to the window point.
void wexa_post_mouse_move(std::intptr_t window, double x, double y);
// 1 with the pointer's position in the window's logical pixels, else 0.
int wexa_cursor_in_window(std::intptr_t window, double* x, double* y);
// 1 when a PNG of the whole window was written at exactly `path` (one of this program's windows).
int wexa_capture_window(std::intptr_t window, const char* path);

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

// --- PDF documents: opened from a copy of the caller's bytes, pages rendered as BGRA
struct PdfHandle;
PdfHandle* wexa_pdf_open(const unsigned char* data, std::uint32_t length);
std::uint32_t wexa_pdf_page_count(PdfHandle* handle);
int wexa_pdf_page_size(PdfHandle* handle, std::uint32_t index, float* width, float* height);
// Writes width x height x 4 bytes when they fit in `capacity`; 0 without touching the buffer.
int wexa_pdf_render_page(PdfHandle* handle, std::uint32_t index, std::uint32_t width,
                         std::uint32_t height, unsigned char* destination, std::uint64_t capacity);
void wexa_pdf_close(PdfHandle* handle);

// --- video players on the board
struct VideoPlayer;
VideoPlayer* wexa_video_open(const char* path, double start_seconds);
const char* wexa_video_status(VideoPlayer* player);
std::uint32_t wexa_video_read_frame(VideoPlayer* player, unsigned char* destination,
                                    std::uint32_t capacity, std::uint32_t* width,
                                    std::uint32_t* height);
void wexa_video_command(VideoPlayer* player, int command, double value);
void wexa_video_close(VideoPlayer* player);
int wexa_video_probe(const char* path);

// --- media files: facts of a finished recording and the picture shown at a time
const char* wexa_media_probe(const char* path);
// Bytes written (width x height x 4, BGRA with opaque alpha), 0 when no frame was delivered; a
// negative capacity holds nothing.
int wexa_media_read_frame(const char* path, std::int64_t time_ms, unsigned char* buffer,
                          std::int32_t capacity, std::uint32_t* width, std::uint32_t* height);

// --- class recording: one recording per process of one of our windows (its crop in 96-dpi
// units, a width or height of 0 for the whole window) into a new fragmented MP4 at `path`; 1 when
// it runs, else 0 with the reason in the status. The status text is valid on the calling thread
// until its next call. Stop finishes the file and returns when every thread has ended.
int wexa_recording_start(std::intptr_t window, const char* path, double x, double y, double width,
                         double height, int lines);
const char* wexa_recording_status();
void wexa_recording_set_crop(double x, double y, double width, double height);
void wexa_recording_stop();

// --- web pages: `kind` 0 link, 1 hosted courseware, 2 package, 3 package under the
// courseware check; flags bit 0 visible, bit 1 interactive. Status and message texts stay
// valid until the next call of the same entry on that page.
void* wexa_web_create(std::intptr_t parent, const char* address, const char* html,
                      const char* folder, int kind, double page_height);
void* wexa_web_create_app_page(std::intptr_t parent, const char* address, const char* config);
void wexa_web_place(void* page, double x, double y, double width, double height, double clip_x,
                    double clip_y, double clip_width, double clip_height, std::uint32_t flags);
void wexa_web_set_occluders(void* page, const float* floats, int count);
const char* wexa_web_status(void* page);
std::uint32_t wexa_web_take_snapshot(void* page, unsigned char* buffer, std::uint32_t capacity);
void wexa_web_post_message(void* page, const char* json);
const char* wexa_web_next_message(void* page);
void wexa_web_navigate(void* page, const char* target);
void wexa_web_action(void* page, int code);
void wexa_web_click_element(void* page, std::uint32_t index);
void wexa_web_close(void* page);
}
