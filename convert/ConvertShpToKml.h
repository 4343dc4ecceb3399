#pragma once
// The conversion of one shapefile into one KML document, reporting through ShowMessage or as a
// structured report.

#include <functional>
#include <string>

#include "platform/WindowMessages.h"
#include "report/ConversionReport.h"

// Shows one message to the user and returns once it has been seen.
using ShowMessageFn = std::function<void(const std::string& text)>;

// Converts shpPath into a KML document at kmlPath and tells how it went. Progress of the load
// goes to progressWindow when one is named. An output that would overwrite the input or one of
// its companion files is not written.
report::ConversionReport ConvertShapefile(const std::string& shpPath, const std::string& kmlPath,
                                          HWND progressWindow = nullptr);

// The same conversion, telling its outcome through showMessage in the fixed texts only.
void ConvertShpToKml(const std::string& shpPath, const std::string& kmlPath,
                     const ShowMessageFn& showMessage, HWND progressWindow = nullptr);
