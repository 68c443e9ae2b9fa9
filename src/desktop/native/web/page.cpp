/*
 * Runs one embedded browser page for a host that places it, polls it and draws pictures of it.
 * create picks the rules and start builds the view, which loads while parked aside; HostPage then
 * feeds navigation, load results, crashes and messages back into Page. place is called repeatedly
 * and follows one of three courses, for app, bridge and link pages, while park undoes what it set
 * up. Snapshots and the staging of link pages run on through timers and script callbacks, so
 * capturing_ and stage_generation_ decide whether a late step still counts. status both reports
 * this state and parks a page that is no longer being placed.
 */
#include "desktop/native/web/page.hpp"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QTimer>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "desktop/native/web/engine.hpp"
#include "desktop/native/web/package_scheme.hpp"
#include "desktop/native/web/scripts.hpp"

namespace native::web {

namespace {

// Taken from the steady clock, so only differences between two readings mean anything and a change
// of the system time cannot disturb them.
std::uint64_t now_ms() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string text_of(const QUrl& url) {
  return url.toString(QUrl::FullyEncoded).toStdString();
}

// With the first grab made at once, nine retries 20 ms apart follow at most, which is 180 ms of
// waiting in all.
constexpr int kCaptureAttempts = 10;
constexpr int kStageCheckMs = 16;
constexpr std::uint64_t kStageLimitMs = 1500;  // a page that never answers is shown as it is
// True once the renderer lays the page out at the staged width and two frames have followed.
// It runs in the host's own script world, out of the page's reach.
constexpr const char* kStagedScript =
    "(function(w,g){var s=window.__peluStaged;"
    "if(Math.abs(innerWidth-w)>1.5){window.__peluStaged=null;return false;}"
    "if(!s||s.g!==g){s=window.__peluStaged={g:g,done:false};"
    "requestAnimationFrame(function(){requestAnimationFrame(function(){s.done=true;});});}"
    "return s.done;})";
constexpr int kCaptureRetryMs = 20;
constexpr const char* kPauseMedia =
    "document.querySelectorAll('video,audio').forEach(v=>v.pause())";
constexpr const char* kInputSelfTest =
    "document.querySelector('button').click();document.querySelector('input').value='中文测试';"
    "window.scrollTo(0,200);";

// The script runs before the page's own code and in the same world, so the page can call what it
// defines. The name matters beyond lookup: HostPage recognises bridge messages by a source of
// "userscript:" plus this name.
QWebEngineScript user_script(const QString& name, const std::string& source, bool sub_frames) {
  QWebEngineScript s;
  s.setName(name);
  s.setSourceCode(QString::fromStdString(source));
  s.setInjectionPoint(QWebEngineScript::DocumentCreation);
  s.setWorldId(QWebEngineScript::MainWorld);
  s.setRunsOnSubFrames(sub_frames);
  return s;
}

// The union of many rectangles (the rows of ink and text over a page), joined pairwise so that
// no step grows one region a rectangle at a time.
QRegion united(const std::vector<RectI>& rects) {
  std::vector<QRegion> parts;
  parts.reserve(rects.size());
  for (const RectI& r : rects)
    if (r.width() > 0 && r.height() > 0) parts.emplace_back(r.left, r.top, r.width(), r.height());
  // Five regions become three, then two, then one. An odd one out is carried into the next round
  // unjoined.
  while (parts.size() > 1) {
    std::vector<QRegion> joined;
    joined.reserve(parts.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
      joined.push_back(parts[i].united(parts[i + 1]));
    if (parts.size() % 2) joined.push_back(std::move(parts.back()));
    parts = std::move(joined);
  }
  return parts.empty() ? QRegion() : parts.front();
}

}  // namespace

// The browser page: applies the navigation tables, keeps windows from opening, denies
// permissions and takes the bridge's messages.
class HostPage final : public QWebEnginePage {
 public:
  // owner_ is a plain pointer. It stays valid because Page's destructor deletes this object before
  // the Page itself is gone.
  HostPage(Page* owner, QWebEngineProfile* profile, QObject* parent)
      : QWebEnginePage(profile, parent), owner_(owner) {
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
      switch (info.status()) {
        case QWebEngineLoadingInfo::LoadSucceededStatus:
          owner_->load_finished(true, 0, false);
          break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
          owner_->load_finished(false, info.errorCode(), false);
          break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
          owner_->load_finished(false, 0, true);
          break;
        default:
          break;
      }
    });
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) {
              // Never a new window; a bridge or app page may go there itself.
              const PageRules& r = owner_->rules();
              if ((r.bridge || r.app) && r.allows(text_of(request.requestedUrl())))
                load(request.requestedUrl());
            });
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
              setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            [this](RenderProcessTerminationStatus status, int) {
              // A normal exit of the render process is not counted as a crash.
              if (status != NormalTerminationStatus) owner_->process_gone();
            });
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool main_frame) override {
    const std::string address = text_of(url);
    const PageRules& r = owner_->rules();
    const bool allowed =
        main_frame ? r.top_navigation_allowed(address) : r.frame_navigation_allowed(address);
    // Only an accepted main-frame navigation resets the page's state. A refused one, or one inside
    // a frame, leaves the current page ready and its error text as it was.
    if (allowed && main_frame) owner_->navigation_started();
    return allowed;
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                const QString& source) override {
    static const QString prefix = QString::fromUtf8(kMessagePrefix.data(), kMessagePrefix.size());
    static const QString bridge =
        "userscript:" + QString::fromUtf8(kBridgeScriptName.data(), kBridgeScriptName.size());
    // Only what the bridge's own function sent; a page logging the prefix itself is ignored.
    if (!message.startsWith(prefix) || source != bridge) return;
    // The source test shows which script spoke; this one checks where the page stands now, so a
    // message from an address outside the rules is dropped.
    if (!owner_->rules().allows(text_of(url()))) return;
    owner_->message_posted(message.mid(prefix.size()).toStdString());
  }
  void javaScriptAlert(const QUrl& origin, const QString& text) override {
    if (owner_->rules().app) QWebEnginePage::javaScriptAlert(origin, text);
  }
  // Outside app pages no dialog appears and the script gets the same answer as if the user had
  // cancelled.
  bool javaScriptConfirm(const QUrl& origin, const QString& text) override {
    return owner_->rules().app && QWebEnginePage::javaScriptConfirm(origin, text);
  }
  bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value,
                        QString* result) override {
    return owner_->rules().app && QWebEnginePage::javaScriptPrompt(origin, text, value, result);
  }

 private:
  Page* owner_;
};

