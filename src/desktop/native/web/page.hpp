#pragma once
// One web page over the desktop's window: a browser view that is a child of the window, parked
// out of sight (still rendering) until it is placed over its object, cut around the board's
// overlays, snapshotted for the board, and talking to the desktop through the page bridge.
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "desktop/native/web/page_state.hpp"
#include "desktop/native/web/placement.hpp"
#include "desktop/native/web/rules.hpp"

class QWidget;
class QWebEngineView;
class QWebEngineProfile;

namespace native::web {

class HostPage;

struct PageOptions {
  QWidget* parent = nullptr;
  std::string address;
  std::string html;
  std::string folder;
  int kind = 0;
  double page_height = 768;
  std::optional<std::string> app_configuration;
};

class Page final : public QObject {
 public:
  // Null for the refusals: an app configuration without an acceptable origin, or a page that is
  // neither a package page nor HTML and whose address is not plain HTTPS.
  static Page* create(const PageOptions& options);
  ~Page() override;

  void place(RectF object, RectF clip, std::uint32_t flags);
  void set_occluders(std::span<const float> floats);
  const char* status();
  std::uint32_t take_snapshot(unsigned char* buffer, std::uint32_t capacity);
  void post_message(const char* text);
  const char* next_message() { return messages_.pop(); }
  void navigate(const char* target);
  void action(int code);
  void click_element(std::uint32_t index);

  QWebEngineView* view() const { return view_; }

  // Called by the page's own browser events.
  void navigation_started();
  void load_finished(bool ok, int error_code, bool stopped);
  void process_gone();
  void message_posted(std::string text);
  const PageRules& rules() const { return rules_; }

 private:
  explicit Page(const PageOptions& options);
  void start(const PageOptions& options);
  void snapshot();
  void capture(int attempt);
  void park();
  void release_focus();
  void set_window(const RectI& device_rect);
  void stage_link(const LinkPlacement& placement);
  void check_staged(std::uint64_t generation);
  void reveal_link();
  void apply_region();
  void clear_region();
  int height_px() const;

  PageRules rules_;
  int kind_ = 0;
  bool click_probe_ = false;
  double page_height_ = 768;
  std::string address_;
  bool has_html_ = false;
  std::filesystem::path folder_;
  std::string app_configuration_;

  QPointer<QWidget> parent_;
  QPointer<QWebEngineView> view_;
  QPointer<HostPage> page_;  // goes with the view, which goes with its window
  std::unique_ptr<QWebEngineProfile> own_profile_;

  std::string error_;
  std::string status_text_;
  MessageQueue messages_;
  SnapshotSlot snapshot_;
  std::uint64_t frames_ = 0, crashes_ = 0;
  std::uint64_t placed_at_ = 0;
  bool fresh_load_ = false;  // no snapshot yet since the last load
  bool ready_ = false, capturing_ = false, interactive_ = false, shown_ = false, nonblank_ = false;
  std::optional<Fitted> fitted_;
  // An operated link page renders at its size and zoom out of sight before it moves over its
  // object: the engine applies a zoom frames after the resize, and those frames would show.
  std::optional<LinkPlacement> staged_;
  bool revealed_ = false;
  std::uint64_t stage_generation_ = 0, staged_at_ = 0;
  std::vector<Occluder> occluders_;
  // The region last set, and the cut-outs it was made from: rebuilt only when they change.
  std::optional<QRegion> mask_;
  std::vector<RectI> holes_;
  QRegion holes_region_;
};

}  // namespace native::web
