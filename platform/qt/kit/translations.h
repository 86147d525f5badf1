// Qt's own Japanese texts: the file dialogs, the standard buttons and the other texts that Qt
// draws itself, so that they speak the language of the forms.
#pragma once

#include <QString>
#include <QTranslator>

#include <memory>

namespace kit {

// The folder and base name of Qt's Japanese translation of its widgets (Debian installs it
// with qt6-translations-l10n).
QString QtTranslationsFolder();
inline QString QtJapaneseCatalogue() { return QStringLiteral("qtbase_ja"); }

// Loads Qt's Japanese translation and installs it in the application; null, nothing changed,
// when the system has none. Install it before the first dialog is made (Qt's dialogs take
// their texts when they are built) and keep it while the application runs: it is taken out
// again when it is destroyed.
std::unique_ptr<QTranslator> InstallQtTranslations();

}  // namespace kit