Page::Page(const PageOptions& o)
    : kind_(o.kind),
      click_probe_(o.kind == 3),
      page_height_(o.page_height > 0 ? o.page_height : 768),
      address_(o.address),
      has_html_(!o.html.empty()),
      parent_(o.parent) {}

// Null means the request itself was refused. A missing engine is different: the page is still
// created, and its status carries the error.
Page* Page::create(const PageOptions& o) {
  if (!o.parent) return nullptr;
  PageRules rules;
  if (o.app_configuration) {
    // Exceptions are switched off, so broken JSON yields a value that is not an object; origin
    // then stays empty and the page is refused below.
    const auto config = nlohmann::json::parse(*o.app_configuration, nullptr, false);
    std::string origin;
    if (config.is_object() && config.contains("origin") && config["origin"].is_string())
      origin = config["origin"].get<std::string>();
    // The configured text must be exactly an origin, with nothing after it, and the address must
    // belong to that same origin.
    if (origin.empty() || origin_of(origin) != origin || origin_of(o.address) != origin)
      return nullptr;
    rules = PageRules::for_app(origin);
  } else {
    rules = PageRules::for_kind(o.kind, !o.html.empty(), o.address);
    // Package addresses are relative and inline HTML needs none, so only the remaining pages have
    // to name a plain https address.
    if (!rules.package && o.html.empty() && !is_plain_https(o.address)) return nullptr;
  }
  auto* page = new Page(o);
  // The rules, configuration and folder must be set before start, which reads them to choose the
  // profile and the scripts and to build the package handler.
  page->rules_ = std::move(rules);
  if (o.app_configuration) page->app_configuration_ = *o.app_configuration;
  if (page->rules_.package) page->folder_ = std::filesystem::path(o.folder);
  page->start(o);
  return page;
}

