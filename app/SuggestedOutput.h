#pragma once
// The output path the dialog offers for a chosen shapefile.

#include <QString>
#include <optional>

// The shapefile's folder and name with ".kml" ("/data/roads.SHP" gives "/data/roads.kml");
// nothing for a path that does not name a shapefile.
std::optional<QString> SuggestKmlPath(const QString& shpPath);
