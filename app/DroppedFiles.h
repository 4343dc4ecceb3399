#pragma once
// Which of the files dragged onto the dialog go into its two path fields.

#include <QByteArray>
#include <optional>

class QMimeData;

struct DroppedFiles {
    // Paths as the file system names them, byte for byte: the URL's percent-encoding keeps
    // a name that is no valid UTF-8.
    std::optional<QByteArray> shpPath;  // the first local ".shp"/".SHP" file
    std::optional<QByteArray> kmlPath;  // the first local ".kml"/".KML" file

    bool IsEmpty() const { return !shpPath && !kmlPath; }
};

// Remote URLs and files of other kinds are passed over.
DroppedFiles PickDroppedFiles(const QMimeData& mimeData);