void Page::start(const PageOptions& o) {
  // Returning here leaves view_ and page_ null, which is why the other methods test them before
  // use.
  if (!engine_available()) {
    error_ = kEngineMissing;
    return;
  }
  warn_of_sandbox_off();
  QWebEngineProfile* profile = nullptr;
  if (rules_.package) {
    // A profile of its own: its folder's handler, storage kept apart, no stale scripts.
    own_profile_ = std::make_unique<QWebEngineProfile>();
    own_profile_->installUrlSchemeHandler("pelu-courseware",
                                          new PackageHandler(folder_, own_profile_.get()));
    own_profile_->setUrlRequestInterceptor(new PackageGate(own_profile_.get()));
    refuse_downloads(own_profile_.get());
    profile = own_profile_.get();
  } else {
    profile = shared_profile(rules_.app      ? SharedProfile::App
                             : rules_.bridge ? SharedProfile::Hosted
                                             : SharedProfile::Link);
  }
  // The view is a child of the host's widget and the page a child of the view.
  auto* view = new QWebEngineView(parent_);
  view_ = view;
  page_ = new HostPage(this, profile, view);
  auto* s = page_->settings();
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
  // Bridge and app pages may start sound and video by themselves; a link page needs a user's click
  // first.
  s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, !(rules_.bridge || rules_.app));
  // Scripts are added to this page and not to the profile, which other pages may share. They must
  // be in place before the load at the end, since they run when the document is created.
  if (rules_.app)
    page_->scripts().insert(user_script(QString::fromUtf8(kBridgeScriptName.data()),
                                        app_bridge_script(app_configuration_), false));
  else if (rules_.bridge)
    page_->scripts().insert(user_script(QString::fromUtf8(kBridgeScriptName.data()),
                                        courseware_bridge_script(), false));
  // Unlike the bridge script, this one also runs in sub-frames.
  if (rules_.package) page_->scripts().insert(user_script("pelu-fetch", fetch_shim_script(), true));
  view->setPage(page_);
  view->setContextMenuPolicy(Qt::NoContextMenu);
  view->setFocusPolicy(Qt::NoFocus);
  // The view takes no input until place marks the page interactive.
  view->setEnabled(false);
  view->setGeometry(kParkX, 0, 1024, height_px());
  view->show();
  // Inline HTML wins over an address when both are given.
  if (has_html_)
    page_->setHtml(QString::fromStdString(o.html), QUrl());
  else if (rules_.package)
    page_->load(QUrl(QString::fromStdString(std::string(kPackageStart) + address_)));
  else
    page_->load(QUrl(QString::fromStdString(address_)));
}

Page::~Page() {
  // Page before view before profile, or the engine warns and may crash on exit.
  if (view_) {
    view_->hide();
    delete page_.data();
    delete view_.data();
  }
  // Freed only now because the page used this profile; for pages on a shared profile the pointer
  // is null and nothing happens.
  own_profile_.reset();
}

int Page::height_px() const {
  // The fraction is dropped, so 768.9 gives 768. A height below 1 gives 0, which capture reports
  // as a failed preview.
  return static_cast<int>(std::trunc(page_height_));
}

void Page::navigation_started() {
  ready_ = false;
  error_.clear();
  // A capture waiting for its next try sees this and stops, so the new page does not inherit it.
  capturing_ = false;
}

// ready_ drops on any outcome but success, while an error text is set only for a real failure: a
// stopped load or code -3 leaves none.
void Page::load_finished(bool ok, int error_code, bool stopped) {
  ready_ = ok;
  if (ok) {
    fresh_load_ = true;
    snapshot();
  } else if (!stopped && error_code != -3) {  // an aborted load counts as cancelled
    error_ = "网页加载失败（" + std::to_string(error_code) + "）";
  }
}

// The error is set here and park leaves it alone, so the next status call shows it together with
// the raised crash count.
void Page::process_gone() {
  ready_ = false;
  ++crashes_;
  error_ = "网页进程已退出，请重新加载";
  park();
}

void Page::message_posted(std::string text) {
  (void)messages_.push(std::move(text));  // too long or queue full: dropped without notice
}

