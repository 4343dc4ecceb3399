#include "app/DroppedFiles.h"

#include <QMimeData>
#include <QUrl>

#include "io/PathHelpers.h"

namespace {

void TakeFirst(std::optional<QByteArray>& slot, const QByteArray& path, const char* lower,
               const char* upper) {
    if (!slot && io::HasExactExtension(path.toStdString(), lower, upper)) {
        slot = path;
    }
}

// toLocalFile decodes the name as UTF-8, replacing what is not with U+FFFD; the encoded path
// holds its bytes.
QByteArray LocalPathBytes(const QUrl& url) {
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        path = "//" + host.toUtf8() + path;
    }
    return path;
}

}  // namespace

DroppedFiles PickDroppedFiles(const QMimeData& mimeData) {
    DroppedFiles files;
    for (const QUrl& url : mimeData.urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QByteArray path = LocalPathBytes(url);
        TakeFirst(files.shpPath, path, ".shp", ".SHP");
        TakeFirst(files.kmlPath, path, ".kml", ".KML");
    }
    return files;
}
