#pragma once
// The browser engine's process-wide setup and the profiles pages share.
#include <QString>

class QWebEngineProfile;

namespace native::web {

// Before the application object exists: registers the courseware scheme (host syntax, secure,
// nothing local) and turns off WebRTC's UDP, which no request interceptor sees. Idempotent.
void prepare_engine();
bool engine_prepared();

// For `root` alone, and only when nothing has turned it off already: switches the engine's
// sandbox off (the engine refuses to start as root with it). True when it did. prepare_engine
// calls it for the process's own user.
bool sandbox_switched_off_for_root(bool root);
// The warning line of that switch, once, as the first page starts.
void warn_of_sandbox_off();

// The browser helper program can start; when it cannot, pages say so instead of loading.
bool engine_available();
inline constexpr const char* kEngineMissing = "网页组件无法启动，请重新安装本程序";

// Link, hosted and app pages each share one off-the-record profile of their kind, owned by the
// application object. Package pages make their own.
enum class SharedProfile { Link, Hosted, App };
QWebEngineProfile* shared_profile(SharedProfile kind);

// Downloads are cancelled in every profile the host makes.
void refuse_downloads(QWebEngineProfile* profile);

}  // namespace native::web
