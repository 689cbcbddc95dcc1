#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

#include <array>
#include <memory>

class QCoreApplication;

namespace tonaro {

// Qt's own texts in Spanish, whatever the system's language: the file dialogs, the standard buttons, the
// text fields' context menus and the command line's help, like the rest of the program. Loads Qt's Spanish
// catalogues (Debian's qt6-translations-l10n) and installs them while this object lives. A catalogue that is
// missing leaves those texts in English. Make it after the application object, before the command line is
// read; main thread only.
class QtTranslations {
  public:
    // The catalogues: the widgets and dialogs of Qt's base, then Qt Quick and its controls.
    static constexpr std::array<const char*, 2> catalogues{"qtbase", "qtdeclarative"};
    static constexpr const char* language = "es";

    // Loads from Qt's translations folder, or from `folder` when one is given (for tests).
    explicit QtTranslations(QCoreApplication& application, const QString& folder = {});

    // The catalogues that were found and installed.
    QStringList installed() const { return installed_; }

  private:
    // A translator leaves the application when it is destroyed.
    std::array<std::unique_ptr<QTranslator>, catalogues.size()> translators_;
    QStringList installed_;
};

} // namespace tonaro
