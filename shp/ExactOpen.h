#pragma once
// shapelib opens of exactly the files the user named: shapelib itself tries the lower-case
// companion first, which would read a.shp when a.SHP was named.

#include <shapefil.h>

#include <string>

namespace shp {

// Opens the shapefile shpPath names, with the .shx that CompanionPath gives, for reading;
// null when either is missing, not a regular file or not a shapefile's. shapelib prints nothing.
SHPHandle OpenShapefileExactly(const std::string& shpPath);

// Opens the dBASE file dbfPath names, with the .cpg that CompanionPath gives, for reading;
// null when it is missing, not a regular file or not a dBASE file. shapelib prints nothing.
DBFHandle OpenDbfExactly(const std::string& dbfPath);

}  // namespace shp
