/*
 * Picks a locale for Qt's base texts, loads the matching file and installs it on the application
 * object, which owns the translator.
 */
#include "desktop/gui/app/translations.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/base/log.hpp"

namespace gui::inline app {

std::string qt_translation_locale(const std::string& system_locale) {
  // "zh_TW" is returned as is; "zh_", "zh" and "en_US" all give "zh_CN".
  if (system_locale.starts_with("zh_") && system_locale.size() > 3) return system_locale;
  return "zh_CN";
}

bool install_qt_translations() {
  auto* application = QCoreApplication::instance();
  if (!application) return false;
  // One per application object: a second App over the same one adds nothing.
  if (application->findChild<QTranslator*>("qt-base-texts")) return true;
  const QString locale =
      QString::fromStdString(qt_translation_locale(QLocale::system().name().toStdString()));
  auto* translator = new QTranslator(application);
  // The lookup above finds the translator by this name.
  translator->setObjectName("qt-base-texts");
  if (!translator->load("qtbase_" + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    base::log::warn("desktop::gui", "no Qt translation for {}: Qt's own texts stay English",
                    locale.toStdString());
    // Deleting it also removes it from the application's children, so a later call tries again
    // instead of reporting success.
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace gui::inline app