void Page::snapshot() {
  // While capturing_ is set, further requests are absorbed by the capture already under way. App
  // pages are not captured at all.
  if (!view_ || capturing_ || !ready_ || rules_.app) return;
  capturing_ = true;
  capture(1);  // at once: a page about to park is grabbed while it still shows
}

void Page::capture(int attempt) {
  // Checked again on each try, because a navigation or the loss of the view may have come during
  // the wait.
  if (!capturing_ || !view_) return;
  const QImage shot = view_->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int h = height_px();
  if (shot.isNull() || h <= 0) {
    capturing_ = false;
    error_ = "网页预览失败，请重新加载";
    return;
  }
  // The grab has the size of the window on screen, which differs for placed pages; scaling gives
  // each snapshot the same 1024 by h layout whatever the shape was.
  const QImage scaled = shot.scaled(1024, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Each row takes 1024 * 4 = 4096 bytes, so a height of 768 needs 3,145,728 bytes. The buffer
  // must hold h such rows for the copy below.
  std::vector<unsigned char> pixels(snapshot_bytes(static_cast<std::uint64_t>(h)));
  for (int y = 0; y < h; ++y)
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * 4096, scaled.constScanLine(y), 4096);
  const bool nonblank = is_nonblank(pixels);
  // The first frame after a load may not be painted yet: look again a few times.
  if (!nonblank && fresh_load_ && attempt < kCaptureAttempts) {
    // capturing_ stays set during the wait, and the timer is bound to this object, so it dies with
    // the page.
    QTimer::singleShot(kCaptureRetryMs, this, [this, attempt] { capture(attempt + 1); });
    return;
  }
  // Reached with a blank picture too, once the tries are used up or the load is no longer fresh.
  // It is still delivered, and nonblank_ tells the host which kind it got.
  capturing_ = false;
  fresh_load_ = false;
  nonblank_ = nonblank;
  snapshot_.put(std::move(pixels));
  ++frames_;
  error_.clear();
}

std::uint32_t Page::take_snapshot(unsigned char* buffer, std::uint32_t capacity) {
  return snapshot_.take(buffer, capacity);
}

void Page::release_focus() {
  if (!view_) return;
  QWidget* focus = QApplication::focusWidget();
  // Focus returns to the host's widget only if it sat in the view or in a child of it; focus
  // elsewhere is not disturbed.
  if (focus && (focus == view_ || view_->isAncestorOf(focus)) && parent_) parent_->setFocus();
  view_->setEnabled(false);
  view_->setFocusPolicy(Qt::NoFocus);
}

void Page::clear_region() {
  if (!view_) return;
  // Forgetting the mask forces apply_region to set it anew next time; otherwise an equal mask
  // would be taken as still applied and skipped.
  mask_.reset();
  holes_.clear();
  view_->clearMask();
  view_->update();
  if (auto* proxy = view_->focusProxy()) proxy->update();
}

void Page::park() {
  interactive_ = false;
  shown_ = false;
  staged_.reset();
  revealed_ = false;
  // Raising the generation turns script answers and timers from an earlier staging into stale
  // ones, so none of them can reveal the parked page.
  ++stage_generation_;
  if (!view_) return;
  release_focus();
  // With the mask gone and the zoom back at 1, snapshots of a parked bridge page show the whole
  // page at its own 1024-wide layout.
  if (rules_.bridge) clear_region();
  view_->setGeometry(kParkX, 0, 1024, height_px());
  if (rules_.bridge) {
    view_->setZoomFactor(1.0);
    view_->show();  // keeps rendering for snapshots
  } else {
    view_->hide();
    // App and link pages are hidden when parked, so their media is paused or it would play on
    // unseen.
    page_->runJavaScript(kPauseMedia);
  }
}

// Qt lays widgets out in logical pixels and scales them itself, so the rules run at scale 1.
void Page::set_window(const RectI& r) {
  view_->setGeometry(r.left, r.top, r.width(), r.height());
}

