#include "app/SuggestedOutput.h"

#include <QFile>

#include "convert/PathWithoutExtension.h"
#include "spatial/PathHelpers.h"

std::optional<QString> SuggestKmlPath(const QString& shpPath) {
    const std::string path = QFile::encodeName(shpPath).toStdString();
    if (!HasExactExtension(path, ".shp", ".SHP")) {
        return std::nullopt;
    }
    return QFile::decodeName(QByteArray::fromStdString(GetPathWithoutExtension(path) + ".kml"));
}
