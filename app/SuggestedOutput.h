#pragma once
// The output path the dialog offers for a chosen shapefile.

#include <QByteArray>
#include <QString>
#include <optional>

// The shapefile's folder and name with ".kml" ("/data/roads.SHP" gives "/data/roads.kml");
// nothing for a path that does not name a shapefile.
std::optional<QString> SuggestKmlPath(const QString& shpPath);
// The same for a path as the file system names it, byte for byte.
std::optional<QByteArray> SuggestKmlPath(const QByteArray& shpPath);
