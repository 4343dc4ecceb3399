#include "app/DroppedFiles.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "spatial/PathHelpers.h"

namespace {

bool HasExtension(const QString& path, const char* lower, const char* upper) {
    return HasExactExtension(QFile::encodeName(path).toStdString(), lower, upper);
}

void TakeFirst(std::optional<QString>& slot, const QString& path, const char* lower,
               const char* upper) {
    if (!slot && HasExtension(path, lower, upper)) {
        slot = path;
    }
}

}  // namespace

DroppedFiles PickDroppedFiles(const QMimeData& mimeData) {
    DroppedFiles files;
    for (const QUrl& url : mimeData.urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = url.toLocalFile();
        TakeFirst(files.shpPath, path, ".shp", ".SHP");
        TakeFirst(files.kmlPath, path, ".kml", ".KML");
    }
    return files;
}