void Page::apply_region() {
  if (!view_ || !fitted_) return;
  Region rg = region(*fitted_, occluders_);
  // The holes are joined into a region again only when they changed, so mere movement of the page
  // skips the costly part.
  if (!mask_ || rg.holes != holes_) {
    holes_region_ = united(rg.holes);
    holes_ = std::move(rg.holes);
  }
  const QRegion mask =
      QRegion(rg.visible.left, rg.visible.top, rg.visible.width(), rg.visible.height())
          .subtracted(holes_region_);
  // Setting an equal mask would only cause a needless repaint.
  if (mask_ && *mask_ == mask) return;
  mask_ = mask;
  view_->setMask(mask);
  // Offscreen and the software backend repaint the uncovered part only when asked.
  view_->update();
  if (auto* proxy = view_->focusProxy()) proxy->update();
}

void Page::place(RectF object, RectF clip, std::uint32_t flags) {
  // Stamped on each call, even for a hidden page. status compares it with the present time, so the
  // host must keep calling place for as long as the page should stay up.
  placed_at_ = now_ms();
  // Bit 0 means visible and bit 1 interactive, so 3 asks for both and 1 for a page that is seen
  // but takes no input.
  const bool visible = flags & 1u;
  const bool interactive = flags & 2u;
  if (rules_.app) {
    if (!view_) return;
    if (!visible || object.width < 1 || object.height < 1) {
      if (shown_) park();
      return;
    }
    shown_ = true;
    interactive_ = interactive;
    clear_region();
    set_window(place_app(object, 1.0));
    if (interactive) {
      view_->setEnabled(true);
      view_->setFocusPolicy(Qt::StrongFocus);
    } else {
      release_focus();
    }
    view_->setZoomFactor(1.0);
    view_->show();
    return;
  }
  if (rules_.bridge) {
    if (!visible || clip.width < 1 || clip.height < 1) {
      // Only the first hidden call takes a picture and parks. Later ones find both flags cleared
      // and do nothing.
      if (interactive_ || shown_) {
        snapshot();
        park();
      }
      return;
    }
    if (!view_) return;
    shown_ = true;
    interactive_ = interactive;
    const auto fitted = fit_bridge(object, clip, page_height_, 1.0);
    if (!fitted) {
      park();
      return;
    }
    // Must be stored before apply_region, which computes the visible part from it.
    fitted_ = fitted;
    set_window(fitted->window);
    apply_region();
    if (interactive) {
      view_->setEnabled(true);
      view_->setFocusPolicy(Qt::StrongFocus);
    } else {
      release_focus();
    }
    view_->setZoomFactor(fitted->zoom_factor());
    view_->show();
    return;
  }
  if (!view_) return;
  // A link page is live only while it is both visible and interactive; in any other case it is
  // parked and its last snapshot remains. shown_ is not used on this course.
  if (visible && interactive) {
    interactive_ = true;
    const LinkPlacement p = place_link(object, 1.0);
    // Once revealed, the page follows the host directly, without another round of staging even
    // when its size changes.
    if (revealed_) {
      set_window(p.window);
      view_->setZoomFactor(p.zoom);
      return;
    }
    clear_region();
    view_->setEnabled(true);
    view_->setFocusPolicy(Qt::StrongFocus);
    // Size and zoom decide the layout, so a new position alone keeps the wait going. Restarting it
    // on each move would hold a page back for as long as the host scrolls.
    if (staged_ && staged_->window.width() == p.window.width() &&
        staged_->window.height() == p.window.height() && staged_->zoom == p.zoom)
      staged_ = p;  // only moved: the frames being awaited still fit
    else
      stage_link(p);
  } else if (interactive_) {
    snapshot();
    park();
  }
}

// The page is laid out at its final size and zoom while still aside, so its reflow is not seen on
// screen. The raised generation ends the polling of any earlier staging.
void Page::stage_link(const LinkPlacement& p) {
  staged_ = p;
  revealed_ = false;
  staged_at_ = now_ms();
  view_->setGeometry(kParkX, 0, p.window.width(), p.window.height());
  view_->setZoomFactor(p.zoom);
  view_->show();
  check_staged(++stage_generation_);
}

