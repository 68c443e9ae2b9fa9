#pragma once
// Qt's own texts (dialog buttons, the file dialog's labels) in the user's language.
#include <string>

namespace gui::inline app {

// The Qt translation for a system locale name: a Chinese locale keeps its own ("zh_TW"), any
// other, or none, is simplified Chinese, the product's language.
std::string qt_translation_locale(const std::string& system_locale);

// Installs the translator of Qt's base texts on the running application, once; false when the
// translation files are missing (Qt then shows its English texts).
bool install_qt_translations();

}  // namespace gui::inline app
