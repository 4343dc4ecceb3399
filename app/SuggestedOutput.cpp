#include "app/SuggestedOutput.h"

#include <QFile>

#include "io/PathHelpers.h"

std::optional<QByteArray> SuggestKmlPath(const QByteArray& shpPath) {
    const std::string path = shpPath.toStdString();
    if (!io::HasExactExtension(path, ".shp", ".SHP")) {
        return std::nullopt;
    }
    return QByteArray::fromStdString(io::GetPathWithoutExtension(path) + ".kml");
}

std::optional<QString> SuggestKmlPath(const QString& shpPath) {
    const std::optional<QByteArray> path = SuggestKmlPath(QFile::encodeName(shpPath));
    return path ? std::optional<QString>(QFile::decodeName(*path)) : std::nullopt;
}