void Page::check_staged(std::uint64_t generation) {
  if (!page_ || !staged_ || generation != stage_generation_) return;
  // The limit is tested before the script is asked again, so a page that keeps answering false is
  // revealed as well.
  if (now_ms() - staged_at_ > kStageLimitMs) {
    reveal_link();
    return;
  }
  // The width the page itself should report: a window of 1280 at zoom 1.25 gives 1024. The script
  // accepts a difference of up to 1.5.
  const double css_width = staged_->window.width() / staged_->zoom;
  const QString script = QString::fromUtf8(kStagedScript) +
                         QStringLiteral("(%1,%2)").arg(css_width, 0, 'f', 3).arg(generation);
  page_->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                       [guard = QPointer<Page>(this), generation](const QVariant& done) {
                         // The answer arrives later, when the page may have been deleted, parked
                         // or staged anew.
                         if (!guard || generation != guard->stage_generation_) return;
                         if (done.toBool())
                           guard->reveal_link();
                         else
                           QTimer::singleShot(kStageCheckMs, guard.data(), [guard, generation] {
                             if (guard) guard->check_staged(generation);
                           });
                       });
}

void Page::reveal_link() {
  if (!view_ || !staged_) return;
  revealed_ = true;
  // Ends checks still under way, so the window is not moved a second time by a late answer.
  ++stage_generation_;
  set_window(staged_->window);
}

void Page::set_occluders(std::span<const float> floats) {
  occluders_ = read_occluders(floats);
  // A page not shown keeps the list for its next placement. On an app page fitted_ is unset, so
  // apply_region does nothing.
  if (shown_) apply_region();
}

const char* Page::status() {
  // A page whose host has stopped placing it would otherwise stay on screen. Parking comes before
  // the fields are filled, so the report already shows the parked state.
  if ((interactive_ || shown_) && placement_lapsed(now_ms(), placed_at_)) park();
  StatusFields f;
  f.crashes = crashes_;
  f.frames = frames_;
  f.error = error_;
  f.interactive = interactive_;
  f.nonblank = nonblank_;
  f.ready = ready_;
  f.shown = shown_;
  if (page_) {
    f.title = page_->title().toStdString();
    f.url = text_of(page_->url());
  }
  // Until the browser has an address of its own, the requested one is reported.
  if (f.url.empty()) f.url = address_;
  // Kept in a member because the returned pointer must outlive this call; it holds until the next
  // one.
  status_text_ = status_json(f);
  return status_text_.c_str();
}

void Page::post_message(const char* text) {
  // Link pages have no bridge to receive a message, so theirs are dropped, as are null and empty
  // texts.
  if (!page_ || !text || !*text || !(rules_.bridge || rules_.app)) return;
  // An app page may have moved since the host queued the text; it is delivered only while the
  // current address is within the rules.
  if (rules_.app && !rules_.allows(text_of(page_->url()))) return;
  page_->runJavaScript(
      QString::fromStdString(host_call(rules_.app ? "__peluApp" : "__peluHost", text)),
      QWebEngineScript::MainWorld);
}

void Page::navigate(const char* target) {
  if (!page_ || !target || !rules_.bridge) return;
  // For a package the target is a path inside it, joined to the package prefix; for other bridge
  // pages it is a full address. One the rules refuse is dropped without an error.
  const std::string address =
      rules_.package ? std::string(kPackageStart) + target : std::string(target);
  if (rules_.allows(address)) page_->load(QUrl(QString::fromStdString(address)));
}

void Page::action(int code) {
  if (!page_) return;
  switch (code) {
    case 0:
      // The picture comes first, since parking changes the view's size and may hide it.
      snapshot();
      park();
      break;
    case 1:
      page_->triggerAction(QWebEnginePage::Reload);
      break;
    case 2:
      page_->triggerAction(QWebEnginePage::Back);
      break;
    case 3:
      snapshot();
      break;
    case 10:
      if (!has_html_) break;
      page_->runJavaScript(QString::fromUtf8(kInputSelfTest), QWebEngineScript::MainWorld,
                           [guard = QPointer<Page>(this)](const QVariant&) {
                             // The script runs asynchronously, so the snapshot waits for its
                             // callback; taken right after the call it could miss the changes.
                             if (guard) guard->snapshot();
                           });
      break;
    default:
      break;
  }
}

void Page::click_element(std::uint32_t index) {
  // Only pages created with kind 3 answer to this; on others the call has no effect.
  if (!page_ || !click_probe_) return;
  page_->runJavaScript(QString::fromStdString(click_probe_script(index)),
                       QWebEngineScript::MainWorld);
}

}  // namespace native::web
