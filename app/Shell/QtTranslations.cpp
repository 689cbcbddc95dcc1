/*
 * Loads each catalogue by a name such as "qtbase_es" and keeps the installed translators alive in
 * the slot of their catalogue.
 */
#include "app/Shell/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace tonaro {

QtTranslations::QtTranslations(QCoreApplication& application, const QString& folder) {
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    for (size_t index = 0; index < catalogues.size(); ++index) {
        auto translator = std::make_unique<QTranslator>();
        const QString name = QLatin1String(catalogues[index]) + QLatin1Char('_') + QLatin1String(language);
        // A translator that is not kept is destroyed here, and its slot stays null; the other
        // catalogue is still tried.
        if (!translator->load(name, from) || !application.installTranslator(translator.get()))
            continue;
        translators_[index] = std::move(translator);
        installed_.append(QLatin1String(catalogues[index]));
    }
}

} // namespace tonaro
