#include "convert/ConversionReasons.h"

#include <shapefil.h>

#include "convert/OutputClash.h"
#include "platform/ErrorText.h"
#include "spatial/ShapeTypeName.h"

std::string RefusedShapeTypeReason(int shapeType) {
    if (shapeType < 0 || shapeType == SHPT_POINT || shapeType == SHPT_ARC ||
        shapeType == SHPT_POLYGON) {
        return {};
    }
    return ShapeTypeName(shapeType) + " shapes are not written in this document";
}

std::string NotWrittenReason(const std::string& kmlPath, int error) {
    return "cannot write " + kmlPath + (error != 0 ? ": " + ErrorText(error) : "");
}

// Only the input and its companions: the command line refuses more before it converts.
bool WouldOverwriteInput(const std::string& shpPath, const std::string& kmlPath) {
    const OutputClash clash = FindOutputClash(shpPath, kmlPath);
    return clash == OutputClash::Input || clash == OutputClash::Companion;
}

std::string OverwriteRefusedReason(const std::string& kmlPath) {
    return "refused to write " + kmlPath + ": it is a file of the input shapefile";
}
