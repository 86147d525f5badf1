/*
 * Loads Qt's Japanese catalogue from Qt's translations folder and installs it in the running
 * application.
 */
#include "kit/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace kit {

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

std::unique_ptr<QTranslator> InstallQtTranslations() {
    auto translator = std::make_unique<QTranslator>();
    // On either failure the unique_ptr frees the translator, so nothing stays installed.
    if (!translator->load(QtJapaneseCatalogue(), QtTranslationsFolder())) return nullptr;
    if (!QCoreApplication::installTranslator(translator.get())) return nullptr;
    return translator;
}

}  // namespace kit
