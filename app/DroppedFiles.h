#pragma once
// Which of the files dragged onto the dialog go into its two path fields.

#include <QString>
#include <optional>

class QMimeData;

struct DroppedFiles {
    std::optional<QString> shpPath;  // the first local ".shp"/".SHP" file
    std::optional<QString> kmlPath;  // the first local ".kml"/".KML" file

    bool IsEmpty() const { return !shpPath && !kmlPath; }
};

// Remote URLs and files of other kinds are passed over.
DroppedFiles PickDroppedFiles(const QMimeData& mimeData);
