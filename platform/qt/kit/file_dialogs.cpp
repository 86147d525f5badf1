#include "kit/file_dialogs.h"

#include "kit/services.h"

#include <QFileInfo>

namespace kit {

std::vector<FilterEntry> ParseFilter(const QString& filter) {
    std::vector<FilterEntry> entries;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        entries.push_back({parts.at(i), parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)});
    }
    return entries;
}

QStringList QtNameFilters(const QString& filter) {
    QStringList filters;
    for (const FilterEntry& entry : ParseFilter(filter)) {
        filters << entry.label + QStringLiteral(" (") + entry.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

FileDialog::FileDialog(QObject* owner, const QString& name, Kind kind) : QObject(owner), kind_(kind) {
    setObjectName(name);
}

bool FileDialog::Execute() { return services().ExecuteFileDialog(*this); }

QString FileDialog::WithDefaultExt(const QString& path) const {
    if (defaultExt_.isEmpty() || path.isEmpty()) return path;
    if (QFileInfo(path).fileName().contains(QLatin1Char('.'))) return path;
    return path + QLatin1Char('.') + defaultExt_;
}

}  // namespace kit
