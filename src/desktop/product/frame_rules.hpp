#pragma once
// The product view's small rules: the page title by route and role, the status pill's
// visibility, the recording-upload line, the site bar's title.
#include <string>
#include <string_view>

#include "core/control/recordings/pending.hpp"
#include "desktop/product/product_root.hpp"

namespace product {

// The breadcrumb's title of the route shown (on a site page, the route it goes back to).
std::string page_title(const ProductRoot& root, const gui::App& app);

// A status shows when it is a failure or a task runs; a finished progress text on the account
// page only.
bool status_pill_shown(const ProductRoot& root);

// "正在上传课堂录像（33%），请不要退出 PeluClass…"; the share held to 0-100 (a total of 0 counts
// as 1).
std::string upload_line_text(const control::recordings::RecordingUploadProgress& progress);

// The page title without a trailing " · 佩露…" brand part, trimmed.
std::string strip_brand_suffix(std::string_view title);

}  // namespace product
