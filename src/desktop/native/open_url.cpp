// Browser launch: the same opener as the sign-in's, so both refuse the same addresses.
#include "core/base/utf8.hpp"
#include "core/control/auth/system_browser.hpp"
#include "desktop/native/wexa.h"

extern "C" int wexa_open_url(const char* address) {
  if (!address || !base::utf8::is_valid(address)) return 0;
  return control::auth::open_system_browser(address) ? 1 : 0;
}
