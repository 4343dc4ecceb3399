#include "app/SuggestedOutput.h"

#include <QFile>

#include "spatial/PathHelpers.h"

std::optional<QString> SuggestKmlPath(const QString& shpPath) {
    const std::string path = QFile::encodeName(shpPath).toStdString();
    if (!HasExactExtension(path, ".shp", ".SHP")) {
        return std::nullopt;
    }
    const std::string base = path.substr(0, path.size() - GetFileExtension(path).size());
    return QFile::decodeName(QByteArray::fromStdString(base + ".kml"));
}
