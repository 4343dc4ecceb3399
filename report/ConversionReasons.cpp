/*
 * Words the reasons for turning down a shape type or an output path, and decides from the kind of
 * path clash whether writing would hit the input's own files.
 */
#include "report/ConversionReasons.h"

#include <shapefil.h>

#include "platform/ErrorText.h"
#include "shp/OutputClash.h"
#include "shp/ShapeTypeName.h"
#include "shp/ShapeTypes.h"

namespace report {

std::string RefusedShapeTypeReason(int shapeType) {
    if (shapeType < 0 || shp::IsPlainType(shapeType)) {
        return {};
    }
    return shp::ShapeTypeName(shapeType) + " shapes are not written in this document";
}

std::string NotWrittenReason(const std::string& kmlPath, int error) {
    // Error 0 ends the line at the path, since there is no system text to add.
    return "cannot write " + kmlPath + (error != 0 ? ": " + ErrorText(error) : "");
}

// Only the input and its companions: the command line refuses more before it converts.
bool WouldOverwriteInput(const std::string& shpPath, const std::string& kmlPath) {
    const shp::OutputClash clash = shp::FindOutputClash(shpPath, kmlPath);
    // False still allows a clash of another kind.
    return clash == shp::OutputClash::Input || clash == shp::OutputClash::Companion;
}

std::string OverwriteRefusedReason(const std::string& kmlPath) {
    return "refused to write " + kmlPath + ": it is a file of the input shapefile";
}

}  // namespace report
